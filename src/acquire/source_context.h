// What a source is given when the run makes it: the run's source options, the
// monitor context, the run's stream walker and the parts of the session each
// source keeps between calls. The run control fills it from its call and its
// session; each source's factory takes from it what that source uses and
// holds it as members, so no source reaches state it was not handed.
#pragma once

struct SourceOptions;
struct MonInfo;
struct StreamCursor;
struct SnapState;
struct EvtState;
struct CfgState;
struct PerfState;

struct SourceContext {
  SourceOptions* options = nullptr;  // the run's source options
  MonInfo* info = nullptr;           // the monitor context (kept between calls)
  StreamCursor* stream = nullptr;    // the run's stream walker
  SnapState* snap = nullptr;         // kept by the snapshot and configuration sources
  EvtState* evt = nullptr;           // kept by the event source
  CfgState* cfg = nullptr;           // kept by the configuration source
  PerfState* perf = nullptr;         // kept by the counter source
};
