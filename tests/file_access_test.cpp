// File wrappers, their error reports, the output file and the snapshot save file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "base/diag.h"
#include "io/file_access.h"
#include "io/file_errors.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "output/out_line.h"
#include "io/snap_save_file.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "support/test_support.h"
#include "support/test_context.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// One read case: the file's content, the item length asked for, and the expected results of two
// FileRead calls in a row. 0 means a whole item was read, and -1 means end of file, which includes
// an item cut short.
struct ReadCase {
  const char* what;
  std::string content;
  size_t length;
  int first;
  int second;
};

// Traced: with "123456789abc" and 8 wanted, the first call gets a whole item (0) and the second
// finds only 4 bytes left (-1). Sixteen bytes give two whole items. Five bytes, or none, give -1
// both times.
TEST(FileRead, WholeItemOrEndOfFile) {
  const ReadCase cases[] = {
      {"five bytes, eight wanted", "12345", 8, -1, -1},
      {"exactly eight", "12345678", 8, 0, -1},
      {"twelve bytes", "123456789abc", 8, 0, -1},
      {"sixteen bytes", "123456789abcdefg", 8, 0, 0},
      {"empty file", "", 4, -1, -1},
  };
  for (const ReadCase& c : cases) {
    TempDir dir;
    WriteFile(dir.file("f"), c.content);
    // The handle converts to bool, so ASSERT_TRUE stops the case when the open failed.
    FileHandle f(FileOpenMode(dir.file("f").c_str(), "rb"));
    ASSERT_TRUE(f) << c.what;
    // The zeroed 32-byte buffer is larger than any length in the cases, so every read fits.
    char buf[32] = {};
    EXPECT_EQ(FileRead(buf, c.length, f.get()), c.first) << c.what;
    EXPECT_EQ(FileRead(buf, c.length, f.get()), c.second) << c.what;
  }
}

// A null stream gives an errno value, not -1, so callers can tell a failure from end of file.
TEST(FileRead, NullStreamIsAnErrorNumber) {
  char buf[4];
  EXPECT_EQ(FileRead(buf, 4, nullptr), EINVAL);
}

// A last line without a line feed is still delivered with 0; only the call after it returns -1.
TEST(LineRead, DropsLineFeedAndEndsWithMinusOne) {
  TempDir dir;
  WriteFile(dir.file("f"), "abc\nlast");
  FileHandle f(FileOpenMode(dir.file("f").c_str(), "rb"));
  char buf[64];
  ASSERT_EQ(LineRead(buf, sizeof buf, f.get()), 0);
  EXPECT_STREQ(buf, "abc");
  ASSERT_EQ(LineRead(buf, sizeof buf, f.get()), 0);
  EXPECT_STREQ(buf, "last");
  EXPECT_EQ(LineRead(buf, sizeof buf, f.get()), -1);
}

// A 5-byte buffer holds 4 characters and the terminator, so "abcdefgh\n" is delivered as "abcd"
// and then "efgh".
TEST(LineRead, LongLineComesInPieces) {
  TempDir dir;
  WriteFile(dir.file("f"), "abcdefgh\n");
  FileHandle f(FileOpenMode(dir.file("f").c_str(), "rb"));
  char buf[5];
  ASSERT_EQ(LineRead(buf, sizeof buf, f.get()), 0);
  EXPECT_STREQ(buf, "abcd");
  ASSERT_EQ(LineRead(buf, sizeof buf, f.get()), 0);
  EXPECT_STREQ(buf, "efgh");
}

// After one byte is read the position is 1, and seeking 3 moves it to 4. Reading '4' rather than
// '3' shows the offset is relative to the current position.
TEST(FileSeek, MovesFromCurrentPosition) {
  TempDir dir;
  WriteFile(dir.file("f"), "0123456789");
  FileHandle f(FileOpenMode(dir.file("f").c_str(), "rb"));
  char c[2] = {};
  ASSERT_EQ(FileRead(c, 1, f.get()), 0);
  EXPECT_EQ(FileSeek(f.get(), 3), 0);
  ASSERT_EQ(FileRead(c, 1, f.get()), 0);
  EXPECT_EQ(c[0], '4');
}

