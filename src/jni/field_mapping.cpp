// The generic field mapping of the row builder.
#include "jni/field_mapping.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "acquire/mon_info.h"
#include "base/diag.h"
#include "jni/field_setters.h"
#include "jni/java_calls.h"
#include "jni/jni_state.h"
#include "jni/row_builder.h"
#include "stream/record_fields.h"
#include "stream/record_strings.h"

namespace {

constexpr const char* kMappingRoutine = "snsetjni";

// The fields left out of every row, as type and offset (a misspelt name in
// the list fails to compile).
struct NotMapped {
  uint32_t type;
  size_t offset;
};
#define JNI_NOT_MAPPED(REC, FIELD) {RecordTypeOf<REC>::value, offsetof(REC, FIELD)},
constexpr NotMapped kNotMapped[] = {
#include "stream/jni_unmapped_fields.def"
};

bool Listed(const RecordDesc& desc, const FieldDesc& f) {
  for (const NotMapped& n : kNotMapped) {
    if (n.type == desc.type && n.offset == f.offset) return true;
  }
  return false;
}

// Writes a one-byte field to the row builder's stream as hexadecimal.
void ByteToStream(const void* record, const FieldDesc& f) {
  char text[8];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<uint8_t>(FieldInteger(record, f))));
  FILE* out = g_jni.stream != nullptr ? g_jni.stream : stdout;
  PutFieldText(out, text, ' ');
}

void SetField(const FieldDesc& f, RecordView record, JniFieldUse use) {
  const unsigned char* base = record.data;
  switch (use) {
    case JniFieldUse::kLong: {
      const uint64_t v = static_cast<uint64_t>(FieldInteger(base, f));
      SetLongJ(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32), f.name);
      break;
    }
    case JniFieldUse::kInt:
      SetIntegerJ(static_cast<int32_t>(FieldInteger(base, f)), f.name);
      break;
    case JniFieldUse::kShort:
      SetShortJ(static_cast<int16_t>(FieldInteger(base, f)), f.name);
      break;
    case JniFieldUse::kString:
      doString_s(RecordFieldText(record, f), f.name);
      break;
    case JniFieldUse::kTimestamp:
      SetTimestampJ(FieldTime(base, f), f.name);
      break;
    case JniFieldUse::kSwitches: {
      dxm_switch_list list;
      std::memcpy(&list, base + f.offset, sizeof list);
      SetSwitchesJ(list);
      break;
    }
    case JniFieldUse::kStdout:
      ByteToStream(base, f);
      break;
    case JniFieldUse::kNotMapped:
      break;
  }
}

// The mapping of one record type, worked out once: each field's treatment,
// and (while calls into Java are on) its field id and kept-string entry.
struct TypePlan {
  std::vector<JniFieldUse> use;
  std::vector<uint16_t> direct;  // those fields, in record order
  // No two fields store under one Java field name: the order of the stores
  // makes no difference to the row.
  bool namesDistinct = false;
  std::vector<jfieldID> ids;  // per field, for the uses that store into the row
  std::vector<int32_t> texts; // per field, the String fields' kept-string entries
  // The fields that store into the row or write to standard output, each
  // with its id: in record order, or, with distinct names, grouped by use
  // (record order within a use; the direct writes keep theirs) so that the
  // stores of one kind run one after the other.
  struct Step {
    JniFieldUse use;
    uint16_t field;
    int32_t text;
    jfieldID id;
  };
  std::vector<Step> steps;
  uint32_t idsGeneration = 0;
  bool haveIds = false;
};

// Where a use's steps go among a plan's steps when they are grouped.
int StepGroup(JniFieldUse use) {
  return use == JniFieldUse::kSwitches ? static_cast<int>(JniFieldUse::kStdout) : static_cast<int>(use);
}

// The kind of Java field a use stores into; false for the uses that store none.
bool StoredKind(JniFieldUse use, JavaFieldKind* kind) {
  switch (use) {
    case JniFieldUse::kString: case JniFieldUse::kTimestamp: *kind = JavaFieldKind::kString; return true;
    case JniFieldUse::kLong: *kind = JavaFieldKind::kLong; return true;
    case JniFieldUse::kInt: *kind = JavaFieldKind::kInt; return true;
    case JniFieldUse::kShort: *kind = JavaFieldKind::kShort; return true;
    default: return false;
  }
}

