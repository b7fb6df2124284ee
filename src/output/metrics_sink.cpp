// The metrics sink: record fields to samples through the metric table.
#include "output/metrics_sink.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stream/health_indicators.h"

#include "stream/metric_table.h"
#include "stream/record_fields.h"
#include "stream/record_strings.h"

namespace {

// Element names whose texts label a record's samples.
constexpr const char* kDbFields[] = {"input_db_alias", "db_name"};

// A field's factor to its metric's unit. Scales below 1 divide by their
// whole inverse (0.001: by 1000), so that 415 ms is written 0.415: a product
// with 0.001, which no binary fraction holds exactly, would be
// 0.41500000000000004.
struct Scale {
  // After Of, at most one of the two differs from 1. A default Scale leaves values unchanged.
  double multiply = 1;
  double divide = 1;
  static Scale Of(double factor) {
    Scale s;
    // Only factors strictly between 0 and 1 get an inverse. For 0.001, round(1000)=1000 and
    // 1000*0.001 is within 1e-12 of 1, so divide=1000. For 0.3, round(3.33)=3 and 3*0.3 misses 1
    // by 0.1, so multiply=0.3. A factor of 1 yields none().
    const double inverse = factor > 0 && factor < 1 ? std::round(1 / factor) : 0;
    if (inverse > 1 && std::fabs(inverse * factor - 1) < 1e-12) {
      s.divide = inverse;
    } else {
      s.multiply = factor;
    }
    return s;
  }
  bool none() const { return multiply == 1 && divide == 1; }
  // Divides when a divisor was chosen, else multiplies.
  double Apply(double v) const { return divide != 1 ? v / divide : v * multiply; }
};

// One field that gives a metric.
struct FieldMetric {
  // field indexes the descriptor's fields and family indexes the table's families. timestamp marks
  // rows whose zero seconds mean no sample.
  int field;
  size_t family;
  bool timestamp;
  Scale scale;
};

// Indexes of two logical and two physical read fields that are summed for a hit ratio. An index is
// -1 where the descriptor lacks the field or it repeats the first.
struct RatioPlan {
  int logical[2];
  int physical[2];
  size_t family;
};

// What the table says about one record type, resolved against its descriptor.
struct TypePlan {
  // Each field index is -1 where the type's descriptor has no such field, which makes Text return
  // "" and FieldValue return false. infoFamily SIZE_MAX means the type has no info metric.
  MetricScope scope = MetricScope::INSTANCE;
  std::vector<FieldMetric> metrics;
  std::vector<std::pair<int, std::string>> infos;  // field, label
  size_t infoFamily = SIZE_MAX;
  std::vector<RatioPlan> ratios;
  std::vector<int> busy;
  int db[2] = {-1, -1};
  int name = -1;      // bp_name, tablespace_name, container_name, win_instance_name
  int applId = -1, applName = -1, authId = -1;
  int indicator = -1;
};

// Finds the first field whose name matches exactly, by linear search; -1 when there is none.
int FieldIndex(const RecordDesc& desc, const char* name) {
  for (uint16_t i = 0; i < desc.fieldCount; ++i) {
    if (std::strcmp(desc.fields[i].name, name) == 0) return i;
  }
  return -1;
}

// The family name of a row: counters without _total, info metrics without _info.
std::string FamilyName(const std::string& name, FamilyKind kind) {
  const char* suffix = kind == FamilyKind::kCounter ? "_total" : kind == FamilyKind::kInfo ? "_info" : "";
  const size_t n = std::strlen(suffix);
  // "reads_total" as a counter becomes "reads", but a name that is only the suffix is kept whole.
  if (n > 0 && name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
    return name.substr(0, name.size() - n);
  }
  return name;
}

// Built once from the metric tables; afterwards the families and plans are only read.
struct Plans {
  MetricSet families;  // every family of the table, in table order, without samples
  std::unordered_map<uint32_t, TypePlan> types;

