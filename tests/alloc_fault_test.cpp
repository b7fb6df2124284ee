// Allocation failures: every request run once with each of its `new
// (std::nothrow)` allocations failing in turn, the way SQLite's malloc fault
// simulation does; then a small run of each request, and of the JSON-lines
// and metrics sinks fed in-process through RunRequestToSink, with throwing
// `new` failing (std::bad_alloc) at evenly spread points. Each run is a child process (a fresh copy of this one), so
// buffers kept from an earlier call do not hide an allocation. A run either
// absorbs the failure (the same lines as without it) or ends with the
// status of a failed source and the "malloc(...) failed" message; it never crashes,
// and under the sanitizer build it leaks nothing (the child exits through
// exit(), where LeakSanitizer checks).
//
// The injector below replaces operator new and delete in this test binary
// only (allocating with malloc, so they stay paired); the shipped library
// keeps the standard ones. The library calls no malloc of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/call_guard.h"
#include "base/status.h"
#include "output/expo_encoder.h"
#include "output/jsonl_sink.h"
#include "output/metrics_sink.h"
#include "run/mainline.h"
#include "support/stand_in.h"
#include "platform/pdh/pdh_sysroot.h"
#include "support/test_support.h"

extern "C" int dbprobem(const char* parms);

namespace allocfault {

// Allocations of the form under test counted since arming; the one numbered
// `failAt` (1-based; 0: none) fails: nullptr from the nothrow forms,
// std::bad_alloc from the throwing ones.
std::atomic<long> g_count{0};
std::atomic<long> g_failAt{0};
std::atomic<bool> g_armed{false};
std::atomic<bool> g_throwing{false};  // which form is counted and failed

bool FailThisOne(bool throwingForm) {
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  if (throwingForm != g_throwing.load(std::memory_order_relaxed)) return false;
  const long n = g_count.fetch_add(1) + 1;
  return n == g_failAt.load(std::memory_order_relaxed);
}

void* Allocate(std::size_t size, bool throwingForm) {
  if (FailThisOne(throwingForm)) return nullptr;
  return std::malloc(size != 0 ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
  void* p = Allocate(size, true);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace allocfault

void* operator new(std::size_t size) { return allocfault::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocfault::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocfault::Allocate(size, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocfault::Allocate(size, false);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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
  for (const char* text : {"Message:malloc(", "Message:HeapAlloc(", "Error. malloc(", "dbprobe: malloc("}) {
    const size_t at = out.find(text);
    if (at != std::string::npos && out.find(") failed", at) != std::string::npos) return true;
  }
  return out.find("Unable to allocate memory") != std::string::npos;
}

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;

struct ChildRun {
  int status = -1;     // the call's result, or -1 when the child did not exit normally
  long allocations = 0;
  std::string lines;   // what the run wrote (dxcsv.del, or the sink's output)
  std::string out;     // standard output and error
};

// How a child makes its call.
enum class Driver {
  kDbprobem,  // dbprobem(parms): the lines of dxcsv.del
  kJsonl,     // RunRequestToSink with the JSON-lines sink: its lines
  kMetrics,   // RunRequestToSink with the metrics sink, then its exposition text
};

// Splits `parms` at blanks into an argument vector after the program name.
std::vector<std::string> Words(const std::string& parms) {
  std::vector<std::string> words{"dbprobe"};
  size_t at = 0;
  while (at < parms.size()) {
    const size_t end = parms.find(' ', at);
    const size_t stop = end == std::string::npos ? parms.size() : end;
    if (stop > at) words.push_back(parms.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}

// The call of `driver` in the child; what it wrote is left in "lines".
int CallInChild(Driver driver, const std::string& parms) {
  if (driver == Driver::kDbprobem) {
    allocfault::g_armed = true;
    const int rc = dbprobem(parms.c_str());
    std::rename("dxcsv.del", "lines");
    return rc;
  }
  std::vector<std::string> words = Words(parms);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(&w[0]);
  args.push_back(nullptr);
  const int count = static_cast<int>(words.size());
  std::FILE* out = std::fopen("lines", "w");
  if (out == nullptr) return 126;
  int rc = 0;
  allocfault::g_armed = true;  // the harness's own allocations above are not failed
  if (driver == Driver::kJsonl) {
    // A host's own code fails like the library: its sink is made inside the boundary too.
    rc = CatchAll(
        [&] {
          JsonLinesSink sink(out);
          return RunRequestToSink(count, args.data(), &sink);
        },
        [](const EscapedException& e) { std::fprintf(stderr, "dbprobe: %s\n", e.text); });
  } else {
    rc = CatchAll(
        [&] {
          MetricsSink sink(100);
          sink.BeginRequest("");
          int status = RunRequestToSink(count, args.data(), &sink);
          if (status == 0) {
            const std::string text = Encode(sink.Finish(), ExpoFormat::kPrometheus);
            std::fwrite(text.data(), 1, text.size(), out);
          }
          return status;
        },
        [](const EscapedException& e) { std::fprintf(stderr, "dbprobe: %s\n", e.text); });
  }
  std::fclose(out);
  return rc;
}

// Runs `parms` in a child process in a fresh directory under `dir`, with
// allocation number `failAt` of the form `throwing` says failing (0: none).
ChildRun RunChild(const TempDir& dir, const std::string& name, const std::string& parms, long failAt,
                  const std::vector<std::string>& env, Driver driver = Driver::kDbprobem,
                  bool throwing = false) {
  // Every run in a directory of its own.
  static int runNumber = 0;
  const std::string sub = dir.file(name + std::to_string(++runNumber));
  if (::mkdir(sub.c_str(), 0700) != 0) return ChildRun();
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(sub.c_str()) != 0) _exit(124);
    const int fd = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(125);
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
    allocfault::g_throwing = throwing;
    const int rc = CallInChild(driver, parms);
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
  r.lines = ReadFile(sub + "/lines");
  r.out = ReadFile(sub + "/out");
  return r;
}

// A run with one allocation failing: the same lines as the clean run, or a
// failure status with the no-memory message; never a crash.
void CheckFaultRun(const ChildRun& clean, const ChildRun& r, const std::string& what) {
  if (r.status == 0) {
    EXPECT_EQ(Untimed(r.lines), Untimed(clean.lines))
        << what << ": a run that absorbs the failure loses nothing\n" << r.out;
  } else {
    // A buffer the source cannot open without ends the run with 1 (no first
    // record); a failure the run cannot absorb with the no-memory status.
    EXPECT_TRUE(r.status == kRunFailed || r.status == kRunNoMemory)
        << what << ": status " << r.status << "\n" << r.out;
    EXPECT_TRUE(SaysNoMemory(r.out)) << what << "\n" << r.out;
  }
}

std::string PathOf(const TempDir& dir, const char* parms) {
  std::string p = parms;
  if (p.rfind("-PATH ev", 0) == 0) p.replace(6, 2, dir.file("ev"));
  return p;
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
    const std::string parms = PathOf(dir, c.parms) + " -D2";
    const ChildRun clean = RunChild(dir, "clean", parms, 0, c.env);
    ASSERT_EQ(clean.status, 0) << c.parms << clean.out;
    ASSERT_GT(clean.allocations, 0) << c.parms;
    for (long i = 1; i <= clean.allocations; ++i) {
      const ChildRun r = RunChild(dir, "fault", parms, i, c.env);
      ++runs;
      CheckFaultRun(clean, r, std::string(c.parms) + ", allocation " + std::to_string(i) + " of " +
                                  std::to_string(clean.allocations));
    }
  }
  std::printf("%d runs with one allocation failing\n", runs);
}

// Throwing allocations are many more (every string and table of a run): each
// case fails at most kPoints of them, spread evenly from the first to the
// last, so the run time stays bounded.
TEST(AllocationFaults, ThrowingAllocationsEndTheCallCleanly) {
  constexpr long kPoints = 12;
  TempDir dir;
  ASSERT_EQ(RunProgram(DBPROBE_EVMON, {"-n", "3", "--kinds", "stmt", dir.file("ev")}, dir.path()).status, 0);
  struct Case {
    const char* name;
    Driver driver;
    const char* parms;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {"snapshot", Driver::kDbprobem, "-SNAPSHOT applications", {}},
      {"health", Driver::kDbprobem, "-HEALTH db2", {}},
      {"configuration", Driver::kDbprobem, "-CONFIGURATION dbm", {}},
      {"alert settings", Driver::kDbprobem, "-ALERT dbm", {}},
      {"counters", Driver::kDbprobem, "-PERFMON",
       {"DBPROBE_PDH_ROOT=" + std::string(DBPROBE_TEST_DATA) + "/perf/cpu2/s1", "COMPUTERNAME=TESTBOX"}},
      {"event files", Driver::kDbprobem, "-PATH ev", {}},
      {"JSON lines of a snapshot", Driver::kJsonl, "-SNAPSHOT applications", {}},
      {"JSON lines of event files", Driver::kJsonl, "-PATH ev", {}},
      {"metrics of a snapshot", Driver::kMetrics, "-SNAPSHOT applications", {}},
  };
  int runs = 0;
  for (const Case& c : cases) {
    const std::string parms = PathOf(dir, c.parms) + " -D2";
    const ChildRun clean = RunChild(dir, "clean", parms, 0, c.env, c.driver, true);
    ASSERT_EQ(clean.status, 0) << c.name << clean.out;
    ASSERT_GT(clean.allocations, 0) << c.name;
    ASSERT_FALSE(clean.lines.empty()) << c.name;
    const long points = clean.allocations < kPoints ? clean.allocations : kPoints;
    for (long k = 0; k < points; ++k) {
      // The first and the last allocation always among them.
      const long i = points == 1 ? 1 : 1 + k * (clean.allocations - 1) / (points - 1);
      const ChildRun r = RunChild(dir, "fault", parms, i, c.env, c.driver, true);
      ++runs;
      CheckFaultRun(clean, r, std::string(c.name) + ", throwing allocation " + std::to_string(i) +
                                  " of " + std::to_string(clean.allocations));
    }
  }
  std::printf("%d runs with one throwing allocation failing\n", runs);
}

// The Java rows in a real JVM: the injector (tests/jvm/fault) is preloaded
// into the JVM and armed by the host (tests/jvm/AllocFaultHost.java) around
// its one call through the JNI entry, on the calling thread only. Each form
// of allocation fails at kPoints points spread from the first to the last:
// the call gives the same rows and lines as without the failure, or a
// non-zero status with the no-memory message; the JVM never crashes and the
// call leaves no Java exception pending.
TEST(AllocationFaults, JavaRowsInAJvmEndCleanly) {
  // The JVM of the sanitizer build must load the sanitizer runtime first,
  // before any replacement of operator new.
  if (std::string(DBPROBE_JVM_PRELOAD).size() > 0) GTEST_SKIP() << "sanitizer build";
  constexpr long kPoints = 5;
  TempDir dir;
  // A fixed clock: values derived from the time are the same in every run.
  testsupport::WriteFile(dir.file("apps.scenario"),
                         "clock 1700000000\n" +
                             ReadFile(std::string(DBPROBE_TEST_DATA) + "/exporter_apps.scenario"));
  const std::string parms = "-SNAPSHOT applications -D2";
  int runNumber = 0;
  auto run = [&](long failAt, const char* form) {
    const std::string sub = dir.file("jvm" + std::to_string(++runNumber));
    EXPECT_EQ(::mkdir(sub.c_str(), 0700), 0);
    const testsupport::RunResult r = RunProgram(
        DBPROBE_JAVA,
        {"-Xshare:off", "-Xcheck:jni", std::string("-Djava.library.path=") + DBPROBE_LIB_DIR, "-cp",
         DBPROBE_JVM_CLASSES, "AllocFaultHost", DBPROBE_ALLOC_FAULT_JVM, std::to_string(failAt), form,
         parms},
        sub,
        {"LD_PRELOAD=" DBPROBE_ALLOC_FAULT_JVM, "DBPROBE_JNI_ROWS=1",
         "DBPROBE_DB2_SCENARIO=" + dir.file("apps.scenario"), "TZ=UTC"});
    ChildRun c;
    c.status = -1;
    const size_t rcAt = r.out.rfind("[rc=");
    if (r.status == 0 && rcAt != std::string::npos) c.status = std::atoi(r.out.c_str() + rcAt + 4);
    const size_t countAt = r.out.rfind("ALLOCATIONS ");
    if (countAt != std::string::npos) c.allocations = std::atol(r.out.c_str() + countAt + 12);
    // The rows and lines: everything before the count, less what the host
    // printed while the call ran (posted errors, the trace).
    std::string lines;
    const std::string body = r.out.substr(0, countAt == std::string::npos ? 0 : countAt);
    for (size_t at = 0; at < body.size();) {
      size_t end = body.find('\n', at);
      if (end == std::string::npos) end = body.size();
      const std::string line = body.substr(at, end - at);
      if (line.rfind("ROW ", 0) == 0 || line.rfind("DEL ", 0) == 0) lines += line + "\n";
      at = end + 1;
    }
    c.lines = lines;
    c.out = r.out + r.err;
    return c;
  };
  int runs = 0;
  for (const char* form : {"nothrow", "throwing"}) {
    const ChildRun clean = run(0, form);
    ASSERT_EQ(clean.status, 0) << form << "\n" << clean.out;
    ASSERT_GT(clean.allocations, 0) << form << "\n" << clean.out;
    ASSERT_NE(clean.lines.find("ROW "), std::string::npos) << clean.out;
    const long points = clean.allocations < kPoints ? clean.allocations : kPoints;
    for (long k = 0; k < points; ++k) {
      const long i = points == 1 ? 1 : 1 + k * (clean.allocations - 1) / (points - 1);
      const ChildRun r = run(i, form);
      ++runs;
      const std::string what = std::string(form) + " allocation " + std::to_string(i) + " of " +
                               std::to_string(clean.allocations) + " in a JVM";
      EXPECT_NE(r.status, -1) << what << ": the JVM did not end normally\n" << r.out;
      EXPECT_EQ(r.out.find("EXCEPTION "), std::string::npos) << what << "\n" << r.out;
      if (r.status != -1) CheckFaultRun(clean, r, what);
    }
  }
  std::printf("%d JVM runs with one allocation failing\n", runs);
}

}  // namespace
