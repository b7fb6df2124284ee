// What the output side takes from the run options: built by the run control
// once per run, before the output file is opened.
#pragma once
#include "base/context_slot.h"

// Settings of the line printer, the heading lines and the output file.
struct OutputOptions {
  bool del = false;                  // DEL mode (else plain)
  bool csv = false;                  // with DEL: time stamps without CharDel
  char charDel = '"';                // encloses texts in DEL mode
  bool headingOnTypeChange = false;  // a heading at every change of record type
  bool noHeadings = false;           // no heading for the first record of a type
  bool sqlOnly = false;              // statement texts only
  char outputFile[256] = {};         // empty: standard output
};

// The options of the call in progress (a standby instance outside a call, see
// base/context_slot.h).
inline OutputOptions& CurrentOutputOptions() { return ContextSlot<OutputOptions>::Get(); }

// How long a run waits for another process's lock on the output file (and a
// host on its other outputs, such as a history database): 60 s, or
// DBPROBE_OUTPUT_LOCK_WAIT_MS when set (0 to 3,600,000).
constexpr int kOutputLockWaitMs = 60 * 1000;
int OutputLockWaitMs();
