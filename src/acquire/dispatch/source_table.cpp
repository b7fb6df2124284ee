// The reader of each source kind. A kind whose functions are nullptr has no
// reader in this build: OpenMon ends such a run with an error naming the kind.
// A reader module adds its functions to its kind's entry here.
#include "acquire/dispatch/source_dispatch.h"
#include "acquire/config/cfg_source.h"
#include "acquire/event/evt_source.h"
#include "acquire/counters/perf_source.h"
#include "acquire/snapshot/snap_source.h"

SourceTable g_sourceTable = {{
    {"event pipe", OpenEvtSource, ReadEvtSource},   // SRC_EVENT_PIPE
    {"event files", OpenEvtSource, ReadEvtSource},  // SRC_EVENT_FILES
    {"snapshot", OpenSnapSource, ReadSnapSource},  // SRC_SNAPSHOT
    {"health snapshot", OpenSnapSource, ReadSnapSource},  // SRC_HEALTH
    {"alert configuration", OpenCfgSource, ReadCfgSource},  // SRC_ALERT_CFG
    {"configuration", OpenCfgSource, ReadCfgSource},        // SRC_CONFIG
    {"performance counters", OpenPerfSource, ReadPerfSource},  // SRC_PERF
}};
