// The snapshot source's process-wide state.
#include "acquire/server/snap_state.h"

#include "acquire/server/snap_file.h"
#include "acquire/source_options.h"


void ResetSnapState(const SnapContext& cx) {
  CloseSnapInput(cx, cx.options.cfgFile);
  cx.snap = SnapState{};
}