struct TypePlans {
  std::vector<TypePlan> plans;

  TypePlans() {
    int count = 0;
    const RecordDesc* first = AllRecordDescs(&count);
    plans.resize(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
      const RecordDesc& d = first[r];
      TypePlan& plan = plans[static_cast<size_t>(r)];
      std::vector<std::string_view> names;
      for (uint16_t i = 0; i < d.fieldCount; ++i) {
        const JniFieldUse use = JniFieldUseOf(d, d.fields[i]);
        plan.use.push_back(use);
        if (use == JniFieldUse::kStdout || use == JniFieldUse::kSwitches) plan.direct.push_back(i);
        JavaFieldKind kind;
        if (StoredKind(use, &kind)) names.emplace_back(d.fields[i].name);
        if (use == JniFieldUse::kSwitches) names.emplace_back("node_number");  // SetSwitchesJ sets it
      }
      std::sort(names.begin(), names.end());
      plan.namesDistinct = std::adjacent_find(names.begin(), names.end()) == names.end();
    }
  }
};

// The steps of `plan` from its current ids.
void MakeSteps(const RecordDesc& desc, TypePlan& plan) {
  plan.steps.clear();
  for (uint16_t i = 0; i < desc.fieldCount; ++i) {
    const JniFieldUse use = plan.use[i];
    JavaFieldKind kind;
    const bool stores = StoredKind(use, &kind);
    if (stores ? plan.ids[i] != nullptr : use != JniFieldUse::kNotMapped) {
      plan.steps.push_back({use, i, plan.texts[i], plan.ids[i]});
    }
  }
  if (plan.namesDistinct) {
    std::stable_sort(plan.steps.begin(), plan.steps.end(), [](const TypePlan::Step& a, const TypePlan::Step& b) {
      return StepGroup(a.use) < StepGroup(b.use);
    });
  }
}

// The plan of `desc` (nullptr for a descriptor from elsewhere); with `ids`,
// its field-id cache entries are current.
TypePlan* PlanOf(const RecordDesc& desc, bool ids) {
  static TypePlans all;
  // Ids are looked up in the class of a row: without one, none are given.
  ids = ids && g_jni.row != nullptr && g_jni.ids.rowClass != nullptr;
  const int index = RecordDescIndex(desc);
  if (index < 0) return nullptr;
  TypePlan& plan = all.plans[static_cast<size_t>(index)];
  // Looking names up may empty a full cache (a new generation): look again then.
  for (int pass = 0; ids && pass < 2 && (!plan.haveIds || plan.idsGeneration != JavaFieldIdsGeneration()); ++pass) {
    const uint32_t generation = JavaFieldIdsGeneration();
    plan.ids.assign(desc.fieldCount, nullptr);
    plan.texts.assign(desc.fieldCount, -1);
    for (uint16_t i = 0; i < desc.fieldCount; ++i) {
      JavaFieldKind kind;
      // Time stamps are kept by value, texts under their field's name.
      int32_t* text = plan.use[i] == JniFieldUse::kString ? &plan.texts[i] : nullptr;
      if (StoredKind(plan.use[i], &kind)) plan.ids[i] = JavaFieldId(desc.fields[i].name, kind, text);
    }
    plan.haveIds = generation == JavaFieldIdsGeneration();
    plan.idsGeneration = generation;
    if (plan.haveIds) MakeSteps(desc, plan);
  }
  return plan.haveIds || !ids ? &plan : nullptr;
}

// The treatment of field i of `desc`, from its plan when it has one.
JniFieldUse UseOf(const RecordDesc& desc, const TypePlan* plan, uint16_t i) {
  return plan != nullptr ? plan->use[i] : JniFieldUseOf(desc, desc.fields[i]);
}