  size_t FamilyOf(const std::string& name, FamilyKind kind, const char* unit, const char* help) {
    return families.Family(FamilyName(name, kind), kind, unit, help);
  }

  // Types without a record descriptor get no plan, so their rows are skipped. On first sight a
  // type's label fields are resolved, and the name label takes the first of the four fields the
  // descriptor has.
  TypePlan* PlanOf(uint32_t type) {
    const RecordDesc* desc = FindRecordDesc(type);
    if (desc == nullptr) return nullptr;
    auto it = types.find(type);
    if (it != types.end()) return &it->second;
    // References into an unordered_map stay valid when later insertions rehash it, so the pointer
    // returned here survives further PlanOf calls.
    TypePlan& p = types[type];
    for (int k = 0; k < 2; ++k) p.db[k] = FieldIndex(*desc, kDbFields[k]);
    p.name = FieldIndex(*desc, "bp_name");
    if (p.name < 0) p.name = FieldIndex(*desc, "tablespace_name");
    if (p.name < 0) p.name = FieldIndex(*desc, "container_name");
    if (p.name < 0) p.name = FieldIndex(*desc, "win_instance_name");
    p.applId = FieldIndex(*desc, "appl_id");
    p.applName = FieldIndex(*desc, "appl_name");
    p.authId = FieldIndex(*desc, "auth_id");
    p.indicator = FieldIndex(*desc, "hi_number");
    return &p;
  }

