// The counter layer's process-wide state.
#include "platform/pdh/pdh_state.h"

PdhLayerState g_pdh;
