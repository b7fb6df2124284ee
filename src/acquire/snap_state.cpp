// The snapshot source's process-wide state.
#include "acquire/snap_state.h"

#include "acquire/snap_file.h"
#include "run/parms.h"

SnapState g_snap;

void ResetSnapState() {
  CloseSnapInput(g_parms.cfgFile);
  g_snap = SnapState{};
}