  // Scope rows come first so that later rows find the scope already set; a type reached only
  // through other rows keeps INSTANCE. Only types named in some row get a plan, so PlanFor skips
  // all others.
  Plans() {
    for (const MetricScopeRow& r : MetricScopes()) {
      if (TypePlan* p = PlanOf(r.type)) p->scope = r.scope;
    }
    for (const MetricRow& r : Metrics()) {
      TypePlan* p = PlanOf(r.type);
      int field = p != nullptr ? FieldIndex(*FindRecordDesc(r.type), r.field) : -1;
      if (field < 0) continue;  // the table test reports it
      // Gauge and timestamp rows both make gauge families; timestamp rows differ only in the flag
      // that drops zero times.
      const FamilyKind kind = r.kind == MetricRowKind::COUNTER ? FamilyKind::kCounter : FamilyKind::kGauge;
      p->metrics.push_back(FieldMetric{field, FamilyOf(r.name, kind, r.unit, r.help),
                                       r.kind == MetricRowKind::TIMESTAMP, Scale::Of(r.scale)});
    }
    for (const MetricInfoNameRow& r : MetricInfoNames()) {
      if (TypePlan* p = PlanOf(r.type)) p->infoFamily = FamilyOf(r.name, FamilyKind::kInfo, "", r.help);
    }
    for (const MetricInfoRow& r : MetricInfos()) {
      TypePlan* p = PlanOf(r.type);
      int field = p != nullptr ? FieldIndex(*FindRecordDesc(r.type), r.field) : -1;
      if (field >= 0) p->infos.emplace_back(field, r.label);
    }
    for (const MetricRatioRow& r : MetricRatios()) {
      TypePlan* p = PlanOf(r.type);
      if (p == nullptr) continue;
      const RecordDesc& desc = *FindRecordDesc(r.type);
      // Both fields of a pair can be -1; FieldValue then gives nothing and the sum stays 0, which
      // makes Take skip the ratio.
      RatioPlan rp{};
      for (int k = 0; k < 2; ++k) {
        rp.logical[k] = FieldIndex(desc, r.logical[k]);
        rp.physical[k] = FieldIndex(desc, r.physical[k]);
      }
      // A field named twice counts once.
      if (rp.logical[1] == rp.logical[0]) rp.logical[1] = -1;
      if (rp.physical[1] == rp.physical[0]) rp.physical[1] = -1;
      rp.family = FamilyOf(r.name, FamilyKind::kGauge, "ratio", r.help);
      p->ratios.push_back(rp);
    }
    for (const MetricBusyRow& r : MetricBusyFields()) {
      TypePlan* p = PlanOf(r.type);
      int field = p != nullptr ? FieldIndex(*FindRecordDesc(r.type), r.field) : -1;
      if (field >= 0) p->busy.push_back(field);
    }
  }
};

// A function-local static, built on the first call with initialization the language makes
// thread-safe.
const Plans& TablePlans() {
  static const Plans plans;
  return plans;
}

// Returns nullptr for types that no table row names or that have no descriptor.
const TypePlan* PlanFor(uint32_t type) {
  const Plans& plans = TablePlans();
  auto it = plans.types.find(type);
  return it == plans.types.end() ? nullptr : &it->second;
}

// A text field as a label value, without the blanks DB2 pads fixed-width
// names with ("DB2     ").
std::string Text(RecordView record, const RecordDesc& desc, int field) {
  // Empty for a missing or unset field.
  if (field < 0 || !FieldIsSet(record.data, desc, field)) return std::string();
  const char* text = RecordFieldText(record, desc.fields[field]);
  return std::string(text, WithoutTrailingBlanks(text, std::strlen(text)));
}

// The database a record names (its alias, else its name), or "".
std::string RecordDb(RecordView record, const RecordDesc& desc, const TypePlan& plan) {
  // Tries the alias before the name; when both are empty the result is "".
  for (int f : plan.db) {
    std::string t = Text(record, desc, f);
    if (!t.empty()) return t;
  }
  return std::string();
}

// An integer field's value in its metric's unit: an integer while it stays one
// (megabytes to bytes), else the scaled number.
SampleValue Scaled(int64_t v, Scale scale) {
  // A multiplier of 1048576 on 3 gives the integer 3145728. A divisor of 1000 on 415 gives the
  // real 0.415 through Apply. A fractional multiplier gives a real.
  if (scale.none()) return SampleValue::Int(v);
  const double whole = scale.multiply;
  if (scale.divide == 1 && whole > 1 && whole < 4294967296.0 && std::floor(whole) == whole) {
    const int64_t factor = static_cast<int64_t>(whole);
    // Products that would overflow int64 fall back to a real.
    if (v >= -INT64_MAX / factor && v <= INT64_MAX / factor) return SampleValue::Int(v * factor);
  }
  return SampleValue::Real(scale.Apply(static_cast<double>(v)));
}

// A numeric field's value; false when it has none.
bool FieldValue(RecordView record, const RecordDesc& desc, int index, bool timestamp, Scale scale,
                SampleValue* out) {
  // Index -1 and unset fields give no value, and so do string-like storage kinds.
  if (index < 0 || !FieldIsSet(record.data, desc, index)) return false;
  const FieldDesc& f = desc.fields[index];
  double d = 0;
  switch (f.storage) {
    case StorageKind::TIME:
    case StorageKind::ELAPSED: {
      dxm_time t = FieldTime(record.data, f);
      // This applies only to timestamp rows; an elapsed time of 0 seconds is still a sample.
      if (timestamp && t.seconds == 0) return false;  // a time of 0 is none
      // Whole seconds stay an integer when there are no microseconds and no scale. Otherwise 5
      // seconds and 250000 microseconds give 5250000/1e6 = 5.25, and negative microseconds count
      // as 0.
      if (t.microsec <= 0 && scale.none()) {
        *out = SampleValue::Int(t.seconds);
        return true;
      }
      // Microseconds over 10^6 (a division, exact to the shortest decimal).
      d = (static_cast<double>(t.seconds) * 1e6 + (t.microsec > 0 ? t.microsec : 0)) / 1e6;
      *out = SampleValue::Real(scale.Apply(d));
      return true;
    }
    case StorageKind::DOUBLE:
      GetField(record.data, f, &d);
      *out = SampleValue::Real(scale.Apply(d));
      return true;
    case StorageKind::STRING:
    case StorageKind::SQLCA:
    case StorageKind::SWITCHES:
      return false;
    case StorageKind::U64: {
      uint64_t u = 0;
      GetField(record.data, f, &u);
      // Values above INT64_MAX become reals, which are exact only up to 2^53.
      if (u <= static_cast<uint64_t>(INT64_MAX)) {
        *out = Scaled(static_cast<int64_t>(u), scale);
      } else {
        *out = SampleValue::Real(scale.Apply(static_cast<double>(u)));
      }
      return true;
    }
    // The remaining storage kinds are read as signed integers through FieldInteger.
    default:
      *out = Scaled(FieldInteger(record.data, f), scale);
      return true;
  }
}

double AsDouble(const SampleValue& v) { return v.integral ? static_cast<double>(v.i) : v.d; }

}  // namespace

