#include "io/file_errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/diag.h"

namespace {

// The system's text for `code`, or nullptr when it has none.
const char* SystemText(int code) {
  if (code <= 0) return nullptr;
  const char* text = std::strerror(code);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) return nullptr;
  return text;
}

}  // namespace

void FileError(const char* name, const char* action, int errnum) {
  const int current = errno;  // the reports below may change errno
  if (errnum != 0) {
    // One report naming the file and the reason, so a host that shows the
    // last error alone still says which file failed.
    ReportErrorF("FileError", "Error %s file %s: %s", action ? action : "", name ? name : "",
                 std::strerror(errnum));
  } else if (SystemReasonsJoined() && current != 0) {
    ReportErrorF("FileError", "Error %s file %s: %s", action ? action : "", name ? name : "",
                 std::strerror(current));
  } else {
    ReportErrorF("FileError", "Error %s file %s", action ? action : "", name ? name : "");
    if (!SystemReasonsJoined()) std::fprintf(stderr, ": : %s\n", std::strerror(current));
  }
}

void FileNoteError(const char* name, const char* action) {
  if (!SystemReasonsJoined()) {
    FileError(name, action, 0);
    return;
  }
  ReportErrorF("FileError", "Error %s file %s", action ? action : "", name ? name : "");
}

void IoError(const char* name, const char* action) {
  const int current = errno;
  if (SystemReasonsJoined()) {
    ReportErrorF("IoError", "Error %s using %s: %s", action ? action : "", name ? name : "",
                 std::strerror(current));
    return;
  }
  ReportErrorF("IoError", "Error %s using %s", action ? action : "", name ? name : "");
  std::fprintf(stderr, " : %s\n", std::strerror(current));
}

void FileError1(const char* name, const char* action, int /*unused*/, const char* kind) {
  const int code = errno;
  char fallback[32];
  std::snprintf(fallback, sizeof fallback, "error code (%u)", static_cast<unsigned>(code));
  const char* sys = SystemText(code);
  ReportErrorF("FileError1", "(%lu) executing %s function to %s on %s",
               static_cast<unsigned long>(static_cast<unsigned>(code)), action ? action : "",
               kind ? kind : "", name ? name : "");
  if (sys == nullptr) {
    ReportErrorF("FileError1", "%s", fallback);
    return;
  }
  // The text without a trailing line feed, carriage return or form feed.
  char text[256];
  std::snprintf(text, sizeof text, "%s", sys);
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '\f')) text[--n] = '\0';
  ReportErrorF("FileError1", "%s", text);
}
