// Error posting for Java: to the host's setError while calls into Java are
// on, else to the error file.
#include "jni/error_post.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "jni/java_calls.h"
#include "jni/jni_state.h"
#include "base/diag.h"
#include "io/file_access.h"

void PostErrorToJNI(const char* text) {
  TraceF(9, "PostErrorToJNI", "\"entry. Message to post: %s\"", text);
  if (g_jni.enabled == 0) {
    if (g_jni.errorFileSwitch != 0) {
      setError(text);
    } else {
      TraceF(3, "PostErrorToJNI", "Bypass PostErrorToJNI( %s)", text);
    }
  } else if (JavaCallsOn()) {
    PostJavaError(text);
  }
}

namespace {

// Says on the diagnostics that the error file could not take `text`, and
// shows the text itself so the error is not lost. Written straight to the
// diagnostics: posting this error would recurse.
void ReportErrorFileFailure(const char* what, int err, const char* text) {
  char line[kMsgBufSize];
  FormatChecked(line, sizeof line, "*** Error. File %s: %s (%d) %s", kErrorFileName, what, err,
                std::strerror(err));
  WriteDiag("%s", line);
  WriteDiag("*** Error. The error it was to hold: %s", text);
}

}  // namespace

void ForgetPostedErrors() {
  if (g_jni.enabled != 0 || g_jni.errorFileSwitch == 0) return;
  struct stat st;
  if (lstat(kErrorFileName, &st) != 0) return;
  if (S_ISREG(st.st_mode)) {
    unlink(kErrorFileName);
  } else if (S_ISLNK(st.st_mode) && st.st_uid == geteuid()) {
    // Our own link stays where we put it; what it points at is emptied.
    OpenRefusal refusal = OpenRefusal::kNone;
    if (FILE* f = FileOpenTruncated(kErrorFileName, &refusal)) std::fclose(f);
  }
}

void setError(const char* text) {
  RoutineTrace rt("setError");
  // A symbolic link of another user at the name is not followed: the text
  // would overwrite whatever it points at.
  OpenRefusal refusal = OpenRefusal::kNone;
  FILE* f = FileOpenTruncated(kErrorFileName, &refusal);
  if (f == nullptr) {
    int err = errno;
    char why[160];
    std::snprintf(why, sizeof why, "open failed (%s)", RefusalText(refusal));
    ReportErrorFileFailure(refusal != OpenRefusal::kNone ? why : "open failed", err, text);
    rt.Exit(err);
    return;
  }
  size_t len = std::strlen(text);
  int err = 0;
  if (std::fwrite(text, 1, len, f) != len) {
    err = errno != 0 ? errno : EIO;
    ReportErrorFileFailure("FileWrite() failed", err, text);
  }
  // A full disk often shows only when the buffered text is written.
  if (err == 0 && std::fflush(f) != 0) {
    err = errno != 0 ? errno : EIO;
    ReportErrorFileFailure("writing failed", err, text);
  }
  // Half a text is no error text: the file is cut back to nothing.
  if (err != 0) CutBack(f, 0);
  if (std::fclose(f) != 0 && err == 0) {
    err = errno != 0 ? errno : EIO;
    ReportErrorFileFailure("close failed", err, text);
  }
  rt.Exit(err);
}
