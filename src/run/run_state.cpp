// The main run's process-wide state.
#include "run/run_state.h"

RunState g_run;
