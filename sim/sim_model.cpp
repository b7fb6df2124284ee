// Monitor groups of the simulated instance: lookups, named setters and the
// counter filler used by the built-in instance.
#include "sim/sim_model.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Indexed by configuration level 0 to 7. The scenario reader's LevelByName maps these names back
// to their indexes, so v8.1 is level 5.
const char* const kCfgLevelNames[kCfgLevelCount] = {"base", "v5.2", "v6.1", "v7.1",
                                                    "v7.2", "v8.1", "v8.2", "v9.1"};

const SimValue* SimGroup::Find(uint16_t id) const {
  // The last occurrence wins, as in the stream converters.
  for (size_t i = values.size(); i-- > 0;) {
    if (values[i].element == id) return &values[i];
  }
  return nullptr;
}

std::string SimGroup::Text(uint16_t id) const {
  const SimValue* v = Find(id);
  // An absent element and an empty text look the same to callers.
  return v ? v->text : std::string();
}

uint64_t SimGroup::Num(uint16_t id) const {
  const SimValue* v = Find(id);
  // An absent element reads as 0, which callers cannot tell from a stored 0.
  return v ? v->num : 0;
}

// The returned reference points into children, so it stays valid only until the next Add on the
// same group.
SimGroup& SimGroup::Add(uint16_t id) {
  children.emplace_back();
  children.back().element = id;
  return children.back();
}

const RecordDesc* SimGroupDesc(uint16_t group) {
  // Only ids 1 to 199 are group ids here. 0 and anything from 200 up give nullptr.
  if (group == 0 || group >= 200) return nullptr;
  return FindRecordDesc(group);
}

uint16_t SimGroupByName(const std::string& name) {
  int n = 0;
  const RecordDesc* all = AllRecordDescs(&n);
  for (int i = 0; i < n; ++i) {
    // Records numbered 200 and up are not groups and take no part in the name search.
    if (all[i].type >= 200) continue;
    const char* s = all[i].structName;
    // The dxm_ prefix is dropped before comparing, so a record named dxm_appl answers to appl.
    if (std::strncmp(s, "dxm_", 4) == 0) s += 4;
    if (name == s) return static_cast<uint16_t>(all[i].type);
  }
  return 0;
}

const char* SimGroupName(uint16_t group) {
  const RecordDesc* d = SimGroupDesc(group);
  if (d == nullptr) return "?";
  // Unknown ids give "?", which the error messages print as the group name.
  return std::strncmp(d->structName, "dxm_", 4) == 0 ? d->structName + 4 : d->structName;
}

const FieldDesc* SimFindField(uint16_t group, const std::string& name) {
  // A group's own fields first, then those of its health form (50000 + id),
  // which a health snapshot sends in the same group.
  for (const RecordDesc* d : {SimGroupDesc(group), FindRecordDesc(50000u + group)}) {
    if (d == nullptr) continue;
    for (uint16_t i = 0; i < d->fieldCount; ++i) {
      // A field whose element is 0 has no element id and cannot be set or found by name.
      if (name == d->fields[i].name && d->fields[i].element != 0) return &d->fields[i];
    }
  }
  return nullptr;
}

