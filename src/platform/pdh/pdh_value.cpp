// Formatted counter values, computed from the last two samples.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/pdh/pdh_query.h"
#include "platform/pdh/pdh_sysroot.h"

namespace {

// The raw fields a computation reads besides the counter's own mask.
uint32_t FieldsNeeded(const PdhCounterDef& def) {
  // Example: a kPctOfCpu counter needs every CPU field, because its denominator is their total.
  switch (def.calc) {
    case PdhCalc::kPctOfCpu: return (1u << kCpuFields) - 1;
    case PdhCalc::kAvgSecPerOp:
      return Bit(kDiskReads) | Bit(kDiskWrites) | Bit(kDiskReadMs) | Bit(kDiskWriteMs);
    case PdhCalc::kIdlePct:
    // The idle and busy percentages divide by the member count, so that field must be present too.
    case PdhCalc::kBusyPct: return def.fields | Bit(kDiskMembers);
    case PdhCalc::kFreePct: return Bit(kFsTotalBytes) | Bit(kFsAvailBytes);
    case PdhCalc::kSwapUsedPct: return Bit(kMemSwapTotal) | Bit(kMemSwapFree);
    default: return def.fields;
  }
}

// Differences of the raw figures between two samples (or their values since
// boot when there is no earlier row); `backwards` is set when one went down.
struct Delta {
  const PdhRawRow& cur;
  // `prev` is nullptr when the figures since boot are wanted.
  const PdhRawRow* prev;
  bool backwards = false;

  // Each field's difference is summed separately, so one field going down is noticed. That field
  // adds nothing and sets `backwards`. Example: user 100 then 150 adds 50.
  double sum(uint32_t mask) {
    double total = 0;
    for (int f = 0; f < kPdhRawFields; ++f) {
      if ((mask & Bit(f)) == 0) continue;
      const uint64_t before = prev != nullptr ? prev->v[f] : 0;
      if (cur.v[f] < before) backwards = true;
      else total += static_cast<double>(cur.v[f] - before);
    }
    return total;
  }
};

// Sums current absolute figures without differences, for counters that report a level rather than
// a change.
double Now(const PdhRawRow& row, uint32_t mask) {
  double total = 0;
  for (int f = 0; f < kPdhRawFields; ++f) {
    if ((mask & Bit(f)) != 0) total += static_cast<double>(row.v[f]);
  }
  return total;
}

// A zero or negative denominator gives 0 instead of infinity or NaN. Example: no ticks between two
// samples gives 0%.
double Ratio(double part, double whole) { return whole > 0 ? part / whole : 0.0; }

// The counter's value; *status PDH_CALC_NEGATIVE_DENOMINATOR (value 0) when a
// counter went backwards.
double Compute(const PdhCounterDef& def, const PdhRawRow& cur, const PdhRawRow* prev,
               double seconds, PDH_STATUS* status) {
  Delta d{cur, prev};
  double value = 0;
  switch (def.calc) {
    // Example: a user delta of 30 out of a total delta of 120 ticks gives 25.
    case PdhCalc::kPctOfCpu: {
      const double part = d.sum(def.fields);
      value = 100.0 * Ratio(part, d.sum((1u << kCpuFields) - 1));
      break;
    }
    // `seconds` is the interval between samples, or the uptime when the figures since boot are
    // used.
    case PdhCalc::kRate: value = def.scale * Ratio(d.sum(def.fields), seconds); break;
    case PdhCalc::kValue: value = def.scale * Now(cur, def.fields); break;
    case PdhCalc::kAvgSecPerOp: {
      const double ms = d.sum(Bit(kDiskReadMs) | Bit(kDiskWriteMs));
      value = Ratio(ms / 1000.0, d.sum(Bit(kDiskReads) | Bit(kDiskWrites)));
      break;
    }
    case PdhCalc::kIdlePct: {
      // The time-field delta is divided by members × interval in ms. Example: 2 disks, 1 s, 500 ms
      // give busy 0.25 and idle 75. The result is clamped because busy can pass 1.
      const double busy = Ratio(d.sum(def.fields), Now(cur, Bit(kDiskMembers)) * seconds * 1000.0);
      value = std::clamp(100.0 - 100.0 * busy, 0.0, 100.0);
      break;
    }
    case PdhCalc::kBusyPct: {
      // The same ratio, taken as a percentage and capped at 100.
      const double queue = Ratio(d.sum(def.fields), Now(cur, Bit(kDiskMembers)) * seconds * 1000.0);
      value = std::min(100.0 * queue, 100.0);
      break;
    }
    case PdhCalc::kFreePct:
      value = 100.0 * Ratio(Now(cur, Bit(kFsAvailBytes)), Now(cur, Bit(kFsTotalBytes)));
      break;
    case PdhCalc::kSwapUsedPct: {
      // When free is at or above total, 0 is used, so the unsigned subtraction cannot wrap.
      const uint64_t total = cur.v[kMemSwapTotal], free = cur.v[kMemSwapFree];
      value = 100.0 * Ratio(free < total ? static_cast<double>(total - free) : 0.0,
                            static_cast<double>(total));
      break;
    }
  }
  // Any field that went backwards, or a non-finite result, gives value 0 with the status set.
  if (d.backwards || !std::isfinite(value)) {
    *status = PDH_CALC_NEGATIVE_DENOMINATOR;
    return 0.0;
  }
  return value;
}

}  // namespace

