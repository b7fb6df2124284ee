// The output file seen from the command-line host: a run whose output cannot
// be opened fails with its own status and reads no source; a symbolic link of
// another user at an output name is never followed; a disk that fills up
// leaves the file ending at its last whole line.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "output/out_file.h"
#include "acquire/mon_info.h"
#include "output/line_printer.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/record_init.h"
#include "support/snap_run.h"
#include "support/test_context.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunCliLimited;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

TEST(OutputFileCli, UnopenableOutputFailsTheRunBeforeTheSource) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("dxcsv.del").c_str(), 0700), 0);  // a directory cannot be opened for writing
  RunResult r = RunCli({"-SNAPSHOT", "applications"}, dir.path());
  EXPECT_EQ(r.status, kRunOutputFailed) << r.out << r.err;
  // The error and its system reason are one line.
  EXPECT_NE(r.err.find("dbprobe: Error open using dxcsv.del: Is a directory\n"), std::string::npos) << r.err;
  // The error went to the error file (errors are posted once the parameters are parsed).
  EXPECT_EQ(ReadFile(dir.file("seterror.txt")), "Error open using dxcsv.del: Is a directory");
  // No snapshot was taken: no snapshot file or anything else was written.
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.path().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dxcsv.del", "seterror.txt"}));
}

TEST(OutputFileCli, FullDiskEndsTheRunWithItsStatus) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/full", dir.file("dxcsv.del").c_str()), 0);  // every write fails: no space
  RunResult r = RunCli({"-SNAPSHOT", "applications", "-D2"}, dir.path());
  EXPECT_EQ(r.status, kRunOutputFailed) << r.err << r.err;
  // Reported once: the failed write and its system text, then the run stops.
  size_t first = r.err.find("Message:Error writing file dxcsv.del");
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Message:Error writing file", first + 1), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir.file("seterror.txt")), "Error writing file dxcsv.del: No space left on device");
}

// Every file a run writes in its directory (the output file, the snapshot
// save file, the error file, --jsonl, the history database), with a symbolic link at its name: one of
// another user is refused and its target left as it was (a dangling one is
// not created); one of our own is followed.
TEST(OutputFileCli, SymbolicLinksOfAnotherUserAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  constexpr uid_t kOther = 65534;  // nobody
  struct Case {
    const char* what;
    const char* name;   // the name the link sits at
    bool foreign;       // the link belongs to another user
    bool dangling;      // its target does not exist
    std::vector<std::string> args;
    int status;
    const char* report;  // on standard output or error
  };
  const std::vector<std::string> snapshot = {"-SNAPSHOT", "applications"};
  const std::vector<std::string> failing = {"-SNAPSHOT", "applications", "-CFG", "missing.snp"};
  const Case cases[] = {
      {"output, another user's", "dxcsv.del", true, false, snapshot, kRunOutputFailed,
       "Output file dxcsv.del is a symbolic link of another user"},
      {"output, another user's, dangling", "dxcsv.del", true, true, snapshot, kRunOutputFailed,
       "Output file dxcsv.del is a symbolic link of another user"},
      {"output, our own", "dxcsv.del", false, false, snapshot, 0, ""},
      {"save file, another user's", "dx.DB2.snp", true, false, snapshot, 1,
       "Snapshot file dx.DB2.snp is a symbolic link of another user"},
      {"save file, our own", "dx.DB2.snp", false, false, snapshot, 0, ""},
      {"error file, another user's", "seterror.txt", true, false, failing, 1,
       "File seterror.txt: open failed (a symbolic link of another user)"},
      {"error file, our own", "seterror.txt", false, false, failing, 1, ""},
      {"--jsonl, another user's", "j", true, false, {"-SNAPSHOT", "applications", "--jsonl", "j"},
       kRunOutputFailed, "--jsonl: cannot open j: a symbolic link of another user"},
      {"--jsonl, our own", "j", false, false, {"-SNAPSHOT", "applications", "--jsonl", "j"}, 0, ""},
#ifdef DBPROBE_TABLES
      {"history database, another user's", "h.db", true, false,
       {"-SNAPSHOT", "applications", "--interval", "0.01", "--count", "1", "--sqlite", "h.db"},
       kRunOutputFailed, "h.db: a symbolic link of another user"},
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string target = dir.file("target");
    if (!c.dangling) WriteFile(target, "precious");
    ASSERT_EQ(symlink(target.c_str(), dir.file(c.name).c_str()), 0) << c.what;
    if (c.foreign) {
      ASSERT_EQ(lchown(dir.file(c.name).c_str(), kOther, kOther), 0) << c.what;
    }
    RunResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.what << r.err;
    EXPECT_NE((r.out + r.err).find(c.report), std::string::npos) << c.what << r.out << r.err;
    struct stat st;
    if (c.dangling) {
      EXPECT_NE(lstat(target.c_str(), &st), 0) << c.what << ": the target was created";
    } else if (c.foreign) {
      EXPECT_EQ(ReadFile(target), "precious") << c.what;
    } else {
      EXPECT_NE(ReadFile(target), "precious") << c.what << ": our own link was not followed";
      EXPECT_FALSE(ReadFile(target).empty()) << c.what;
    }
  }
}

