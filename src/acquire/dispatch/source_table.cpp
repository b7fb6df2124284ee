// The source of each source kind. A kind whose factory is nullptr has no
// source in this build: Open ends such a run with an error naming the kind.
// A source adds its factory to its kind's entry here.
#include "acquire/dispatch/source_dispatch.h"
#include "acquire/config/cfg_source.h"
#include "acquire/event/evt_source.h"
#include "acquire/counters/perf_source.h"
#include "acquire/snapshot/snap_source.h"

SourceTable g_sourceTable = {{
    {"event pipe", MakeEventSource},              // SRC_EVENT_PIPE
    {"event files", MakeEventSource},             // SRC_EVENT_FILES
    {"snapshot", MakeSnapshotSource},             // SRC_SNAPSHOT
    {"health snapshot", MakeSnapshotSource},      // SRC_HEALTH
    {"alert configuration", MakeConfigSource},    // SRC_ALERT_CFG
    {"configuration", MakeConfigSource},          // SRC_CONFIG
    {"performance counters", MakeCounterSource},  // SRC_PERF
}};