// Stores every field of the record into the current row through the ids of
// its plan: what the setters do while calls into Java are on and their
// traces are off, without a lookup or a trace per field.
void StoreFields(const RecordDesc& desc, const TypePlan& plan, RecordView record) {
  const unsigned char* base = record.data;
  for (const TypePlan::Step& step : plan.steps) {
    const FieldDesc& f = desc.fields[step.field];
    switch (step.use) {
      case JniFieldUse::kLong:
        StoreJavaLong(step.id, FieldInteger(base, f));
        break;
      case JniFieldUse::kInt:
        StoreJavaInt(step.id, static_cast<int32_t>(FieldInteger(base, f)));
        break;
      case JniFieldUse::kShort:
        StoreJavaShort(step.id, static_cast<int16_t>(FieldInteger(base, f)));
        break;
      case JniFieldUse::kString:
        StoreJavaString(step.id, step.text, RecordFieldText(record, f));
        break;
      case JniFieldUse::kTimestamp: {
        const dxm_time t = FieldTime(base, f);
        StoreJavaTime(step.id, t.seconds, t.microsec);
        break;
      }
      case JniFieldUse::kSwitches:
      case JniFieldUse::kStdout:
      case JniFieldUse::kNotMapped:
        SetField(f, record, step.use);
        break;
    }
  }
}

// The common identification fields (not for a replayed header, whose fields go
// into the row of the record that replays it), the header words and every
// field of the record in record order.
void SetAllFields(const RecordDesc& desc, RecordView record) {
  if (g_jni.do2PartHdr == 0) {
    const MonInfo* info = g_jni.info;
    SetStringJ(ContextInstanceName(), "server_instance_name");
    SetIntegerJ(info != nullptr ? info->instanceInfo.node_number : 0, "node_number");
    SetLongJ(info != nullptr ? info->instanceInfo.server_version : 0, 0, "server_version");
  }
  dxm_header header;
  std::memcpy(&header, record.data, sizeof header);
  SetLongJ(header.size, 0, "size");
  SetLongJ(header.type, 0, "type");
  const TypePlan* plan = PlanOf(desc, JavaCallsOn());
  // The setters trace each value at level 9.
  if (plan != nullptr && plan->haveIds && JavaCallsOn() && g_jni.row != nullptr && DebugLevel() < 9) {
    StoreFields(desc, *plan, record);
    return;
  }
  for (uint16_t i = 0; i < desc.fieldCount; ++i) SetField(desc.fields[i], record, UseOf(desc, plan, i));
}

}  // namespace

JniFieldUse JniFieldUseOf(const RecordDesc& desc, const FieldDesc& f) {
  switch (f.storage) {
    case StorageKind::U64:
    case StorageKind::I64:
    case StorageKind::U32:
      return JniFieldUse::kLong;
    case StorageKind::I32:
    case StorageKind::U16:
      return JniFieldUse::kInt;
    case StorageKind::I16:
      return JniFieldUse::kShort;
    case StorageKind::STRING:
      return JniFieldUse::kString;
    case StorageKind::TIME:
    case StorageKind::ELAPSED:
      return JniFieldUse::kTimestamp;
    case StorageKind::SWITCHES:
      return JniFieldUse::kSwitches;
    case StorageKind::CHAR:
    case StorageKind::U8:
    case StorageKind::I8:
      return Listed(desc, f) ? JniFieldUse::kNotMapped : JniFieldUse::kStdout;
    case StorageKind::DOUBLE:
    case StorageKind::SQLCA:
      break;
  }
  return JniFieldUse::kNotMapped;
}

int16_t MapRecordFields(const RecordDesc& desc, RecordView record) {
  TraceF(5, kMappingRoutine, "\"DoFirst( ) fDo2PartHdr=%d\"", g_jni.do2PartHdr);
  if (g_jni.do2PartHdr == 0) {
    const int16_t rc = GetUdbRow(record);
    if (rc != 0) return rc;
  }
  // With calls into Java off, a setter's only effect is its trace line (debug
  // level 6 and up); the direct writes to standard output happen at any level.
  // Below level 6 only those are made, so the default run pays for no field.
  if (!JavaCallsOn() && DebugLevel() < 6) {
    const TypePlan* plan = PlanOf(desc, false);
    if (plan != nullptr) {
      for (const uint16_t i : plan->direct) SetField(desc.fields[i], record, plan->use[i]);
    } else {
      for (uint16_t i = 0; i < desc.fieldCount; ++i) {
        const JniFieldUse use = JniFieldUseOf(desc, desc.fields[i]);
        if (use == JniFieldUse::kStdout || use == JniFieldUse::kSwitches) SetField(desc.fields[i], record, use);
      }
    }
  } else {
    SetAllFields(desc, record);
  }
  TraceF(5, kMappingRoutine, "\"DoLast( ) fDo2PartHdr=%d\"", g_jni.do2PartHdr);
  if (g_jni.do2PartHdr == 0) return AddUdbRow(record);
  return 0;
}