// One application's values, held until Finish labels them. busy is the sum of its busy fields, and
// order is its position among the applications seen in this request.
struct MetricsSink::PendingApp {
  double busy = 0;
  size_t order = 0;  // position in DB2's list
  std::string db, applId, applName, authId;
  std::vector<std::pair<size_t, SampleValue>> samples;
};

// set_ starts as a sample-free copy of the table's families; Finish resets it the same way.
MetricsSink::MetricsSink(size_t maxApplications)
    : maxApplications_(maxApplications), set_(TablePlans().families) {}

MetricsSink::~MetricsSink() = default;

std::vector<MetricFamily> MetricsSink::TableFamilies() { return TablePlans().families.families(); }

// Closes any pending application first, so it keeps the db it started with; db_ and tablespace_
// then restart for the new request.
void MetricsSink::BeginRequest(const std::string& db) {
  EndApplication();
  requestDb_ = db;
  db_ = db;
  tablespace_.clear();
}

uint32_t MetricsSink::Labels(const LabelPairs& labels) {
  if (labels.empty()) return 0;
  std::string key;
  // Each name and value is followed by a NUL, so ("a","bc") and ("ab","c") give different keys. An
  // identical label list reuses its index, and an empty list is set 0.
  for (const auto& l : labels) {
    key += l.first;
    key += '\0';
    key += l.second;
    key += '\0';
  }
  auto it = labelIndex_.find(key);
  if (it != labelIndex_.end()) return it->second;
  const uint32_t index = set_.AddLabels(labels);
  labelIndex_.emplace(std::move(key), index);
  return index;
}

// The series key packs the family into the upper 32 bits and the label set into the lower ones.
void MetricsSink::AddSample(size_t family, uint32_t labelSet, SampleValue value) {
  // One sample per series: a second record with the same labels (the same
  // object listed twice) would make the whole scrape invalid.
  if (!seriesSeen_.insert((static_cast<uint64_t>(family) << 32) | labelSet).second) return;
  set_.Add(family, labelSet, value);
}

namespace {

// Heap order of the applications kept: the top is the one the cap drops
// first (the least busy; of equally busy ones the last listed).
bool KeepBefore(const MetricsSink::PendingApp& a, const MetricsSink::PendingApp& b) {
  // As a heap comparator, this keeps at the front the element no other ranks below: the least busy
  // and, among ties, the highest order. Sorting with it puts the busiest first.
  return a.busy > b.busy || (a.busy == b.busy && a.order < b.order);
}

}  // namespace