// With a zero length the null stream is never used, and nothing is printed.
TEST(FileWrite, ZeroLengthWritesAndReportsNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(FileWrite("x", 0, nullptr, "none"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(FileWrite, FullDiskIsReportedWithSystemText) {
  testsupport::TestContext context;  // a fresh session: reports print directly
  FileHandle f(FileOpenMode("/dev/full", "w"));
  ASSERT_TRUE(f);
  // /dev/full opens, but every write to it fails with ENOSPC. Unbuffered, the failure shows on
  // FileWrite's own call rather than at a later flush.
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(FileWrite("abc", 3, f.get(), "/dev/full"), ENOSPC);
  std::string out = testing::internal::GetCapturedStdout();
  // Standard error is captured only to keep the test output quiet; its text is not checked.
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Error writing file /dev/full"), std::string::npos) << out;
  EXPECT_NE(out.find(std::strerror(ENOSPC)), std::string::npos) << out;
}

// FileOpenMode leaves reporting a failed open to its caller.
TEST(FileOpenMode, MissingFileGivesNullAndReportsNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(FileOpenMode("/nonexistent-dir/x", "rb"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// FileClose accepts null, and for stdout it returns 0 while leaving the stream usable.
TEST(FileClose, NullAndStandardStreams) {
  EXPECT_EQ(FileClose(nullptr), 0);
  EXPECT_EQ(FileClose(stdout), 0);
  // stdout is still usable: it was flushed, not closed.
  EXPECT_GE(std::fputs("", stdout), 0);
}

// The system's reason follows a report on a line of its own, or, with
// reasons joined (the command-line host), ends the report; a failure without
// a system reason gets none when joined.
TEST(FileErrors, IoErrorAndFileErrorTexts) {
  // One case of the reason switch: joined or not, texts that must appear in standard output, and
  // the exact standard error text.
  struct Row {
    bool joined;
    std::vector<std::string> out;  // in the reports
    std::string err;               // on standard error apart from the reports
  };
  const std::string enoent = std::strerror(ENOENT);
  // Unjoined, the three calls that take errno (IoError, FileError with code 0, FileNoteError) each
  // add a ": reason" line on standard error. Joined, the first two end their report with it and
  // FileNoteError gets none. The explicit EACCES is appended in both cases.
  const Row rows[] = {
      {false,
       {"Error open using a.del\n", "Error opening (w) file b.snp\n",
        std::string("Error writing file c.snp: ") + std::strerror(EACCES), "Error Insufficient memory. Use /m. file d.snp\n"},
       {" : " + enoent + "\n: : " + enoent + "\n: : " + enoent + "\n"}},
      {true,
       {"Error open using a.del: " + enoent + "\n", "Error opening (w) file b.snp: " + enoent + "\n",
        std::string("Error writing file c.snp: ") + std::strerror(EACCES),
        "Error Insufficient memory. Use /m. file d.snp\n"},
       {""}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.joined);
    testsupport::TestContext context;  // a fresh session: reports print directly
    JoinSystemReasons(r.joined);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // errno is set right before each call that reads it, since an earlier report can change errno.
    // The call with EACCES given does not need it.
    errno = ENOENT;
    IoError("a.del", "open");
    errno = ENOENT;
    FileError("b.snp", "opening (w)", 0);
    FileError("c.snp", "writing", EACCES);
    errno = ENOENT;
    FileNoteError("d.snp", "Insufficient memory. Use /m.");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    JoinSystemReasons(false);
    // Reports are matched as substrings, because other text may surround them, while standard
    // error must match exactly.
    for (const std::string& text : r.out) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    EXPECT_EQ(err, r.err);
  }
}

// FileError1 puts the errno number in parentheses: 2 for ENOENT on Linux, plus the system text.
// For 99999, which has no system text, it writes "error code (99999)".
TEST(FileErrors, FileError1WithAndWithoutSystemText) {
  testsupport::TestContext context;  // a fresh session: reports print directly
  testing::internal::CaptureStdout();
  errno = ENOENT;
  FileError1("/tmp/pipe", "CreateNamedPipe", 0, "pipe");
  errno = 99999;
  FileError1("/tmp/pipe", "ConnectNamedPipe", 0, "pipe");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("(2) executing CreateNamedPipe function to pipe on /tmp/pipe"), std::string::npos) << out;
  EXPECT_NE(out.find(std::strerror(ENOENT)), std::string::npos) << out;
  EXPECT_NE(out.find("error code (99999)"), std::string::npos) << out;
}

// Run options with the given output file name; the output state starts closed.
class OutFileTest : public testing::Test {
 protected:
  // Each test starts from default parameters and changes only outputFile.
  void SetUp() override { ResetParmsDefault(&CurrentParms()); }
  void TearDown() override {
    // Closing only a stream still open keeps a failed test from leaving the output open for the
    // next one.
    if (CurrentOutput().open) closeOutFile(BuildOutputOptions(CurrentParms()));
  }
  testsupport::TestContext context_;  // the output state starts closed
};

TEST_F(OutFileTest, OpensEmptiesAndCloses) {
  TempDir dir;
  std::string name = dir.file("dxcsv.del");
  WriteFile(name, "old contents");
  // snprintf keeps the copy within outputFile's fixed size.
  std::snprintf(CurrentParms().outputFile, sizeof CurrentParms().outputFile, "%s", name.c_str());
  // Opening empties an existing file: "old contents" is gone in the final read, which is only
  // "line\n".
  ASSERT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);
  ASSERT_NE(CurrentOutput().stream, nullptr);
  FILE* first = CurrentOutput().stream;
  EXPECT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);  // a second open keeps the stream
  EXPECT_EQ(CurrentOutput().stream, first);
  std::fputs("line\n", CurrentOutput().stream);
  EXPECT_EQ(closeOutFile(BuildOutputOptions(CurrentParms())), 0);
  EXPECT_EQ(CurrentOutput().stream, nullptr);
  EXPECT_EQ(ReadFile(name), "line\n");
}

TEST_F(OutFileTest, NewFileStartsWithoutALastType) {
  TempDir dir;
  std::string name = dir.file("dxcsv.del");
  std::snprintf(CurrentParms().outputFile, sizeof CurrentParms().outputFile, "%s", name.c_str());
  // A lastType left over from a previous run must be reset to 0 when a new file is opened.
  LinePrinter().lastType = 5;  // the previous run ended with an App record
  ASSERT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);
  EXPECT_EQ(LinePrinter().lastType, 0u);
  EXPECT_EQ(closeOutFile(BuildOutputOptions(CurrentParms())), 0);
}

// An empty name means stdout with open left 0, so neither TearDown nor closeOutFile closes stdout.
TEST_F(OutFileTest, EmptyNameUsesStandardOutput) {
  CurrentParms().outputFile[0] = '\0';
  EXPECT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);
  EXPECT_EQ(CurrentOutput().stream, stdout);
  EXPECT_EQ(CurrentOutput().open, 0);
  EXPECT_EQ(closeOutFile(BuildOutputOptions(CurrentParms())), 0);
}

// A failed open returns kRunOutputFailed, reports the name, and leaves the stream null and the
// failed flag set. The following close still returns the failure.
TEST_F(OutFileTest, OpenFailureIsReportedAndFailsTheRun) {
  std::snprintf(CurrentParms().outputFile, sizeof CurrentParms().outputFile, "%s", "/nonexistent-dir/dxcsv.del");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), kRunOutputFailed);
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Error open using /nonexistent-dir/dxcsv.del"), std::string::npos) << out;
  EXPECT_EQ(CurrentOutput().stream, nullptr);
  EXPECT_TRUE(OutputFailed());
  EXPECT_EQ(closeOutFile(BuildOutputOptions(CurrentParms())), kRunOutputFailed);
}