PDH_STATUS PdhGetFormattedCounterValue(PDH_HCOUNTER counter, uint32_t format, uint32_t* type,
                                       PDH_FMT_COUNTERVALUE* value) {
  PdhCounter* c = PdhCounterOf(counter);
  if (c == nullptr) return PDH_INVALID_HANDLE;
  if (value == nullptr) return PDH_INVALID_ARGUMENT;
  // The output is reset before any early return, so a no-data result never carries a stale value.
  value->largeValue = 0;
  value->CStatus = PDH_NO_DATA;
  if (type != nullptr) *type = c->def->type;
  const PdhQuery& q = *c->query;
  const PdhTableId table = PdhObject(c->def->object).table;
  const PdhTable& now = q.cur->tables[table];
  // The machine table has one row, without a name: it is the "_Total" of
  // the Paging File too.
  const PdhInstances kind = PdhObject(c->def->object).instances;
  // Objects with live instances look up the counter's own instance name; other objects use the
  // machine table's single row, named "".
  const bool live = kind == PdhInstances::kWithTotal || kind == PdhInstances::kLiveOnly;
  const char* instance = live ? c->instance : "";
  const PdhRawRow* cur = q.cur->taken && now.ok ? now.find(instance, &c->hint) : nullptr;
  const uint32_t needed = FieldsNeeded(*c->def);
  // There is no data unless the current sample was taken, its table was read, the row exists and
  // every needed field is present.
  if (cur == nullptr || (cur->present & needed) != needed) return PDH_NO_DATA;
  // The earlier sample counts when it lies at least one clock tick back;
  // otherwise the figures since boot do.
  const PdhRawRow* prev = nullptr;
  double seconds = q.cur->uptime;
  // The previous sample counts only when it was taken, its table was read and at least one tick
  // has passed. Example: a tick of 0.01 and a gap of 0.005 s fall back to the figures since boot
  // and the uptime.
  if (q.prev->taken && q.prev->tables[table].ok &&
      q.cur->seconds - q.prev->seconds >= PdhClockTick()) {
    prev = q.prev->tables[table].find(instance, &c->prevHint);
    // A previous row missing a needed field also falls back to the figures since boot.
    if (prev != nullptr && (prev->present & needed) != needed) prev = nullptr;
    if (prev != nullptr) seconds = q.cur->seconds - q.prev->seconds;
  }
  PDH_STATUS status = PDH_OK;
  const double v = Compute(*c->def, *cur, prev, seconds, &status);
  // The format bits are tested in order DOUBLE, LARGE, LONG; the first one set wins.
  if ((format & PDH_FMT_DOUBLE) != 0) {
    value->doubleValue = v;
  } else if ((format & PDH_FMT_LARGE) != 0) {
    // Values at or above 9.2e18, just under INT64_MAX, saturate, so the cast cannot overflow.
    value->largeValue = v >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(v);
  } else if ((format & PDH_FMT_LONG) != 0) {
    value->longValue = v >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(v);
  } else {
    return PDH_INVALID_ARGUMENT;
  }
  // The computed status is both stored in the value and returned.
  value->CStatus = status;
  return status;
}
