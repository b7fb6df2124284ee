// Diagnostics: destinations, reporters before and after parsing, PostError and
// its recursion guard, message overflow, TerminalError and the routine trace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/diag.h"
#include "run/parms.h"
#include "run/run_state.h"
#include "run/session.h"
#include "support/test_context.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Puts the diagnostics back into their state at process start after each test;
// every test has a fresh session (reports print directly, rows go to Java).
class DiagTest : public testing::Test {
 protected:
  // Restore runs both before and after each test, so a failed test cannot pass a raised debug
  // level, a set recursion guard or a redirected destination on to the next one.
  void SetUp() override { Restore(); }
  void TearDown() override {
    Restore();
    // Only EnterDir sets oldCwd_, so tests that stay in place skip the chdir back.
    if (!oldCwd_.empty()) {
      EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    }
  }
  static void Restore() {
    SetDebugLevel(0);
    g_diag.postErrorGuard = 0;
    SetDiagDest("stdout");
  }
  // Runs the test body in `dir` (for "seterror.txt").
  void EnterDir(const std::string& dir) {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldCwd_ = buf;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  testsupport::TestContext context_;
  std::string oldCwd_;
};

// Captures what `fn` writes to standard output.
template <typename Fn>
std::string Stdout(Fn fn) {
  // The capture starts just before fn runs and GetCapturedStdout ends it, so the text holds only
  // what fn printed.
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

TEST_F(DiagTest, ReportersBeforeAndAfterParsing) {
  struct Case {
    int postErrors;
    int debug;
    void (*report)(const char*, const char*);
    const char* expected;
  };
  // With postErrors 0 each reporter prints its own prefix. With 1, the text goes through
  // PostError: up to debug 1 it shows as "PostError(not): ", and at debug 2 a level-2 trace line
  // takes its place.
  const Case cases[] = {
      {0, 0, ReportNote, "hello\n"},
      {0, 0, ReportWarning, "** Warning. hello\n"},
      {0, 0, ReportError, "*** Error. hello\n"},
      {0, 0, ReportUnexpected, "*** Unexpected Error in dbprobe.rtn. hello\n"},
      {1, 0, ReportNote, "PostError(not): hello\n"},
      {1, 0, ReportWarning, "PostError(not): hello\n"},
      {1, 1, ReportWarning, "PostError(not): hello\n"},
      {1, 2, ReportWarning, "(2)dbprobe.PostError \"Message:hello\"\n"},
      {1, 2, ReportNote, "(2)dbprobe.PostError \"Message:hello\"\n"},
  };
  for (const Case& c : cases) {
    TheSession().postErrors = static_cast<int16_t>(c.postErrors);
    SetDebugLevel(c.debug);
    EXPECT_EQ(Stdout([&] { c.report("hello", "rtn"); }), c.expected) << c.expected;
  }
}

TEST_F(DiagTest, ErrorsAfterParsingGoToTheErrorFile) {
  TempDir dir;
  EnterDir(dir.path());
  TheSession().postErrors = 1;
  // Nothing reaches standard output once postErrors is set; the error goes to seterror.txt in the
  // temporary directory EnterDir moved into.
  EXPECT_EQ(Stdout([] { ReportError("first", "rtn"); }), "");
  EXPECT_EQ(ReadFile("seterror.txt"), "first");
  std::string longText(300, 'e');
  EXPECT_EQ(Stdout([&] { ReportUnexpected(longText.c_str(), "rtn"); }), "");
  EXPECT_EQ(ReadFile("seterror.txt"), longText);  // whole, no newline, replaced
  // Notes and warnings never reach the file.
  Stdout([] { ReportWarning("warn", "rtn"); });
  EXPECT_EQ(ReadFile("seterror.txt"), longText);
  // Without the Java switch the error is only acknowledged on standard output.
  TheSession().run.javaSwitch = 0;
  EXPECT_EQ(Stdout([] { ReportError("x", "rtn"); }), "PostError() msg aleady printed\n");
  // The file still holds the 300-character text, so this error was not written to it.
  EXPECT_EQ(ReadFile("seterror.txt"), longText);
}

TEST_F(DiagTest, PostErrorDoesNotRecurse) {
  // A guard of 1 makes PostError act as if it were already running: it prints the recursion
  // message with the text, without a newline.
  g_diag.postErrorGuard = 1;
  EXPECT_EQ(Stdout([] { PostError(2, "inner"); }),
            "Recursive entry into PostError Error routineMessage: inner");
}

TEST_F(DiagTest, OverlongMessagesAreReportedAndCut) {
  std::string big(600, 'm');
  std::string out = Stdout([&] { ReportNoteF("rtn", "%s", big.c_str()); });
  // 600 characters exceed the 512 maximum, so a report comes first and then 511 characters of the
  // text.
  EXPECT_EQ(out,
            "*** Unexpected Error in dbprobe.dxprint_msg. message string size (600) overflowed "
            "maximum (512)\n" +
                std::string(511, 'm') + "\n");
  SetDebugLevel(1);
  out = Stdout([&] { TraceF(1, "rtn", "%s", big.c_str()); });
  // The text overflows its buffer, then the whole line overflows its own.
  EXPECT_NE(out.find("message string size (600) overflowed maximum (512)\n"), std::string::npos);
  // The trace line is the 15-character prefix "(1)dbprobe.rtn " plus the 511 kept characters: 15 +
  // 511 = 526, which again exceeds 512.
  EXPECT_NE(out.find("message string size (526) overflowed maximum (512)\n"), std::string::npos);
  EXPECT_NE(out.find("(1)dbprobe.rtn mmm"), std::string::npos);
}

TEST_F(DiagTest, TraceLinesByLevel) {
  struct Case {
    int debug;
    int level;
    bool printed;
  };
  // A line prints only when its level is at most the debug level: 1/1 and 9/9 print, while 1/2 and
  // 8/9 do not.
  const Case cases[] = {{0, 1, false}, {1, 1, true}, {1, 2, false}, {9, 9, true}, {8, 9, false}};
  for (const Case& c : cases) {
    SetDebugLevel(c.debug);
    std::string out = Stdout([&] { TraceF(c.level, "mainline", "Phase: %s", "x"); });
    std::string line = "(" + std::to_string(c.level) + ")dbprobe.mainline Phase: x\n";
    EXPECT_EQ(out, c.printed ? line : "") << c.debug << "/" << c.level;
  }
}

TEST_F(DiagTest, TerminalErrorReturnsItsCode) {
  std::string out;
  int rc = 0;
  // The text names the status the call returns for the reader's status: 1
  // for a failed source, 17 when memory ran out (a reader's 12 is never the
  // call's 12).
  const struct {
    int code;
    const char* text;
  } rows[] = {{8, "(1)"}, {4, "(1)"}, {12, "(17)"}};
  for (const auto& row : rows) {
    out = Stdout([&] { rc = TerminalError(row.code); });
    // The return value is the code passed in, even when the text shows another number.
    EXPECT_EQ(rc, row.code);
    EXPECT_EQ(out, std::string("*** Error. dbprobe: *** Error encountered ") + row.text + "\n");
  }
}

TEST_F(DiagTest, Destinations) {
  // "2" selects standard error, "-" standard output, any other text is a file path, and "stdout"
  // returns to standard output.
  SetDiagDest("2");
  testing::internal::CaptureStderr();
  std::string out = Stdout([] { ReportNote("to stderr", "rtn"); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "to stderr\n");
  SetDiagDest("-");
  EXPECT_EQ(Stdout([] { ReportNote("to stdout", "rtn"); }), "to stdout\n");
  TempDir dir;
  std::string file = dir.file("diag.txt");
  SetDiagDest(file.c_str());
  EXPECT_EQ(Stdout([] { ReportNote("to file", "rtn"); }), "");
  SetDiagDest("stdout");
  EXPECT_EQ(Stdout([] { ReportNote("back", "rtn"); }), "back\n");
  // The file is read only after the destination has moved back to standard output.
  EXPECT_EQ(ReadFile(file), "to file\n");
  // A file that cannot be opened: a message on stderr, diagnostics on stdout.
  SetDiagDest((dir.path() + "/missing/diag.txt").c_str());
  testing::internal::CaptureStderr();
  out = Stdout([] { ReportNote("fallback", "rtn"); });
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "fallback\n");
  EXPECT_NE(err.find("cannot open diagnostics file"), std::string::npos);
}

// Routine trace ------------------------------------------------------------

TEST_F(DiagTest, RoutineTraceIndentsByDepth) {
  struct Case {
    int debug;
    const char* expected;
  };
  // A routine at depth n prints only from debug level n + 1 and is indented by n dots. The exit
  // code prints in hex, so 28 shows as 1c and -1 as ffffffff.
  const Case cases[] = {
      {0, ""},
      {1, ""},
      {2, ".dbprobe.A(x) entry\n.dbprobe.A() exit 0\n"},
      {3, ".dbprobe.A(x) entry\n..dbprobe.B() entry\n..dbprobe.B() exit ffffffff\n.dbprobe.A() exit 0\n"},
      {4,
       ".dbprobe.A(x) entry\n..dbprobe.B() entry\n...dbprobe.C() entry\n...dbprobe.C() exit 1c\n"
       "..dbprobe.B() exit ffffffff\n.dbprobe.A() exit 0\n"},
  };
  for (const Case& c : cases) {
    SetDebugLevel(c.debug);
    std::string out = Stdout([&] {
      rtnentry1(c.debug, "A", "x");
      rtnentry1(c.debug, "B", "");
      rtnentry1(c.debug, "C", "");
      rtnexit1(c.debug, "C", 28);
      rtnexit1(c.debug, "B", -1);
      rtnexit1(c.debug, "A", 0);
    });
    EXPECT_EQ(out, c.expected) << c.debug;
    // Balanced entries and exits bring the depth back to 0 at every level, including those that
    // print nothing.
    EXPECT_EQ(g_diag.depth, 0);
  }
}

TEST_F(DiagTest, MismatchedExitReportsExpectedAndPops) {
  std::string out = Stdout([] {
    rtnentry1(0, "Outer", "");
    rtnentry1(0, "Inner", "");
    rtnexit1(0, "Other", 0);
    rtnexit1(0, "Outer", 0);
  });
  // The exit named Other is reported with the expected Inner, yet Inner is still popped, so
  // Outer's exit then matches without a second error.
  EXPECT_EQ(out, "*** Error. dbprobe.Other() exit error in rtnexit1(). Expected (Inner)\n");
  EXPECT_EQ(g_diag.depth, 0);
  EXPECT_EQ(g_diag.innermost, 0);
}

TEST_F(DiagTest, ExitsPastDepthZero) {
  std::string out = Stdout([] {
    rtnexit1(0, "Stray", 0);
    rtnexit1(0, "Stray", 0);
  });
  EXPECT_EQ(out,
            "*** Error. dbprobe.Stray() exit error in rtnexit1(). Too many exits\n"
            "*** Error. dbprobe.Stray() exit error in rtnexit1(). Too many exits\n");
  // Each surplus exit is reported and the depth stays at 0 rather than going negative, so the next
  // trace indents by a single dot.
  EXPECT_EQ(g_diag.depth, 0);
  // The trace works normally afterwards.
  SetDebugLevel(2);
  out = Stdout([] {
    rtnentry1(2, "A", "");
    rtnexit1(2, "A", 0);
  });
  EXPECT_EQ(out, ".dbprobe.A() entry\n.dbprobe.A() exit 0\n");
}

TEST_F(DiagTest, SaveAreaOverflow) {
  const std::string big(400, 'n');
  std::string out = Stdout([&] {
    // 2 + 20 * 401 bytes fit; the 21st name does not.
    for (int i = 0; i < 21; ++i) rtnentry1(0, big.c_str(), "");
    rtnentry1(0, "Small", "");
    rtnexit1(0, "Small", 0);
    for (int i = 0; i < 21; ++i) rtnexit1(0, big.c_str(), 0);
  });
  // 2 + 20 × 401 = 8022 bytes fit within 8192, and a 21st name would need 8423. Only that entry is
  // reported; Small (6 bytes) still fits, and the 21 exits raise no further error.
  EXPECT_EQ(out, "*** Error. dbprobe." + big + "() entry error in rtnentry1(). Overflow save area (8192)\n");
  EXPECT_EQ(g_diag.depth, 0);
}

TEST_F(DiagTest, DepthBeyondTheTable) {
  std::string out = Stdout([] {
    for (int i = 0; i < 300; ++i) rtnentry1(0, "R", "");
    for (int i = 0; i < 300; ++i) rtnexit1(0, "R", 0);
  });
  size_t reports = 0;
  for (size_t pos = out.find("Depth table full"); pos != std::string::npos;
       pos = out.find("Depth table full", pos + 1)) {
    ++reports;
  }
  // 45 of the 300 entries and exits report a full table, none reports a mismatch, and the depth
  // still returns to 0.
  EXPECT_EQ(reports, 45u);
  EXPECT_EQ(out.find("Expected"), std::string::npos);
  EXPECT_EQ(g_diag.depth, 0);
}

TEST_F(DiagTest, RoutineTraceHelper) {
  SetDebugLevel(2);
  auto fn = []() -> int {
    RoutineTrace rt("Helper");
    // Exit prints the exit line and returns its argument, and the destructor then prints nothing
    // more. Without Exit, the destructor prints exit 0.
    return rt.Exit(5);
  };
  std::string out = Stdout([&] { EXPECT_EQ(fn(), 5); });
  EXPECT_EQ(out, ".dbprobe.Helper() entry\n.dbprobe.Helper() exit 5\n");
  out = Stdout([] { RoutineTrace rt("Scoped"); });
  EXPECT_EQ(out, ".dbprobe.Scoped() entry\n.dbprobe.Scoped() exit 0\n");
  // Level 0 records nothing (the depth stays); level 1 keeps the depth and
  // prints nothing.
  for (int level : {0, 1}) {
    SetDebugLevel(level);
    int inside = -1;
    out = Stdout([&] {
      RoutineTrace rt("Quiet");
      inside = g_diag.depth;
      EXPECT_EQ(rt.Exit(3), 3);
    });
    EXPECT_EQ(out, "") << level;
    // The depth inside the scope is 0 at level 0 and 1 at level 1.
    EXPECT_EQ(inside, level) << level;
    EXPECT_EQ(g_diag.depth, 0) << level;
  }
}

}  // namespace
