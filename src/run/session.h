// What the library keeps from one call to the next, in one object: the first
// call flag and the host's kind, the diagnostics' posting switch, the snapshot
// save file's state (only the first save file of a process starts empty), the
// record statistics' hour, the caches that live as long as the process (the
// time texts' zone blocks, the heading lines already built), and what the
// sources keep: the monitor context (record counters, kept headers, the record
// buffer), the snapshot buffer with the server's versions and the snapshot
// file being read, the event buffer and file window, the configuration buffer
// and directory scan, and the counter query with its counters and pool.
// One instance serves the process (TheSession()); a test builds its own, which
// takes over for as long as it lives, so its calls start like the first call
// of a fresh process.
//
// Thread rules: the process's session is made once, at load time, before any
// call; after that only a call touches it, and the call lock lets one call
// run at a time, whatever thread it comes from. A call hands the sources
// their part (RunContext::Sources) and binds the rest to the slots of its own
// thread for its length (run_context.h).
//
// Kept elsewhere, and why:
//   - the diagnostics (base/diag.h: the debug level, the destination, the
//     routine trace) are used before, between and outside calls, on any thread;
//   - the Java bridge's cached class and field ids (jni/jni_state.h) live as
//     long as the JVM that loaded the library;
//   - the simulated DB2 instance (platform/db2) and the counter layer
//     (platform/pdh) model a server and an operating system that outlive calls;
//   - the call lock (run/call_lock.h) is what makes one call run at a time;
//   - the record catalogue's number text, a result buffer of its lookups
//     (used by calls, one at a time, and by code outside calls);
//   - the source table (acquire/dispatch), which maps source kinds to their
//     sources; what a source reads in one call is in its source object.
#pragma once
#include "base/context_slot.h"
#include "acquire/config/cfg_state.h"
#include "acquire/counters/perf_state.h"
#include "acquire/event/evt_state.h"
#include "acquire/mon_info.h"
#include "acquire/server/snap_state.h"
#include "base/diag.h"
#include "io/time_text.h"
#include "output/heading.h"
#include "output/record_stats.h"
#include "io/snap_save_file.h"
#include "run/run_state.h"

class Session {
 public:
  Session();
  // A save file still open when the session ends is closed, so no stream
  // outlives the state that knows of it.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  RunState run;             // the first call flag and what kind of host calls
  SaveFileState saveFile;   // the snapshot save file
  RecStatsState recStats;   // the hourly record statistics
  TimeTextCache timeTexts;  // the time texts' zone blocks and last second
  HeadingCache headings;    // heading lines already built
  MonInfo monInfo;          // record counters, kept headers, the record buffer
  SnapState snap;           // snapshot buffer, server versions, snapshot file
  EvtState evt;             // event buffer and file window
  CfgState cfg;             // configuration buffer and directory scan
  PerfState perf;           // counter query, counters and pool
  // The diagnostics' posting switch: a copy of the call's run option, made
  // when the main run resets it and when it forces it on, so reports between
  // calls are posted or printed as the last call left it.
  int16_t postErrors = 0;

 private:
  // Declared last: the layers reach the members above while the session
  // lives, and the previous bindings come back when it ends.
  const int16_t* previousSwitch_;  // the diagnostics' switch before this session
  Session* previousSession_;       // the session in force before this one
  ScopedBinding<SaveFileState> bindSaveFile_{saveFile};
  ScopedBinding<RecStatsState> bindRecStats_{recStats};
  ScopedBinding<TimeTextCache> bindTimeTexts_{timeTexts};
  ScopedBinding<HeadingCache> bindHeadings_{headings};
};

// The session in force: the newest one alive (a test's), else the process's.
Session& TheSession();

// What the sources keep, for the run control and tests: the sources
// themselves are handed theirs when the run makes them (SourceContext).
inline MonInfo& SessionMonInfo() { return TheSession().monInfo; }
inline SnapState& SessionSnap() { return TheSession().snap; }
inline EvtState& SessionEvt() { return TheSession().evt; }
inline CfgState& SessionCfg() { return TheSession().cfg; }
inline PerfState& SessionPerf() { return TheSession().perf; }
