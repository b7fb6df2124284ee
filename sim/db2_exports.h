// What the stand-in library exports: every DB2 client call dbprobe makes, with
// DB2's names and signatures and C linkage, and the stand-in's own control
// call. Nothing else of the simulated instance is visible outside it.
#pragma once
#include <cstddef>

#include "platform/db2/db2api.h"

#define DBPROBE_DB2SIM_EXPORT __attribute__((visibility("default")))

extern "C" {

#define DBPROBE_DB2SIM_DECLARE(name, params, args) DBPROBE_DB2SIM_EXPORT SQL_API_RC name params;
DBPROBE_DB2_CALLS(DBPROBE_DB2SIM_DECLARE)
#undef DBPROBE_DB2SIM_DECLARE

// Controls the simulated instance (tests, demos): runs one command and writes
// its answer, terminated and cut to `room`, to `answer` (may be null).
// Returns 0, or 1 with the reason in `answer`. Commands:
//   default                 the built-in instance (clears all state)
//   scenario PATH           the instance of a scenario file
//   node-scenario NODE PATH an attach to NODE makes the instance of the
//                           scenario file PATH answer, with its own state,
//                           until an attach to another node (also set by
//                           DBPROBE_DB2_NODE_SCENARIOS=NODE=PATH,...)
//   clock SECONDS           a fixed clock (0: the real one)
//   activity STEP           counters advance STEP steps per snapshot built
//   force CALL SQLCODE      CALL answers SQLCODE from now on
//   highest-mon-version N   monitor data versions above N are refused
//   add-applications N      N more applications in the first database, each
//                           with its own id and rows read
//   switches                answers the seven monitor switch states ("0101000")
//   source                  answers where the instance came from
DBPROBE_DB2SIM_EXPORT int dbprobe_db2sim_control(const char* command, char* answer, size_t room);

}  // extern "C"