// Two noted failures must produce a single report: searching again from just past the first match
// finds nothing.
TEST_F(OutFileTest, WriteFailureIsReportedOnceAndFailsTheClose) {
  std::snprintf(CurrentParms().outputFile, sizeof CurrentParms().outputFile, "%s", "/dev/full");
  ASSERT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);
  testing::internal::CaptureStdout();
  NoteOutputFailure(CurrentOutput().stream, ENOSPC);
  NoteOutputFailure(CurrentOutput().stream, ENOSPC);
  std::string out = testing::internal::GetCapturedStdout();
  size_t first = out.find("Error writing file /dev/full");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("Error writing file", first + 1), std::string::npos) << out;
  EXPECT_TRUE(OutputFailed());
  EXPECT_EQ(closeOutFile(BuildOutputOptions(CurrentParms())), kRunOutputFailed);
  // The next run starts sound.
  EXPECT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);
  EXPECT_FALSE(OutputFailed());
}

// Three lines are written through CurrentLine to /dev/full. The failures come out by the time of
// the close, reported once, and the close returns kRunOutputFailed.
TEST_F(OutFileTest, FailedWritesOfTheWriterThreadAreReportedOnceAndFailTheClose) {
  std::snprintf(CurrentParms().outputFile, sizeof CurrentParms().outputFile, "%s", "/dev/full");
  ASSERT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) {
    CurrentLine().Begin(CurrentOutput().stream);
    CurrentLine().Put("line", 4);
    CurrentLine().End();
  }
  EXPECT_EQ(closeOutFile(BuildOutputOptions(CurrentParms())), kRunOutputFailed);
  std::string out = testing::internal::GetCapturedStdout();
  size_t first = out.find("Error writing file /dev/full");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("Error writing file", first + 1), std::string::npos) << out;
}

