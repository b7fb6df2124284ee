// The performance counter source (kind 6).
#pragma once
#include <memory>

#include "acquire/counters/perf_mon.h"
#include "acquire/counters/perf_state.h"
#include "acquire/mon_info.h"
#include "acquire/record_source.h"
#include "acquire/source_context.h"

class CounterSource : public RecordSource {
 public:
  // The run's options, its monitor context and the counters kept between calls.
  CounterSource(const SourceOptions& options, MonInfo* info, PerfState& perf)
      : setup_{options, perf}, info_(info) {}
  // OpenPerfMon (the counters are set up by the first run of the process),
  // then the first record of the pass.
  SourceStep Open(RecordSpan room) override;
  // ReadPerfMon: the next record of the pass, the end of the pass or a
  // failure. A run that names an Input File reads no counters: it ends at once.
  SourceStep Next(RecordSpan room) override;

 private:
  PerfSetup setup_;
  MonInfo* info_;
  // The run's pass over the pool. Every run takes its own sample and walks
  // the whole pool, even when the run before ended in the middle of a pass.
  PoolWalk walk_;
};

// The source table's factory of the counter source.
std::unique_ptr<RecordSource> MakeCounterSource(const SourceContext& cx);
