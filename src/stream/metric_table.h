// The metric table (metric_table.def) as arrays: which record fields become
// which metric, with kind, unit, scale, help text and the labels of each
// record type. Rows name record structures and fields; FindRecordDesc and the
// field names of the descriptors resolve them.
#pragma once
#include <cstddef>
#include <cstdint>

// The labels the samples of a record type carry (see metric_table.def).
enum class MetricScope : uint8_t {
  INSTANCE, DATABASE, BUFFERPOOL, TABLESPACE, TABLESPACE_PART, CONTAINER,
  APPLICATION, APPLICATION_INFO, LOCK_LIST, HEALTH, HOST, HOST_CPU, HOST_DEVICE
};

// How a field's value is exposed.
enum class MetricRowKind : uint8_t { COUNTER, GAUGE, TIMESTAMP };

struct MetricScopeRow {
  uint32_t type;
  MetricScope scope;
};

struct MetricRow {
  uint32_t type;
  const char* field;
  const char* name;
  MetricRowKind kind;
  const char* unit;
  double scale;
  const char* help;
};

struct MetricInfoRow {
  uint32_t type;
  const char* field;
  const char* label;
};

struct MetricInfoNameRow {
  uint32_t type;
  const char* name;
  const char* help;
};

struct MetricRatioRow {
  uint32_t type;
  const char* name;
  const char* logical[2];
  const char* physical[2];
  const char* help;
};

struct MetricBusyRow {
  uint32_t type;
  const char* field;
};

// A table's rows: `count` rows from `rows`.
template <typename Row>
struct MetricRows {
  const Row* rows;
  size_t count;
  const Row* begin() const { return rows; }
  const Row* end() const { return rows + count; }
};

MetricRows<MetricScopeRow> MetricScopes();
MetricRows<MetricRow> Metrics();
MetricRows<MetricInfoRow> MetricInfos();
MetricRows<MetricInfoNameRow> MetricInfoNames();
MetricRows<MetricRatioRow> MetricRatios();
MetricRows<MetricBusyRow> MetricBusyFields();
