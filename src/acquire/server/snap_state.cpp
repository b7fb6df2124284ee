// The snapshot source's process-wide state.
#include "acquire/server/snap_state.h"

#include "acquire/server/snap_file.h"
#include "acquire/source_options.h"


void ResetSnapState() {
  CloseSnapInput(CurrentSourceOptions().cfgFile);
  SessionSnap() = SnapState{};
}
