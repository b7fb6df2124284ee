// Process-wide state of the main run.
#pragma once
#include <cstdint>

// State kept by the main run from call to call.
struct RunState {
  int16_t firstCall = 1;   // cleared at the end of the first completed run
  int16_t javaSwitch = 1;  // records go to the row builder, errors to the Java posting
};
extern RunState g_run;