namespace {

// Replaces the value of the same element or appends a new one.
SimValue& Slot(SimGroup* g, const FieldDesc& f) {
  // Reuses the first value with this element, so setting an element twice replaces it rather than
  // adding a second value. A new value takes its kind from the field's storage.
  for (SimValue& v : g->values) {
    if (v.element == f.element) return v;
  }
  g->values.emplace_back();
  SimValue& v = g->values.back();
  v.element = static_cast<uint16_t>(f.element);
  v.kind = f.storage;
  return v;
}

// Parses a whole integer text (decimal, or hexadecimal with 0x); signed when it
// starts with '-'. Returns false for anything else.
bool ParseInteger(const std::string& s, uint64_t* out) {
  // The empty text is refused up front: strtoll and strtoull would accept it as 0, since end would
  // point at the terminator.
  if (s.empty()) return false;
  // errno is cleared because the conversions set it only on overflow; a stale value would reject
  // good input.
  errno = 0;
  char* end = nullptr;
  if (s[0] == '-') {
    // Base 0 reads 0x as hexadecimal and a leading 0 as octal, so 010 becomes 8.
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return false;
    *out = static_cast<uint64_t>(v);
  } else {
    // Text without a minus is read unsigned, so values up to 2^64-1 fit.
    unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
  }
  return true;
}

// Largest value a numeric kind holds (signed kinds: as a signed range check).
bool FitsKind(StorageKind k, uint64_t v, bool negative) {
  // A negative value arrives as the two's-complement pattern ParseInteger stored; sv recovers it.
  // Example: -3 arrives as 0xFFFFFFFFFFFFFFFD, and sv is -3.
  int64_t sv = static_cast<int64_t>(v);
  switch (k) {
    case StorageKind::U8: return !negative && v <= 0xFF;
    case StorageKind::I8: return negative ? sv >= -128 : v <= 127;
    // CHAR accepts -128 to 255, covering both signed and unsigned characters.
    case StorageKind::CHAR: return negative ? sv >= -128 : v <= 0xFF;
    case StorageKind::U16: return !negative && v <= 0xFFFF;
    case StorageKind::I16: return negative ? sv >= -32768 : v <= 32767;
    case StorageKind::U32: return !negative && v <= 0xFFFFFFFFu;
    case StorageKind::I32: return negative ? sv >= INT32_MIN : v <= INT32_MAX;
    // ParseInteger has already refused overflow, so any non-negative value fits a U64.
    case StorageKind::U64: return !negative;
    case StorageKind::I64: return negative || v <= static_cast<uint64_t>(INT64_MAX);
    // STRING, TIME, ELAPSED and every other kind are not numeric and never fit.
    default: return false;
  }
}

// A FNV-style mix of the seed and element id.
uint64_t Mix(uint32_t seed, uint32_t element) {
  uint64_t h = 1469598103934665603ull;
  // Takes the four bytes of the seed, low byte first, then those of the element. Each byte is
  // xored in and the hash multiplied by the prime, so the same seed and element always give the
  // same number.
  for (uint32_t x : {seed, element}) {
    for (int i = 0; i < 4; ++i) {
      h ^= (x >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return h;
}

}  // namespace

std::string SimSetField(SimGroup* g, const std::string& name, const std::string& value) {
  // The record is chosen by g->element, which must already be set.
  const FieldDesc* f = SimFindField(g->element, name);
  if (f == nullptr) {
    return "\"" + name + "\" is not an element of group " + SimGroupName(g->element);
  }
  switch (f->storage) {
    case StorageKind::STRING: {
      // Texts are stored as given, with no length check here.
      Slot(g, *f).text = value;
      return "";
    }
    case StorageKind::TIME:
    case StorageKind::ELAPSED: {
      // seconds[.microseconds]
      std::string sec = value, usec;
      size_t dot = value.find('.');
      if (dot != std::string::npos) {
        sec = value.substr(0, dot);
        usec = value.substr(dot + 1);
      }
      uint64_t s = 0, u = 0;
      // Seconds must be a non-negative number that fits 32 bits; microseconds, when present, must
      // be 0 to 999999. An empty seconds part, as in .5, fails in ParseInteger before sec[0] is
      // read.
      if (!ParseInteger(sec, &s) || sec[0] == '-' || s > 0xFFFFFFFFu ||
          (!usec.empty() && (!ParseInteger(usec, &u) || usec[0] == '-' || u > 999999))) {
        return "time value \"" + value + "\" is not seconds[.microseconds]";
      }
      SimValue& v = Slot(g, *f);
      v.seconds = static_cast<uint32_t>(s);
      v.microsec = static_cast<int32_t>(u);
      return "";
    }
    case StorageKind::CHAR:
      // A single non-digit character is stored as its byte value, so Y becomes 89. A single digit
      // such as 7 goes on to be read as the number 7.
      if (value.size() == 1 && !(value[0] >= '0' && value[0] <= '9')) {
        Slot(g, *f).num = static_cast<uint8_t>(value[0]);
        return "";
      }
      [[fallthrough]];
    case StorageKind::U8:
    case StorageKind::I8:
    case StorageKind::U16:
    case StorageKind::I16:
    case StorageKind::U32:
    case StorageKind::I32:
    case StorageKind::U64:
    case StorageKind::I64: {
      uint64_t n = 0;
      if (!ParseInteger(value, &n)) return "\"" + value + "\" is not a number";
      // ParseInteger has refused empty text, so value[0] exists. A leading minus selects the
      // signed range check.
      if (!FitsKind(f->storage, n, value[0] == '-')) {
        return "value " + value + " is out of range for " + name;
      }
      // The bit pattern is stored unchanged, so -3 in an I16 is kept as the 64-bit pattern of -3.
      Slot(g, *f).num = n;
      return "";
    }
    default:
      return "element \"" + name + "\" cannot be given a value";
  }
}

bool SimSetNum(SimGroup* g, const char* name, uint64_t v) {
  const FieldDesc* f = SimFindField(g->element, name);
  // Unlike SimSetField, there is no range check: any numeric kind, CHAR included, takes v as
  // given.
  if (f == nullptr || f->storage == StorageKind::STRING || f->storage == StorageKind::TIME ||
      f->storage == StorageKind::ELAPSED) {
    return false;
  }
  Slot(g, *f).num = v;
  return true;
}

bool SimSetText(SimGroup* g, const char* name, const std::string& v) {
  const FieldDesc* f = SimFindField(g->element, name);
  if (f == nullptr || f->storage != StorageKind::STRING) return false;
  Slot(g, *f).text = v;
  return true;
}

bool SimSetTime(SimGroup* g, const char* name, uint32_t seconds, int32_t microsec) {
  const FieldDesc* f = SimFindField(g->element, name);
  // Microseconds are stored as given, with none of the 0 to 999999 check that SimSetField applies.
  if (f == nullptr || (f->storage != StorageKind::TIME && f->storage != StorageKind::ELAPSED)) {
    return false;
  }
  SimValue& v = Slot(g, *f);
  v.seconds = seconds;
  v.microsec = microsec;
  return true;
}

void SimFillCounters(SimGroup* g, uint32_t seed) {
  const RecordDesc* d = SimGroupDesc(g->element);
  if (d != nullptr) {
    for (uint16_t i = 0; i < d->fieldCount; ++i) {
      const FieldDesc& f = d->fields[i];
      // Only 64-bit counters are filled; other kinds and fields without an element id are skipped.
      if (f.element == 0 || (f.storage != StorageKind::U64 && f.storage != StorageKind::I64)) {
        continue;
      }
      // Values that already exist, from the scenario or the setters, are kept.
      if (g->Find(static_cast<uint16_t>(f.element)) != nullptr) continue;
      // Spread values over a few orders of magnitude, as real counters are.
      uint64_t h = Mix(seed, f.element);
      static const uint64_t kScale[] = {100, 1000, 10000, 100000, 1000000};
      // The hash picks both the value and its range. Bits 32 and up choose a modulus from 100 to
      // 1000000, and the value is h modulo it, so the counters spread over several orders of
      // magnitude.
      Slot(g, f).num = h % kScale[(h >> 32) % 5];
    }
  }
  uint32_t n = 0;
  // Each child gets its own seed: the parent's seed times 31 plus the child's 1-based position.
  // Siblings of the same type thus differ, and the unsigned arithmetic wraps around.
  for (SimGroup& c : g->children) SimFillCounters(&c, seed * 31u + (++n));
}

uint32_t SimServerMonVersion(const SimInstance& in) {
  // A scenario's highest_monitor_version takes precedence over the release table.
  if (in.faults.highestMonVersion != 0) return in.faults.highestMonVersion;
  struct Release {
    const char* productId;  // the first 7 characters of a release's product ids
    uint32_t monVersion;
  };
  static const Release kReleases[] = {
      {"SQL0500", SQLM_DBMON_VERSION5}, {"SQL0502", SQLM_DBMON_VERSION5_2},
      {"SQL0601", SQLM_DBMON_VERSION6}, {"SQL0701", SQLM_DBMON_VERSION7},
      {"SQL0702", SQLM_DBMON_VERSION7}, {"SQL0801", SQLM_DBMON_VERSION8},
      {"SQL0802", SQLM_DBMON_VERSION8}, {"SQL0901", SQLM_DBMON_VERSION9},
      {"SQL0905", SQLM_DBMON_VERSION9_5},
  };
  for (const Release& r : kReleases) {
    // Compares the first 7 characters. A product id shorter than that matches no entry and ends at
    // the version 9 default.
    if (in.productId.compare(0, 7, r.productId) == 0) return r.monVersion;
  }
  // An unknown product id gets SQLM_DBMON_VERSION9.
  return SQLM_DBMON_VERSION9;
}
