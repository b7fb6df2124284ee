// The monitor context and its per-record bookkeeping.
#include "acquire/mon_info.h"

#include <chrono>
#include <cstring>

#include "base/diag.h"
#include "acquire/source_options.h"
#include "stream/record.h"
#include "stream/record_init.h"


void RecordBufferRelease::operator()(unsigned char* buffer) const {
  // The buffer is freed as an array of uint64_t, so it must have been allocated as one.
  delete[] reinterpret_cast<uint64_t*>(buffer);
}

void ResetEvtRecStat(MonInfo* info) {
  RoutineTrace rt("ResetEvtRecStat");
  std::memset(info->typeCount, 0, sizeof info->typeCount);
}

void InitMonInfo(MonInfo* info, int32_t memorySize) {
  RoutineTrace rt("InitMonInfo");
  info->recordCount = 0;
  // With every mark at 1, all types are selected until the run's own marks are copied over them.
  for (int32_t& mark : info->selectType) mark = 1;
  ResetEvtRecStat(info);
  switch (info->sourceKind) {
    case SRC_EVENT_PIPE:
    case SRC_EVENT_FILES:
    case SRC_CONFIG:
    case SRC_PERF:
      info->outSize = kEventOutSize;
      break;
    case SRC_SNAPSHOT:
    case SRC_HEALTH:
    case SRC_ALERT_CFG:
      // A negative Memory Size cannot come from the parser; keep it harmless.
      info->outSize = memorySize > 0 ? static_cast<uint32_t>(memorySize) : 0;
      break;
    default:
      break;
  }
}

// Types 5 and 105 both map to slot 5 and share one counter; 250 gives -1 and is not counted.
int TypeSlot(uint32_t type) {
  if (type < 100) return static_cast<int>(type);
  if (type < 200) return static_cast<int>(type - 100);
  return -1;
}

void CountRecordType(MonInfo* info, uint32_t type) {
  const int slot = TypeSlot(type);
  if (slot < 0) return;
  // typeSeen records only the first type counted in a slot, so for a shared slot it keeps
  // whichever of the two types came first.
  if (info->typeCount[slot] == 0) info->typeSeen[slot] = static_cast<int32_t>(type);
  ++info->typeCount[slot];
}

PrintPosition PrintPositionOf(const MonInfo* info, const void* record) {
  PrintPosition pos;
  if (info == nullptr || record == nullptr) return pos;
  dxm_header header;
  // The header is copied out rather than cast, so no alignment of `record` is assumed.
  std::memcpy(&header, record, sizeof header);
  pos.recordNumber = info->recordCount;
  const int slot = TypeSlot(header.type);
  pos.countOfType = slot < 0 ? 0 : info->typeCount[slot];
  return pos;
}

// The time of day now, as the time a record was read.
static dxm_time ReadTimeNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  // Whole seconds and the microsecond remainder: 1,500,000 µs gives {1, 500000, 0}.
  return dxm_time{static_cast<uint32_t>(us / 1000000), static_cast<int32_t>(us % 1000000), 0};
}

void CountRecord(MonInfo* info, const void* record, const SourceOptions* options) {
  // The statistics callback runs before recordCount is incremented, so it sees the count without
  // this record.
  if (options != nullptr && options->statsByHour && options->recordStats != nullptr)
    options->recordStats(record, info, ReadTimeNow());
  dxm_header header;
  std::memcpy(&header, record, sizeof header);
  ++info->recordCount;
  CountRecordType(info, header.type);
}

void NoteDeferredFailure(DeferredFailure* failure, LossKind kind, ReadStatus status) {
  // Only the first loss sets the status and firstCause (the last reported error, cut to the
  // buffer's size); later losses only add to their kind's count.
  if (!failure->Any()) {
    failure->status = status;
    std::snprintf(failure->firstCause, sizeof failure->firstCause, "%s", LastReportedError());
  }
  failure->counts[static_cast<int>(kind)] += 1;
}
