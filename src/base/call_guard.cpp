/*
 * Reports an exception that escaped a guarded call as an error of the given routine, through the
 * diagnostics.
 */
#include "base/call_guard.h"

#include "base/diag.h"

void ReportEscapedException(const char* routine, const EscapedException& escaped) {
  // A failed allocation already carries its full "malloc() failed" text, so it is reported
  // unchanged.
  if (escaped.status == RunStatus::kNoMemory) {
    ReportError(escaped.text, routine);
  } else {
    ReportErrorF(routine, "internal error: %s", escaped.text);
  }
}
