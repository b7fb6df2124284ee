// Concurrent use: calls from several threads of one process run one after
// another, a call from inside a call is refused, and two processes writing
// the same output file take turns.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/diag.h"
#include "base/status.h"
#include "run/parms.h"
#include "run/session.h"
#include "run/run_state.h"
#include "support/test_support.h"

extern "C" int dbprobem(const char* parms);

namespace {

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::TempDir;

// Runs the test body in a scratch directory (every call writes dxcsv.del to
// the current one) with standard output captured.
class InDir : public testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_ = cwd;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    testing::internal::GetCapturedStdout();
    InstallRunDiagnostics();
    ASSERT_EQ(chdir(old_.c_str()), 0);
  }
  TempDir dir_;
  std::string old_;
};

size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST_F(InDir, ThreadsCallingAtOnceRunOneAfterAnother) {
  ASSERT_EQ(dbprobem("-SNAPSHOT applications"), 0);
  const size_t whole = LineCount(ReadFile("dxcsv.del"));
  ASSERT_GT(whole, 2u);
  constexpr int kThreads = 4;
  constexpr int kCalls = 5;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < kCalls; ++i) {
        const char* parms = (t + i) % 2 == 0 ? "-SNAPSHOT applications" : "-SNAPSHOT bufferpools";
        if (dbprobem(parms) != 0) ++failures;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // The last call's file is whole: one run's lines, none spliced in.
  ASSERT_EQ(dbprobem("-SNAPSHOT applications"), 0);
  EXPECT_EQ(LineCount(ReadFile("dxcsv.del")), whole);
}

// A posted error whose sink calls the library again, as a Java host's
// callback might: the inner call is refused at once, the outer one goes on.
int g_innerStatus = -1;
void ReenteringSink(int /*level*/, const char* /*text*/) {
  if (g_innerStatus == -1) g_innerStatus = dbprobem("-SNAPSHOT reset");
}

TEST_F(InDir, CallFromInsideACallIsRefused) {
  g_innerStatus = -1;
  InstallDiagHooks(CurrentParms().programName, &TheSession().postErrors, ReenteringSink);
  int outer = dbprobem("-SNAPSHOT applications -CFG missing.snp");
  InstallRunDiagnostics();
  EXPECT_EQ(g_innerStatus, kRunReentered);
  EXPECT_NE(outer, 0);
  EXPECT_EQ(outer, dbprobem("-SNAPSHOT applications -CFG missing.snp"));  // nothing left locked
}

// Another process holds the output file's lock for a while: the run waits
// for it when the wait allows, else fails with the output status.
TEST(OutputFileLock, SecondProcessWaitsOrGivesUp) {
  struct Case {
    const char* what;
    int holdMs;       // how long the lock is held after the run starts
    const char* wait; // DBPROBE_OUTPUT_LOCK_WAIT_MS
    int status;
  };
  const Case cases[] = {
      {"released within the wait", 300, "5000", 0},
      {"held past the wait", 1500, "200", kRunOutputFailed},
  };
  for (const Case& c : cases) {
    TempDir dir;
    int fd = open(dir.file("dxcsv.del").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "other\n", 6), 6);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::thread release([fd, &c] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
      close(fd);
    });
    testsupport::RunResult r = RunCli({"-SNAPSHOT", "bufferpools"}, dir.path(),
                                      {std::string("DBPROBE_OUTPUT_LOCK_WAIT_MS=") + c.wait});
    release.join();
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    std::string text = ReadFile(dir.file("dxcsv.del"));
    if (c.status == 0) {
      EXPECT_EQ(text.find("other"), std::string::npos) << c.what;  // emptied once the lock was had
    } else {
      EXPECT_EQ(text, "other\n") << c.what;  // never emptied under another's lock
      std::string posted = ReadFile(dir.file("seterror.txt")) + r.out;
      EXPECT_NE(posted.find("is locked by another process"), std::string::npos) << posted;
    }
  }
}

}  // namespace