// TearDown closes a save stream left open, but never stdout or stdin, which the "-" and "" names
// map to.
class SaveFileTest : public testing::Test {
 protected:
  void TearDown() override {
    if (SessionSaveFile().stream && SessionSaveFile().stream != stdout && SessionSaveFile().stream != stdin) FileClose(SessionSaveFile().stream);
  }
  testsupport::TestContext context_;  // no save file written yet in this session
};

// Only the first save file opened in the session is emptied ("old" is lost). b, opened second, is
// appended to ("keeptwo"), and reopening a also appends ("onethree").
TEST_F(SaveFileTest, FirstFileIsEmptiedLaterOnesAppended) {
  TempDir dir;
  std::string a = dir.file("dx.inst.snp"), b = dir.file("dx.node.inst.snp");
  WriteFile(a, "old");
  WriteFile(b, "keep");
  ASSERT_EQ(SnapFileOpenWrite(a.c_str()), 0);
  ASSERT_EQ(SnapFileWrite(a.c_str(), "one", 3), 0);
  ASSERT_EQ(SnapFileClose(a.c_str()), 0);
  ASSERT_EQ(SnapFileOpenWrite(b.c_str()), 0);
  ASSERT_EQ(SnapFileWrite(b.c_str(), "two", 3), 0);
  ASSERT_EQ(SnapFileClose(b.c_str()), 0);
  ASSERT_EQ(SnapFileOpenWrite(a.c_str()), 0);
  ASSERT_EQ(SnapFileWrite(a.c_str(), "three", 5), 0);
  ASSERT_EQ(SnapFileClose(a.c_str()), 0);
  EXPECT_EQ(ReadFile(a), "onethree");
  EXPECT_EQ(ReadFile(b), "keeptwo");
}

