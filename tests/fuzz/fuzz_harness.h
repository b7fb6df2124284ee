// Set-up shared by the libFuzzer harnesses: every harness runs in a scratch
// directory of its own (the files a run writes land there), with standard
// input at end of file and standard output discarded (the library's trace and
// notes; libFuzzer and the sanitizers report on standard error), and the
// library's diagnostics sent to /dev/null. A harness that finds its driver
// did not end stops the process with a message, which libFuzzer records as a
// crash with its input.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/diag.h"

namespace fuzzharness {

// The scratch directory, removed when the process exits normally.
inline std::string& ScratchDir() {
  static std::string dir;
  return dir;
}

// Enters a fresh scratch directory under $TMPDIR (or /tmp), removed at a normal exit; points standard
// input and output at /dev/null and the diagnostics at /dev/null. Returns the
// scratch directory's path.
inline std::string Setup(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/dbprobe-" + name + "-XXXXXX";
  if (mkdtemp(&dir[0]) == nullptr || chdir(dir.c_str()) != 0) {
    std::perror("dbprobe fuzz harness: scratch directory");
    std::abort();
  }
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    std::fflush(stdout);
    dup2(null, 1);
    close(null);
  }
  SetDiagDest("/dev/null");
  SetDebugLevel(0);
  ScratchDir() = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir(), ec);
  });
  return dir;
}

// Stops the process: the driver did not end or broke a promise.
[[noreturn]] inline void Fail(const std::string& why) {
  std::fprintf(stderr, "dbprobe fuzz harness: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzzharness
