// The metric table against the record tables: every row names a field the
// record type has, of a storage its kind can take; names follow Prometheus's
// conventions (prefix, _total counters, unit suffixes) and each is one
// family with one kind, unit and help text.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "output/metrics_sink.h"
#include "stream/metric_table.h"
#include "stream/record_desc.h"

namespace {

// Looks the field up by exact name in the descriptor of `type`, scanning the fields in table
// order; it gives nullptr both for a type with no descriptor and for a name that type lacks, and
// the callers treat either case as a table error.
const FieldDesc* FindField(uint32_t type, const char* name) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (desc == nullptr) return nullptr;
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    if (std::strcmp(desc->fields[i].name, name) == 0) return &desc->fields[i];
  }
  return nullptr;
}

// Every storage kind except these four counts as a number, so ELAPSED passes and a counter or
// gauge may read an elapsed time; a new non-numeric storage kind has to be added here or rows on
// it would pass.
bool Numeric(StorageKind k) {
  return k != StorageKind::STRING && k != StorageKind::SQLCA && k != StorageKind::SWITCHES &&
         k != StorageKind::TIME;
}

// The size check comes first so that a tail longer than `s` fails instead of wrapping the unsigned
// subtraction.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A metric or label name of lower-case letters, digits and underscores, not
// starting with a digit.
bool PlainName(const std::string& name) {
  // Upper-case letters, hyphens and colons fail the loop below, so "db2_Rows" or "node-cpu" is
  // rejected, as is "" and "2db".
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// A type listed in two scope rows fails the test through the false `second` of insert, yet still
// appears once in the set, so the later checks run on it.
std::set<uint32_t> ScopedTypes() {
  std::set<uint32_t> types;
  for (const MetricScopeRow& r : MetricScopes()) {
    EXPECT_TRUE(types.insert(r.type).second) << "type " << r.type << " has two scopes";
  }
  return types;
}

TEST(MetricTable, EveryMetricRowFitsItsField) {
  const std::set<uint32_t> scoped = ScopedTypes();
  std::set<std::string> names;
  for (const MetricRow& r : Metrics()) {
    SCOPED_TRACE(r.name);
    const FieldDesc* f = FindField(r.type, r.field);
    ASSERT_NE(f, nullptr) << "type " << r.type << " has no field " << r.field;
    EXPECT_TRUE(scoped.count(r.type)) << "no METRIC_SCOPE row for type " << r.type;
    // DB2's own figures start db2_; the host's are named as node_exporter names them.
    EXPECT_TRUE(PlainName(r.name) &&
                (std::string(r.name).rfind("db2_", 0) == 0 || std::string(r.name).rfind("node_", 0) == 0));
    // The key joins type and name, so one metric name may come from rows of different types, but
    // not from two rows of the same type.
    EXPECT_TRUE(names.insert(std::to_string(r.type) + ":" + r.name).second) << "two rows of a type give one metric";
    EXPECT_GT(r.scale, 0);
    EXPECT_STRNE(r.help, "");
    const std::string name = r.name;
    switch (r.kind) {
      case MetricRowKind::COUNTER:
        EXPECT_TRUE(EndsWith(name, "_total"));
        EXPECT_TRUE(Numeric(f->storage)) << "a counter needs a number or an elapsed time";
        break;
      case MetricRowKind::GAUGE:
        EXPECT_FALSE(EndsWith(name, "_total"));
        EXPECT_FALSE(EndsWith(name, "_timestamp_seconds"));
        EXPECT_TRUE(Numeric(f->storage));
        break;
      case MetricRowKind::TIMESTAMP:
        EXPECT_TRUE(EndsWith(name, "_timestamp_seconds"));
        EXPECT_EQ(f->storage, StorageKind::TIME);
        EXPECT_STREQ(r.unit, "seconds");
        break;
    }
    // Time fields in milliseconds and elapsed times become seconds.
    if (f->storage == StorageKind::ELAPSED) {
      EXPECT_STREQ(r.unit, "seconds");
    }
    // A scale of exactly 0.001 converts milliseconds, so it must report seconds.
    if (r.scale == 0.001) {
      EXPECT_STREQ(r.unit, "seconds");
    }
    // A counter's six-character "_total" is cut before the unit check:
    // "db2_database_lock_wait_seconds_total" becomes "db2_database_lock_wait_seconds", which ends
    // in "_seconds"; an empty unit skips the check.
    const std::string base = r.kind == MetricRowKind::COUNTER ? name.substr(0, name.size() - 6) : name;
    if (r.unit[0] != '\0') {
      EXPECT_TRUE(EndsWith(base, std::string("_") + r.unit)) << "unit " << r.unit;
    }
  }
}

TEST(MetricTable, InfoRatioAndBusyRowsNameFieldsOfTheirKind) {
  const std::set<uint32_t> scoped = ScopedTypes();
  std::set<uint32_t> infoTypes;
  for (const MetricInfoNameRow& r : MetricInfoNames()) {
    EXPECT_TRUE(EndsWith(r.name, "_info")) << r.name;
    EXPECT_TRUE(scoped.count(r.type)) << r.name;
    infoTypes.insert(r.type);
  }
  // An info row's field becomes a label value, so it must hold text, belong to a type that has an
  // info metric name, and give a plain label name.
  for (const MetricInfoRow& r : MetricInfos()) {
    const FieldDesc* f = FindField(r.type, r.field);
    ASSERT_NE(f, nullptr) << r.field;
    EXPECT_EQ(f->storage, StorageKind::STRING) << r.field;
    EXPECT_TRUE(infoTypes.count(r.type)) << r.field << ": its type has no info metric";
    EXPECT_TRUE(PlainName(r.label)) << r.label;
  }
  // A ratio reads two logical and two physical fields, all of which must be numbers.
  for (const MetricRatioRow& r : MetricRatios()) {
    EXPECT_TRUE(EndsWith(r.name, "_ratio")) << r.name;
    for (const char* field : {r.logical[0], r.logical[1], r.physical[0], r.physical[1]}) {
      const FieldDesc* f = FindField(r.type, field);
      ASSERT_NE(f, nullptr) << r.name << ": " << field;
      EXPECT_TRUE(Numeric(f->storage)) << field;
    }
  }
  for (const MetricBusyRow& r : MetricBusyFields()) {
    const FieldDesc* f = FindField(r.type, r.field);
    ASSERT_NE(f, nullptr) << r.field;
    EXPECT_TRUE(Numeric(f->storage)) << r.field;
  }
}

TEST(MetricTable, EachFamilyHasOneKindUnitAndHelp) {
  std::map<std::string, int> seen;
  for (const MetricFamily& f : MetricsSink::TableFamilies()) {
    // Families are keyed without "_total", so a counter and a gauge of the same base name would
    // collide here.
    EXPECT_EQ(++seen[f.name], 1) << f.name;
    EXPECT_FALSE(EndsWith(f.name, "_total")) << f.name;
  }
  // What the exporter promises to expose.
  for (const char* name :
       {"db2_database_deadlocks", "db2_database_lock_waits", "db2_database_applications_connected",
        "db2_database_rows_read", "db2_database_log_used_bytes", "db2_bufferpool_hit_ratio",
        "db2_tablespace_used_pages", "db2_tablespace_container_total_pages",
        "db2_application_rows_read", "db2_locks_held", "db2_health_indicator_alert_state",
        "db2_health_indicator_value", "node_cpu_busy_ratio", "db2_instance_info", "db2_server_info"}) {
    // The second lookup drops the last five characters, so "db2_instance_info" also passes when
    // its family is named "db2_instance".
    EXPECT_TRUE(seen.count(name) || seen.count(std::string(name).substr(0, std::strlen(name) - 5)))
        << name;
  }
}

}  // namespace