void MetricsSink::EndApplication() {
  if (app_ == nullptr) return;
  // Only the busiest maxApplications_ are held: a collection of 10,000
  // applications keeps no more than the cap's samples.
  app_->order = seen_++;
  // order is assigned before the cap check, so dropped applications also advance seen_.
  if (apps_.size() < maxApplications_) {
    apps_.push_back(std::move(*app_));
    std::push_heap(apps_.begin(), apps_.end(), KeepBefore);
  } else {
    // With a cap of 2 holding busy 5 and 3, a new application of busy 4 beats the front (3). The 3
    // is popped to the back, swapped into app_ and discarded by the reset. A new application of
    // busy 2 is discarded itself. Either way dropped_ counts one, and a cap of 0 drops every
    // application.
    ++dropped_;
    if (!apps_.empty() && KeepBefore(*app_, apps_.front())) {
      std::pop_heap(apps_.begin(), apps_.end(), KeepBefore);
      std::swap(apps_.back(), *app_);
      std::push_heap(apps_.begin(), apps_.end(), KeepBefore);
    }
  }
  app_.reset();
}

// Returns true on every path. Types without a plan are ignored.
bool MetricsSink::Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) {
  const TypePlan* plan = PlanFor(place.type);
  if (plan == nullptr) return true;
  LabelPairs labels;
  auto withDb = [&](const std::string& db) {
    if (!db.empty()) labels.emplace_back("db", db);
  };
  // The scope chooses the labels. DATABASE, TABLESPACE and APPLICATION records set state that
  // later records read, so the records must arrive nested in that order.
  switch (plan->scope) {
    case MetricScope::INSTANCE:
    case MetricScope::HOST:
      break;
    case MetricScope::HOST_CPU:
      labels.emplace_back("cpu", Text(record, desc, plan->name));
      break;
    case MetricScope::HOST_DEVICE:
      labels.emplace_back("device", Text(record, desc, plan->name));
      break;
    case MetricScope::DATABASE:
    case MetricScope::LOCK_LIST: {
      std::string db = RecordDb(record, desc, *plan);
      // A database record without a name keeps the previous db_. databases_ lists each distinct db
      // once, in the order first seen.
      if (!db.empty()) db_ = db;
      if (!db_.empty() && std::find(databases_.begin(), databases_.end(), db_) == databases_.end()) {
        databases_.push_back(db_);
      }
      withDb(db_);
      break;
    }
    case MetricScope::BUFFERPOOL: {
      std::string db = RecordDb(record, desc, *plan);
      // A bufferpool record's own db takes precedence over the current one.
      withDb(db.empty() ? db_ : db);
      labels.emplace_back("bufferpool", Text(record, desc, plan->name));
      break;
    }
    case MetricScope::TABLESPACE:
      // Following TABLESPACE_PART and CONTAINER records carry this tablespace until the next
      // TABLESPACE record or BeginRequest.
      tablespace_ = Text(record, desc, plan->name);
      withDb(db_);
      labels.emplace_back("tablespace", tablespace_);
      break;
    case MetricScope::TABLESPACE_PART:
      withDb(db_);
      labels.emplace_back("tablespace", tablespace_);
      break;
    case MetricScope::CONTAINER:
      withDb(db_);
      labels.emplace_back("tablespace", tablespace_);
      labels.emplace_back("container", Text(record, desc, plan->name));
      break;
    case MetricScope::HEALTH: {
      // Health records take the request's db, not one set by earlier records.
      withDb(requestDb_);
      SampleValue id;
      // The indicator label appears only when hi_number has a value; the name is added only for
      // numbers FindHealthIndicator knows.
      if (FieldValue(record, desc, plan->indicator, false, Scale(), &id)) {
        labels.emplace_back("indicator", std::to_string(id.i));
        // DB2's documented name beside the number ("db.log_util").
        const HealthIndicatorInfo* info = id.i >= 0 ? FindHealthIndicator(static_cast<uint32_t>(id.i)) : nullptr;
        if (info != nullptr) labels.emplace_back("indicator_name", info->shortName);
      }
      break;
    }
    case MetricScope::APPLICATION:
    case MetricScope::APPLICATION_INFO: {
      // An APPLICATION record closes the previous application and opens a new one with the current
      // db; APPLICATION_INFO records add to the open one.
      if (plan->scope == MetricScope::APPLICATION) {
        EndApplication();
        app_ = std::make_unique<PendingApp>();
        app_->db = db_;
      }
      // Busy values and samples are held on app_ rather than added here; Finish adds them under
      // the application's labels.
      if (app_ == nullptr) return true;  // information of no application
      if (plan->scope == MetricScope::APPLICATION_INFO) {
        std::string db = RecordDb(record, desc, *plan);
        if (!db.empty()) app_->db = db;
        app_->applId = Text(record, desc, plan->applId);
        app_->applName = Text(record, desc, plan->applName);
        app_->authId = Text(record, desc, plan->authId);
      }
      for (int f : plan->busy) {
        SampleValue v;
        if (FieldValue(record, desc, f, false, Scale(), &v)) app_->busy += AsDouble(v);
      }
      for (const FieldMetric& m : plan->metrics) {
        SampleValue v;
        if (FieldValue(record, desc, m.field, m.timestamp, m.scale, &v)) app_->samples.emplace_back(m.family, v);
      }
      return true;
    }
  }
  // One label set serves the type's plain metrics and ratios, and forms the start of its info
  // labels.
  const uint32_t set = Labels(labels);
  for (const FieldMetric& m : plan->metrics) {
    SampleValue v;
    if (FieldValue(record, desc, m.field, m.timestamp, m.scale, &v)) AddSample(m.family, set, v);
  }
  for (const RatioPlan& r : plan->ratios) {
    double logical = 0, physical = 0;
    for (int k = 0; k < 2; ++k) {
      SampleValue v;
      if (FieldValue(record, desc, r.logical[k], false, Scale(), &v)) logical += AsDouble(v);
      if (FieldValue(record, desc, r.physical[k], false, Scale(), &v)) physical += AsDouble(v);
    }
    // Logical 1000 and physical 150 give 0.85. Physical above logical clamps to 0, and no logical
    // reads gives no sample.
    if (logical <= 0) continue;
    const double ratio = std::clamp(1.0 - physical / logical, 0.0, 1.0);
    AddSample(r.family, set, SampleValue::Real(ratio));
  }
  if (plan->infoFamily != SIZE_MAX) {
    LabelPairs info = labels;
    for (const auto& i : plan->infos) info.emplace_back(i.second, Text(record, desc, i.first));
    // An info sample is always 1; its labels carry the texts.
    AddSample(plan->infoFamily, Labels(info), SampleValue::Int(1));
  }
  return true;
}

