// Performance counter reader for the source dispatch.
#include "acquire/counters/perf_source.h"

#include "acquire/counters/perf_mon.h"
#include "base/status.h"
#include "acquire/source_options.h"

int OpenPerfSource(MonInfo* info, void* record, uint32_t capacity) {
  const int rc = OpenPerfMon(info);
  if (rc != 0) return rc;
  return ReadPerfSource(info, record, capacity);
}

int ReadPerfSource(MonInfo* info, void* record, uint32_t capacity) {
  // With an Input File named the source takes no sample: its pool is empty.
  if (g_sourceOptions.inputFile[0] != '\0') return kStatusEnd;
  return ReadPerfMon(info, RecordSpan(record, capacity));
}
