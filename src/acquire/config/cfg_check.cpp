// DB2 result check of the configuration source: errors and warnings with
// DB2's own message texts.
#include "acquire/config/cfg_check.h"

#include <cstring>

#include "base/diag.h"
#include "base/status.h"
#include "platform/db2/db2_calls.h"

namespace {

// Room of DB2's message text.
constexpr short kTextRoom = 1024;
// Characters of it one report carries: with the trace line PostError writes
// around it, the text stays inside a message buffer.
constexpr int kReportChars = static_cast<int>(kMsgBufSize) - 112;

// Terminates a message routine's answer of `length` characters in `text`
// (kTextRoom bytes), cut to what one report carries; false when the routine
// gave no text.
bool Terminate(char* text, int length) {
  if (length <= 0) return false;
  text[length < kReportChars ? length : kReportChars] = '\0';
  return true;
}

}  // namespace

int CfgCheckError(const char* source, const sqlca& ca) {
  if (ca.sqlcode == 0 || ca.sqlcode == 100) return 0;
  const bool warning = ca.sqlcode > 0;
  auto report = warning ? ReportWarning : ReportError;
  if (warning) {
    ReportWarningF("check_error", "%s. SQLCode: %ld", source, static_cast<long>(ca.sqlcode));
  } else {
    ReportErrorF("check_error", "%s. SQLCode: %ld", source, static_cast<long>(ca.sqlcode));
  }
  char text[kTextRoom];
  sqlca copy = ca;  // the message routines take a non-const area
  if (Terminate(text, sqlaintp_api(text, kTextRoom, 80, "db2sql.mo", &copy))) {
    report(text, "check_error");
  }
  char state[6];
  std::memcpy(state, ca.sqlstate, 5);
  state[5] = '\0';
  // DB2 answers the SQLSTATE text's length on success, a negative code otherwise.
  int stateLength = sqlogstt(text, kTextRoom, 80, state);
  if (stateLength >= 0) {
    if (!Terminate(text, stateLength)) text[0] = '\0';
    report(text, "check_error");
  }
  if (warning) ReportWarning("Continuing with warnings", "check_error");
  return kStatusSourceError;
}
