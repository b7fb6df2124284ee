// Allocation failures: every request run once with each of its `new
// (std::nothrow)` allocations failing in turn, the way SQLite's malloc fault
// simulation does. Each run is a child process (a fresh copy of this one), so
// buffers kept from an earlier call do not hide an allocation. A run either
// absorbs the failure (the same lines as without it) or ends with the
// status of a failed source and the "malloc(...) failed" message; it never crashes,
// and under the sanitizer build it leaks nothing (the child exits through
// exit(), where LeakSanitizer checks).
//
// The injector below replaces the nothrow forms of operator new in this test
// binary only; the shipped library keeps the standard ones.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/status.h"
#include "support/stand_in.h"
#include "platform/pdh/pdh_sysroot.h"
#include "support/test_support.h"

extern "C" int dbprobem(const char* parms);

namespace allocfault {

// Nothrow allocations counted since arming; the one numbered `failAt`
// (1-based; 0: none) gives nullptr.
std::atomic<long> g_count{0};
std::atomic<long> g_failAt{0};
std::atomic<bool> g_armed{false};

bool FailThisOne() {
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  const long n = g_count.fetch_add(1) + 1;
  return n == g_failAt.load(std::memory_order_relaxed);
}

}  // namespace allocfault

// The plain forms do the allocating, so new and delete stay paired for the
// sanitizers.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (allocfault::FailThisOne()) return nullptr;
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (allocfault::FailThisOne()) return nullptr;
  try {
    return ::operator new[](size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

// The lines with their time stamps (yyyy-mm-dd-hh.mm.ss.uuuuuu) blanked: a
// snapshot is stamped with the time it was taken.
std::string Untimed(const std::string& lines) {
  static const char kShape[] = "dddd-dd-dd-dd.dd.dd.dddddd";
  constexpr size_t kLength = sizeof kShape - 1;
  auto stampAt = [&](size_t at) {
    for (size_t i = 0; i < kLength; ++i) {
      const char c = lines[at + i];
      if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
    }
    return true;
  };
  std::string out;
  for (size_t i = 0; i < lines.size();) {
    if (lines.size() - i >= kLength && stampAt(i)) {
      out += 'T';
      i += kLength;
    } else {
      out += lines[i++];
    }
  }
  return out;
}

// True when `out` shows a failed allocation: the library's own message, or
// the counter layer's status text.
bool SaysNoMemory(const std::string& out) {
  for (const char* text : {"Message:malloc(", "Message:HeapAlloc(", "Error. malloc("}) {
    const size_t at = out.find(text);
    if (at != std::string::npos && out.find(") failed", at) != std::string::npos) return true;
  }
  return out.find("Unable to allocate memory") != std::string::npos;
}

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;

struct ChildRun {
  int status = -1;     // dbprobem's result, or -1 when the child did not exit normally
  long allocations = 0;
  std::string lines;   // dxcsv.del
  std::string out;     // standard output and error
};

// Runs `parms` in a child process in a fresh directory under `dir`, with
// nothrow allocation number `failAt` failing (0: none).
ChildRun RunChild(const TempDir& dir, const std::string& name, const std::string& parms, long failAt,
                  const std::vector<std::string>& env) {
  const std::string sub = dir.file(name);
  RunProgram("/bin/mkdir", {"-p", sub}, dir.path());
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(sub.c_str()) != 0) _exit(126);
    const int fd = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    for (const std::string& kv : env) putenv(strdup(kv.c_str()));
    // A fixed clock: values the instance derives from the time (idle times,
    // durations) are then the same in every run, on a loaded machine too.
    StandIn("clock 1700000000");
    // Fixed file-system sizes: the free space of the real disk under the
    // counter fixture changes while other processes write.
    PdhSetFsStat([](const char*, uint64_t* total, uint64_t* avail) {
      *total = uint64_t{100} << 30;
      *avail = uint64_t{25} << 30;
      return true;
    });
    allocfault::g_failAt = failAt;
    allocfault::g_armed = true;
    const int rc = dbprobem(parms.c_str());
    allocfault::g_armed = false;
    std::FILE* count = std::fopen("allocations", "w");
    if (count != nullptr) {
      std::fprintf(count, "%ld", allocfault::g_count.load());
      std::fclose(count);
    }
    std::fflush(stdout);
    std::exit(rc);  // through exit(): the leak check runs
  }
  int st = 0;
  waitpid(pid, &st, 0);
  ChildRun r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.allocations = std::atol(ReadFile(sub + "/allocations").c_str());
  r.lines = ReadFile(sub + "/dxcsv.del");
  r.out = ReadFile(sub + "/out");
  return r;
}

TEST(AllocationFaults, EveryAllocationOfEachRequestFailsCleanly) {
  TempDir dir;
  ASSERT_EQ(RunProgram(DBPROBE_EVMON, {"-n", "3", "--kinds", "stmt", dir.file("ev")}, dir.path()).status, 0);
  const std::string perfRoot = std::string(DBPROBE_TEST_DATA) + "/perf/cpu2/s1";
  struct Case {
    const char* parms;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"-SNAPSHOT applications", {}},
      {"-HEALTH db2", {}},
      {"-CONFIGURATION dbm", {}},
      {"-ALERT dbm", {}},
      {"-PERFMON", {"DBPROBE_PDH_ROOT=" + perfRoot, "COMPUTERNAME=TESTBOX"}},
      {"-PATH ev", {}},
      {"-PATH ev", {"DBPROBE_LINE_FLUSH=1"}},
  };
  int runs = 0;
  for (const Case& c : cases) {
    std::string parms = std::string(c.parms) + " -D2";
    if (parms.rfind("-PATH ev", 0) == 0) parms.replace(6, 2, dir.file("ev"));
    const ChildRun clean = RunChild(dir, "clean", parms, 0, c.env);
    ASSERT_EQ(clean.status, 0) << c.parms << clean.out;
    ASSERT_GT(clean.allocations, 0) << c.parms;
    for (long i = 1; i <= clean.allocations; ++i) {
      const ChildRun r = RunChild(dir, "fault", parms, i, c.env);
      ++runs;
      const std::string what = std::string(c.parms) + ", allocation " + std::to_string(i) + " of " +
                               std::to_string(clean.allocations);
      if (r.status == 0) {
        EXPECT_EQ(Untimed(r.lines), Untimed(clean.lines)) << what << ": a run that absorbs the failure loses nothing\n"
                                        << r.out;
      } else {
        // A buffer the source cannot open without ends the run with 1 (no
        // first record); one needed later with the allocation status.
        EXPECT_TRUE(r.status == 1 || r.status == kStatusNoMemory) << what << ": status " << r.status
                                                                   << "\n" << r.out;
        EXPECT_TRUE(SaysNoMemory(r.out))
            << what << "\n" << r.out;
      }
    }
  }
  std::printf("%d runs with one allocation failing\n", runs);
}

}  // namespace
