// Error posting for Java. Calls into Java are never enabled in this system,
// so every error is written to the error file.
#include "jni/error_post.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "jni/jni_state.h"
#include "base/diag.h"

void PostErrorToJNI(const char* text) {
  TraceF(9, "PostErrorToJNI", "\"entry. Message to post: %s\"", text);
  if (g_jni.enabled == 0) {
    if (g_jni.errorFileSwitch != 0) {
      setError(text);
    } else {
      TraceF(3, "PostErrorToJNI", "Bypass PostErrorToJNI( %s)", text);
    }
  }
}

void setError(const char* text) {
  RoutineTrace rt("setError");
  FILE* f = std::fopen(kErrorFileName, "w");
  if (f == nullptr) {
    int err = errno;
    // Reported straight to the diagnostics: posting this error would recurse.
    char line[kMsgBufSize];
    FormatChecked(line, sizeof line, "*** Error. File %s: open failed (%d) %s", kErrorFileName,
                  err, std::strerror(err));
    WriteDiag("%s", line);
    rt.Exit(err);
    return;
  }
  size_t len = std::strlen(text);
  if (std::fwrite(text, 1, len, f) != len) {
    int err = errno;
    char line[kMsgBufSize];
    FormatChecked(line, sizeof line, "*** Error. File %s: FileWrite() failed (%d) %s",
                  kErrorFileName, err, std::strerror(err));
    WriteDiag("%s", line);
  }
  std::fclose(f);
  rt.Exit(0);
}
