// The request check: maps the request texts of the run options to request
// codes and chooses the source kind of the run.
#pragma once
#include <cstdint>

#include "base/status.h"

struct Parms;
struct MonInfo;

// Checks the request of `parms`, stores its codes and the source kind in the
// run options and the monitor context; 0, kRunNoRequest or one of the
// kRunBad... statuses (base/status.h).
int16_t ValidateRequest(Parms* parms, MonInfo* info);
