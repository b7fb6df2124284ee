// The metric table's rows, expanded from metric_table.def. Every structure
// and field a row names must exist in the record tables: the static_asserts
// below stop the build otherwise.
#include "stream/metric_table.h"

#include <cstddef>

#include "stream/record.h"

namespace {

// Each table is its own pass over metric_table.def with only its row macro defined here, taking
// rows in file order. RecordTypeOf gives each structure's record type number.
#define METRIC_SCOPE(REC, SCOPE) {RecordTypeOf<REC>::value, MetricScope::SCOPE},
const MetricScopeRow kScopes[] = {
#include "stream/metric_table.def"
};

// FIELD is kept as text, to be matched later against the descriptor's field names.
#define METRIC(REC, FIELD, NAME, KIND, UNIT, SCALE, HELP) \
  {RecordTypeOf<REC>::value, #FIELD, NAME, MetricRowKind::KIND, UNIT, SCALE, HELP},
const MetricRow kMetrics[] = {
#include "stream/metric_table.def"
};

#define METRIC_INFO(REC, FIELD, LABEL) {RecordTypeOf<REC>::value, #FIELD, LABEL},
const MetricInfoRow kInfos[] = {
#include "stream/metric_table.def"
};

#define METRIC_INFO_NAME(REC, NAME, HELP) {RecordTypeOf<REC>::value, NAME, HELP},
const MetricInfoNameRow kInfoNames[] = {
#include "stream/metric_table.def"
};

#define METRIC_RATIO(REC, NAME, L1, L2, P1, P2, HELP) \
  {RecordTypeOf<REC>::value, NAME, {#L1, #L2}, {#P1, #P2}, HELP},
const MetricRatioRow kRatios[] = {
#include "stream/metric_table.def"
};

#define METRIC_BUSY(REC, FIELD) {RecordTypeOf<REC>::value, #FIELD},
const MetricBusyRow kBusy[] = {
#include "stream/metric_table.def"
};

// Every field a row names is a member of its structure.
#define METRIC(REC, FIELD, NAME, KIND, UNIT, SCALE, HELP) \
  static_assert(offsetof(REC, FIELD) < sizeof(REC), #REC "." #FIELD);
// The comparison holds for any member. It is offsetof that stops the build when a name is not a
// member of the structure, and the message then names both.
#define METRIC_INFO(REC, FIELD, LABEL) static_assert(offsetof(REC, FIELD) < sizeof(REC), #REC "." #FIELD);
// The four fields a ratio names are checked in one assert, reported under the metric's name.
#define METRIC_RATIO(REC, NAME, L1, L2, P1, P2, HELP)                                    \
  static_assert(offsetof(REC, L1) < sizeof(REC) && offsetof(REC, L2) < sizeof(REC) &&    \
                    offsetof(REC, P1) < sizeof(REC) && offsetof(REC, P2) < sizeof(REC), \
                NAME);
#define METRIC_BUSY(REC, FIELD) static_assert(offsetof(REC, FIELD) < sizeof(REC), #REC "." #FIELD);
#include "stream/metric_table.def"

// N is the array's length at compile time, so each view covers the whole table without copying it.
template <typename Row, size_t N>
MetricRows<Row> RowsOf(const Row (&rows)[N]) {
  return MetricRows<Row>{rows, N};
}

}  // namespace

// The tables are namespace-scope constant arrays, so these views stay valid for the life of the
// process.
MetricRows<MetricScopeRow> MetricScopes() { return RowsOf(kScopes); }
MetricRows<MetricRow> Metrics() { return RowsOf(kMetrics); }
MetricRows<MetricInfoRow> MetricInfos() { return RowsOf(kInfos); }
MetricRows<MetricInfoNameRow> MetricInfoNames() { return RowsOf(kInfoNames); }
MetricRows<MetricRatioRow> MetricRatios() { return RowsOf(kRatios); }
MetricRows<MetricBusyRow> MetricBusyFields() { return RowsOf(kBusy); }
