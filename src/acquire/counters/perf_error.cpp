// pdhError: reports a failed counter call by the severity its status carries.
#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"

// The top two bits of the status choose the severity. 3 is an error that returns the platform
// status, 2 is a warning that returns the source status, and 0 or 1 is only a note returning 0.
int pdhError(const char* function, PDH_STATUS status, const char* detail) {
  const char* text = PdhStatusText(status);
  // A null detail is printed as empty text.
  const char* what = detail != nullptr ? detail : "";
  switch (status >> 30) {
    case 3:
      ReportErrorF("pdhError", "(0x%08x) in %s(%s): %s", status, function, what, text);
      return kStatusPlatform;
    case 2:
      ReportWarningF("pdhError", "(0x%08x) in %s(%s): %s", status, function, what, text);
      return kStatusSourceError;
    default:
      ReportNoteF("pdhError", "(0x%08x) in %s(%s): %s", status, function, what, text);
      return 0;
  }
}