// Ends one request. The finished request's counts move to lastSeen_ and lastDropped_, kept
// applications are added busiest first, and all per-request state is reset so the next request
// starts empty.
MetricSet MetricsSink::Finish() {
  EndApplication();
  lastSeen_ = seen_;
  lastDropped_ = dropped_;
  seen_ = 0;
  dropped_ = 0;
  // Busiest first; ties in the order DB2 listed them.
  std::sort(apps_.begin(), apps_.end(), KeepBefore);
  for (size_t i = 0; i < apps_.size(); ++i) {
    const PendingApp& a = apps_[i];
    LabelPairs labels;
    if (!a.db.empty()) labels.emplace_back("db", a.db);
    // These labels are set even when empty, so every kept application has the same label names.
    labels.emplace_back("appl_id", a.applId);
    labels.emplace_back("appl_name", a.applName);
    labels.emplace_back("auth_id", a.authId);
    const uint32_t set = Labels(labels);
    for (const auto& s : a.samples) AddSample(s.first, set, s.second);
  }
  apps_.clear();
  // The collected set is moved out and replaced by a fresh copy of the table families.
  MetricSet out = std::move(set_);
  set_ = TablePlans().families;
  labelIndex_.clear();
  seriesSeen_.clear();
  requestDb_.clear();
  db_.clear();
  tablespace_.clear();
  databases_.clear();
  return out;
}
