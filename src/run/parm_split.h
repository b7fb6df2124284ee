// Splitting a parameter string into an argument vector.
#pragma once
#include "base/status.h"
#include "run/run_state.h"

// Copies `parms` into `work` and splits it in place at every blank into
// `vec` (slot 0 the program name). Returns 0, or kRunParmStringRejected after
// reporting the error of `routine` when the string has more than 255
// characters or more than 24 tokens; the vector is then empty.
int SplitParmString(const char* parms, char (&work)[kParmStringSize], ArgVector* vec,
                    const char* routine);