// The first save of a process empties the save file, unless a run is
// reading it (it holds a shared lock while the file is open): then the
// file is left whole and the save is refused with a report. Appending later
// snapshots needs no lock.
TEST_F(SaveFileTest, AFileARunIsReadingIsNotEmptied) {
  // One case: whether another descriptor holds a shared lock, whether the session has already
  // created a save file, the expected status, and the file's final content.
  struct Row {
    bool readerLock;
    bool append;
    int status;
    const char* content;
  };
  const Row rows[] = {{false, false, 0, "new"}, {true, false, kSaveFileFailed, "old"},
                      {true, true, 0, "oldnew"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.readerLock) + std::to_string(r.append));
    TempDir dir;
    const std::string name = dir.file("dx.inst.snp");
    WriteFile(name, "old");
    // Every row opens the reader, but only locked rows take the lock. LOCK_NB makes the test fail
    // at once rather than block.
    const int reader = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    if (r.readerLock) {
      ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
    }
    // The session's save state is reset per row, and created then chooses emptying (0) or
    // appending (1).
    SessionSaveFile() = SaveFileState();
    SessionSaveFile().created = r.append ? 1 : 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = SnapFileOpenWrite(name.c_str());
    if (rc == 0) {
      EXPECT_EQ(SnapFileWrite(name.c_str(), "new", 3), 0);
      EXPECT_EQ(SnapFileClose(name.c_str()), 0);
    }
    const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    ::close(reader);
    EXPECT_EQ(rc, r.status);
    EXPECT_EQ(ReadFile(name), r.content);
    // The "being read" report must appear exactly when the open was refused.
    EXPECT_EQ(said.find("is being read by another run") != std::string::npos, rc != 0) << said;
  }
}

// Read mode exposes the stream through SnapFileStream, so FileRead can read it. A missing file to
// read and an unwritable path both return kSaveFileFailed and are reported.
TEST_F(SaveFileTest, ReadBackAndOpenFailures) {
  TempDir dir;
  std::string a = dir.file("dx.snp");
  WriteFile(a, "12345678");
  ASSERT_EQ(SnapFileOpenRead(a.c_str()), 0);
  char buf[8];
  EXPECT_EQ(FileRead(buf, 8, SnapFileStream()), 0);
  EXPECT_EQ(SnapFileClose(a.c_str()), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(SnapFileOpenRead(dir.file("missing").c_str()), kSaveFileFailed);
  EXPECT_EQ(SnapFileOpenWrite("/nonexistent-dir/x.snp"), kSaveFileFailed);
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("Error opening file"), std::string::npos) << out;
  EXPECT_NE(out.find("Error opening (w) file /nonexistent-dir/x.snp"), std::string::npos) << out;
}

// "-" to write means stdout and "" to read means stdin. Closing "-" leaves stdout usable.
TEST_F(SaveFileTest, DashIsStandardOutputAndIsNotClosed) {
  ASSERT_EQ(SnapFileOpenWrite("-"), 0);
  EXPECT_EQ(SnapFileStream(), stdout);
  EXPECT_EQ(SnapFileClose("-"), 0);
  EXPECT_GE(std::fputs("", stdout), 0);
  ASSERT_EQ(SnapFileOpenRead(""), 0);
  EXPECT_EQ(SnapFileStream(), stdin);
}

TEST_F(SaveFileTest, FullDiskWriteFails) {
  // Appending mode means the open takes no lock and does not empty the file, so only the write
  // itself meets the full device.
  SessionSaveFile().created = 1;  // appending mode, as after the first save file
  ASSERT_EQ(SnapFileOpenWrite("/dev/full"), 0);
  testing::internal::CaptureStdout();
  // Unlike FileWrite's errno result, SnapFileWrite turns the failure into kSaveFileFailed after
  // reporting it.
  EXPECT_EQ(SnapFileWrite("/dev/full", "abc", 3), kSaveFileFailed);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error writing file /dev/full"), std::string::npos) << out;
  SnapFileClose("/dev/full");
}

}  // namespace
