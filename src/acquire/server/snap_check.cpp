// DB2 result check with DB2's own message texts.
#include "acquire/server/snap_check.h"

#include <cstdio>
#include <cstring>

#include "platform/db2/db2_calls.h"
#include "base/diag.h"
#include "base/status.h"

// Appends `text` to `msg` (capacity `cap`, used `len`), cutting it to fit.
static void AppendBounded(char* msg, size_t cap, size_t& len, const char* text) {
  size_t n = std::strlen(text);
  if (len + n >= cap) n = cap - 1 - len;
  std::memcpy(msg + len, text, n);
  len += n;
  msg[len] = '\0';
}

int check_error(const char* source, const sqlca& ca) {
  if (ca.sqlcode == 0 || ca.sqlcode == 100) return 0;
  char msg[512];
  int n = std::snprintf(msg, sizeof msg, "Source: %s\nMessage:", source);
  size_t len = n < 0 ? 0 : (static_cast<size_t>(n) >= sizeof msg ? sizeof msg - 1 : n);
  msg[len] = '\0';

  char text[1024];
  sqlca copy = ca;  // the message routines take a non-const area
  int textLen = sqlaintp_api(text, sizeof text, 80, "db2sql.mo", &copy);
  if (textLen > 0) {
    text[textLen < static_cast<int>(sizeof text) ? textLen : sizeof text - 1] = '\0';
    AppendBounded(msg, sizeof msg, len, text);
  }
  char state[6];
  std::memcpy(state, ca.sqlstate, 5);
  state[5] = '\0';
  // DB2 answers the text's length (0 or more) on success, a negative code otherwise.
  int stateLen = sqlogstt(text, sizeof text, 80, state);
  if (stateLen >= 0) {
    text[stateLen < static_cast<int>(sizeof text) ? stateLen : sizeof text - 1] = '\0';
    AppendBounded(msg, sizeof msg, len, text);
  }
  ReportError(msg, "check_error");
  return kStatusSourceError;
}
