// Monitor switches.
#include "acquire/snapshot/snap_switches.h"

#include <cstring>

#include "acquire/server/snap_check.h"
#include "base/diag.h"
#include "base/status.h"
#include "platform/db2/db2_calls.h"

namespace {
// The order must match the groups DB2 takes, because index i names groups[i].
constexpr const char* kSwitchNames[kMonSwitchGroups] = {
    "UOW Switch", "STATEMENT Switch", "TABLE Switch", "BUFFERPOOL Switch",
    "LOCK Switch", "SORT Switch", "TIMESTAMP Switch",
};
// Input states set per group before the call. DB2 fills in output_state.
constexpr uint32_t kSwitchOn = 1;         // input state: turn the switch on
constexpr uint32_t kSwitchUnchanged = 2;  // input state: leave it as it is
}  // namespace

const char* MonSwitchName(int index) {
  // An index outside 0 to 6 gives an empty name.
  return index >= 0 && index < kMonSwitchGroups ? kSwitchNames[index] : "";
}

int DBSetMonSwitches(sqlm_recording_group* groups) {
  RoutineTrace rt("DBSetMonSwitches");
  sqlca ca{};
  // DB2 reads each group's input_state and writes back its output_state, which the trace below
  // prints.
  sqlmon(2, nullptr, groups, &ca);
  if (check_error("Update Monitor Switches", ca) != 0) return rt.Exit(kStatusSourceError);
  TraceF(7, "DBSetMonSwitches", "Return from Monitor Switch settings:");
  // The trace numbers groups from 1, the same numbering as the request codes.
  for (int i = 0; i < kMonSwitchGroups; ++i) {
    TraceF(7, "DBSetMonSwitches", "%d - %-20s : %s", i + 1, kSwitchNames[i],
           groups[i].output_state != 0 ? "ON" : "OFF");
  }
  return rt.Exit(0);
}

int DBSetAllMonSwitch() {
  RoutineTrace rt("DBSetAllMonSwitch");
  sqlm_recording_group groups[kMonSwitchGroups];
  std::memset(groups, 0, sizeof groups);
  for (auto& g : groups) g.input_state = kSwitchOn;
  return rt.Exit(DBSetMonSwitches(groups));
}

int DBSetRequestedMonSwitches(int code) {
  // Code 8 turns on all seven switches. Codes 1 to 7 turn on one.
  constexpr int kAll = 8;
  return code == kAll ? DBSetAllMonSwitch() : DBSetOneMonSwitch(code);
}

int DBSetOneMonSwitch(int code) {
  RoutineTrace rt("DBSetOneMonSwitch");
  sqlm_recording_group groups[kMonSwitchGroups];
  std::memset(groups, 0, sizeof groups);
  // Every group starts as "unchanged", so only the requested switch is touched.
  for (auto& g : groups) g.input_state = kSwitchUnchanged;
  // Code 5, for example, turns on groups[4], the LOCK Switch. A code outside 1 to 7 still calls
  // DB2, with all seven groups left unchanged.
  if (code >= 1 && code <= kMonSwitchGroups) groups[code - 1].input_state = kSwitchOn;
  return rt.Exit(DBSetMonSwitches(groups));
}