// Every output of a run (the output file, the error file, the snapshot save
// file, --jsonl) with a FIFO at its name, or named so that it is the file
// another output of the run writes (by its own name, through a link of our
// own or a hard link: device and inode count, not names): refused at once,
// naming it, with nothing written through it; a FIFO is never waited on.
TEST(OutputFileCli, SpecialFilesAndOneFileForTwoOutputsAreRefused) {
  struct Case {
    const char* what;
    const char* fifo;   // a FIFO made at this name ("": none)
    const char* link;   // "NAME>TARGET": a symbolic link NAME to TARGET; "NAME=TARGET": a hard link
    std::vector<std::string> args;
    int status;
    const char* report;
  };
  const std::vector<std::string> snap = {"-SNAPSHOT", "applications"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = snap;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const Case cases[] = {
      {"FIFO output file", "dxcsv.del", "", snap, kRunOutputFailed,
       "Output file dxcsv.del is not a regular file"},
      {"FIFO save file", "dx.DB2.snp", "", snap, 1, "Snapshot file dx.DB2.snp is not a regular file"},
      {"FIFO error file", "seterror.txt", "", {"-SNAPSHOT", "applications", "-CFG", "missing.snp"}, 1,
       "File seterror.txt: open failed (not a regular file"},
      {"FIFO --jsonl", "j", "", with({"--jsonl", "j"}), kRunOutputFailed,
       "--jsonl: cannot open j: not a regular file"},
      {"--jsonl is the output file", "", "", with({"--jsonl", "dxcsv.del"}), kRunOutputFailed,
       "Output file dxcsv.del is the same file as another output of this run (--jsonl dxcsv.del)"},
      {"--jsonl is the save file", "", "", with({"--jsonl", "dx.DB2.snp"}), 1,
       "Snapshot file dx.DB2.snp is the same file as another output of this run (--jsonl dx.DB2.snp)"},
      {"--jsonl is the output file through our link", "", "j>dxcsv.del", with({"--jsonl", "j"}),
       kRunOutputFailed, "Output file dxcsv.del is the same file as another output of this run (--jsonl j)"},
      {"--jsonl is the output file by a hard link", "", "j=dxcsv.del", with({"--jsonl", "j"}),
       kRunOutputFailed, "Output file dxcsv.del is the same file as another output of this run (--jsonl j)"},
      {"--jsonl elsewhere", "", "", with({"--jsonl", "j"}), 0, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.fifo[0] != '\0') {
      ASSERT_EQ(mkfifo(dir.file(c.fifo).c_str(), 0600), 0) << c.what;
    }
    const std::string link = c.link;
    if (!link.empty()) {
      const size_t at = link.find_first_of(">=");
      const std::string name = dir.file(link.substr(0, at)), target = dir.file(link.substr(at + 1));
      WriteFile(target, "earlier\n");
      ASSERT_EQ(link[at] == '>' ? symlink(target.c_str(), name.c_str()) : ::link(target.c_str(), name.c_str()), 0)
          << c.what;
    }
    const auto start = std::chrono::steady_clock::now();
    RunResult r = RunCli(c.args, dir.path());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what << r.err;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << c.what << r.err;
    struct stat st;
    if (c.fifo[0] != '\0') {
      EXPECT_TRUE(lstat(dir.file(c.fifo).c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << c.what;
    }
    if (c.status == 0) {
      EXPECT_EQ(snaptest::SplitLines(ReadFile(dir.file("j"))).size(),
                snaptest::DataLines(snaptest::SplitLines(ReadFile(dir.file("dxcsv.del")))).size())
          << c.what;
    }
  }
}

// A disk that fills up inside the output: the limit just before, at and just
// after the end of a data line, with the lines in one batch (the failure
// comes inside it) and with one write per line (DBPROBE_LINE_FLUSH=1). The file
// ends at its last whole line, the run ends with the output status, and the
// failure is reported on standard error and in the error file.
TEST(OutputFileCli, FullDiskLeavesTheLastWholeLine) {
  TempDir dir;
  RunResult made = RunProgram(DBPROBE_EVMON, {"-n", "30", "--kinds", "stmt", dir.file("ev")}, dir.path());
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(RunCli({"-PATH", dir.file("ev")}, dir.path()).status, 0);
  const std::string full = ReadFile(dir.file("dxcsv.del"));
  // The end of the 20th line: a statement line between two others.
  size_t end = 0;
  for (int i = 0; i < 20; ++i) end = full.find('\n', end) + 1;
  ASSERT_LT(end, full.size());
  ASSERT_NE(full[end], '"') << "the next line is a heading";
  for (const char* flush : {"1", "0"}) {
    for (long limit : {static_cast<long>(end) - 1, static_cast<long>(end), static_cast<long>(end) + 1}) {
      TempDir run;
      RunResult r = RunCliLimited({"-PATH", dir.file("ev")}, run.path(), limit,
                                  {std::string("DBPROBE_LINE_FLUSH=") + flush});
      const std::string what = std::string("line flush ") + flush + ", limit " + std::to_string(limit);
      EXPECT_EQ(r.status, kRunOutputFailed) << what << r.err;
      const std::string text = ReadFile(run.file("dxcsv.del"));
      const size_t whole = full.rfind('\n', static_cast<size_t>(limit) - 1) + 1;
      EXPECT_EQ(text, full.substr(0, whole)) << what;
      EXPECT_NE(r.err.find("Error writing file dxcsv.del"), std::string::npos) << what << r.err;
      EXPECT_EQ(ReadFile(run.file("seterror.txt")), "Error writing file dxcsv.del: File too large") << what;
    }
  }
}

// A file size limit (ulimit -f; the tools ignore SIGXFSZ, so the write fails
// with EFBIG) on every output a run writes: each ends at its last whole line,
// object or snapshot, the failure is reported naming the file, and the tool
// exits with a status instead of dying of the signal. --jsonl with the limit
// just before, at and just after the end of its third object.
TEST(OutputFileCli, FileSizeLimitLeavesWholeObjectsInEveryOutput) {
  TempDir whole;
  ASSERT_EQ(RunCli({"-SNAPSHOT", "applications", "--jsonl", "j"}, whole.path()).status, 0);
  const std::string json = ReadFile(whole.file("j"));
  size_t third = 0;
  for (int i = 0; i < 3; ++i) third = json.find('\n', third) + 1;
  ASSERT_LT(third, json.size());
  ASSERT_GT(ReadFile(whole.file("dx.DB2.snp")).size(), third + 1);
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    long limit;
    const char* report;
  };
  const long end = static_cast<long>(third);
  const std::vector<std::string> jsonl = {"-SNAPSHOT", "applications", "--jsonl", "j"};
  const Case cases[] = {
      {"--jsonl, limit-1", DBPROBE_CLI, jsonl, end - 1, "Error writing file j: File too large"},
      {"--jsonl, limit", DBPROBE_CLI, jsonl, end, "Error writing file j: File too large"},
      {"--jsonl, limit+1", DBPROBE_CLI, jsonl, end + 1, "Error writing file j: File too large"},
      {"event monitor files", DBPROBE_EVMON, {"-n", "30", "ev"}, 1024, "File too large"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunResult r = testsupport::RunProgramLimited(c.program, c.args, dir.path(), c.limit);
    EXPECT_GT(r.status, 0) << c.what << ": ended by a signal, or no failure" << r.err;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << c.what << r.err;
    if (c.program != DBPROBE_CLI) continue;
    // Whole objects only: as many as end within the limit (the time stamps
    // differ from run to run, their width does not).
    const std::string j = ReadFile(dir.file("j"));
    const std::string expected = json.substr(0, json.rfind('\n', static_cast<size_t>(c.limit) - 1) + 1);
    EXPECT_EQ(j.size(), expected.size()) << c.what;
    EXPECT_EQ(std::count(j.begin(), j.end(), '\n'), std::count(expected.begin(), expected.end(), '\n'))
        << c.what;
    EXPECT_TRUE(!j.empty() && j.compare(j.size() - 2, 2, "}\n") == 0) << c.what;
    // The snapshot did not fit: the save file holds no part of it.
    EXPECT_EQ(ReadFile(dir.file("dx.DB2.snp")), "") << c.what;
    EXPECT_NE(r.err.find("Error writing file dx.DB2.snp: File too large"), std::string::npos) << c.what;
    const std::string del = ReadFile(dir.file("dxcsv.del"));
    EXPECT_TRUE(del.empty() || del.back() == '\n') << c.what;
    // The error file holds a whole error text.
    EXPECT_EQ(ReadFile(dir.file("seterror.txt")).rfind("Error writing file ", 0), 0u) << c.what;
  }
}

// Two runs in one process: each empties the file and starts it with a heading,
// although the second run's first record has the type the first run ended with
// and is not the first of its type.
TEST(OutputFileRuns, EveryRunsFileStartsWithAHeading) {
  TempDir dir;
  testsupport::TestContext context;  // both runs share its printer state, as the calls of a process once did
  ResetParmsDefault(&CurrentParms());
  CurrentParms().delFormat = 1;
  CurrentParms().headingOnTypeChange = 1;
  std::snprintf(CurrentParms().outputFile, sizeof CurrentParms().outputFile, "%s", dir.file("dxcsv.del").c_str());
  ApplyRunOptions(CurrentParms());
  RecordBuffer buf(4096);
  ASSERT_EQ(InitRecord(buf.span(), 2), 0);
  MonInfo info;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);
    for (int i = 0; i < 2; ++i) {
      ++info.recordCount;
      ++info.typeCount[2];
      EXPECT_EQ(LinePrtEventRec(CurrentOutput().stream, buf.data(), PrintPositionOf(&info, buf.data())), 0);
    }
    ASSERT_EQ(closeOutFile(BuildOutputOptions(CurrentParms())), 0);
    std::string text = ReadFile(dir.file("dxcsv.del"));
    EXPECT_EQ(text.rfind("\"rec num\", \"size\", \"type\"", 0), 0u) << run << ": " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << run << ": " << text;
  }
}

}  // namespace
