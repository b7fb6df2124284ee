// Set-up shared by the libFuzzer harnesses: every input runs in a scratch
// directory of the process (the files a run writes land there; libFuzzer's
// own paths stay relative to the directory it was started in), with standard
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

// Makes a fresh scratch directory under $TMPDIR (or /tmp), removed at a
// normal exit; points standard input and output and the diagnostics at
// /dev/null. Returns the scratch directory's path.
inline std::string Setup(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/dbprobe-" + name + "-XXXXXX";
  if (mkdtemp(&dir[0]) == nullptr) {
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

// While it lives, the current directory is the scratch directory.
class InScratch {
 public:
  InScratch() : back_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (back_ < 0 || chdir(ScratchDir().c_str()) != 0) {
      std::perror("dbprobe fuzz harness: scratch directory");
      std::abort();
    }
  }
  ~InScratch() {
    if (fchdir(back_) != 0) std::abort();
    close(back_);
  }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  int back_;
};

// Stops the process: the driver did not end or broke a promise.
[[noreturn]] inline void Fail(const std::string& why) {
  std::fprintf(stderr, "dbprobe fuzz harness: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzzharness
