// Snapshots end to end through the command-line host: every snapshot and
// health request keyword against the embedded instance, the snapshot file a
// run saves and another run reads back, commands without records.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/snap_run.h"
#include "support/test_support.h"

namespace {

using snaptest::DataLines;
using snaptest::LineType;
using snaptest::SplitLines;
using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunResult;
using testsupport::TempDir;

std::string Data(const char* name) { return std::string(DBPROBE_TEST_DATA) + "/" + name; }

// Data lines of the run's dxcsv.del in `dir`.
std::vector<std::string> Lines(const TempDir& dir) { return snaptest::DataLinesIn(dir); }

std::set<unsigned> Types(const std::vector<std::string>& data) {
  std::set<unsigned> types;
  for (const std::string& l : data) types.insert(LineType(l));
  return types;
}

struct KeywordCase {
  const char* option;
  const char* keyword;
  unsigned first;                  // type of the first record
  std::vector<unsigned> required;  // types that must appear
};

TEST(SnapCli, EveryRequestKeywordGivesItsRecords) {
  const KeywordCase cases[] = {
      {"-SNAPSHOT", "database", 20, {13}},
      {"-SNAPSHOT", "bufferpools", 20, {18}},
      {"-SNAPSHOT", "tablespaces", 20, {29, 17, 42}},
      {"-SNAPSHOT", "tables", 20, {28, 15}},
      {"-SNAPSHOT", "locks", 20, {32, 31, 16}},
      {"-SNAPSHOT", "db2", 20, {1}},
      {"-SNAPSHOT", "DBM", 20, {1}},
      {"-SNAPSHOT", "applications", 20, {5, 4, 33}},
      {"-SNAPSHOT", "initialise", 20, {13}},
      {"-SNAPSHOT", "dcsdatabase", 20, {12}},
      {"-SNAPSHOT", "dcsapplications", 20, {7, 6}},
      {"-SNAPSHOT", "remote_database", 20, {34}},
      {"-SNAPSHOT", "remote_applications", 20, {}},
      {"-HEALTH", "db2", 50020, {50001, 46}},
      {"-HEALTH", "dbm", 50020, {50001}},
      {"-HEALTH", "database", 50020, {46}},
      {"-HEALTH", "tablespaces", 50020, {46}},
  };
  for (const KeywordCase& c : cases) {
    TempDir dir;
    RunResult r = RunCli({c.option, c.keyword}, dir.path());
    EXPECT_EQ(r.status, 0) << c.keyword << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, "") << c.keyword << ": the command-line host's standard output stays clean";
    std::vector<std::string> data = Lines(dir);
    ASSERT_FALSE(data.empty()) << c.keyword;
    EXPECT_EQ(LineType(data[0]), c.first) << c.keyword;
    std::set<unsigned> types = Types(data);
    for (unsigned t : c.required) EXPECT_EQ(types.count(t), 1u) << c.keyword << " type " << t;
    EXPECT_FALSE(ReadFile(dir.file("dx.DB2.snp")).empty()) << c.keyword;
  }
}

TEST(SnapCli, SavedFileReadBackGivesTheSameDataLines) {
  TempDir dir;
  RunResult taken = RunCli({"-SNAPSHOT", "applications"}, dir.path());
  ASSERT_EQ(taken.status, 0) << taken.out;
  std::string first = ReadFile(dir.file("dxcsv.del"));
  ASSERT_FALSE(Lines(dir).empty());
  RunResult back = RunCli({"-SNAPSHOT", "applications", "-CFG", "dx.DB2.snp"}, dir.path());
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(ReadFile(dir.file("dxcsv.del")), first);
}

// Size of the first record-starting group inside the file's first snapshot.
uint32_t FirstGroupWhole(const std::string& snap) {
  for (size_t at = 8; at + 8 <= snap.size();) {
    uint32_t size = 0;
    uint16_t element = 0;
    std::memcpy(&size, snap.data() + at, 4);
    std::memcpy(&element, snap.data() + at + 6, 2);
    if (element < 200) return size + 8;
    at += size + 8;
  }
  return 0;
}

TEST(SnapCli, SnapshotReadInPiecesGivesTheSameBytes) {
  TempDir dir;
  ASSERT_EQ(RunCli({"-SNAPSHOT", "applications"}, dir.path()).status, 0);
  const std::string one = ReadFile(dir.file("dx.DB2.snp"));
  const uint32_t group = FirstGroupWhole(one);
  ASSERT_GT(group, 0u);
  testsupport::WriteFile(dir.file("two.snp"), one + one);
  // Both snapshots whole (the window is larger than either) ...
  ASSERT_EQ(RunCli({"-SNAPSHOT", "applications", "-CFG", "two.snp"}, dir.path()).status, 0);
  const std::string whole = ReadFile(dir.file("dxcsv.del"));
  // ... then in pieces of whole groups: windows around one group's size and
  // the snapshot's (a snapshot no larger than the window is read whole).
  const uint64_t windows[] = {1, group - 1, group, group + 1, 2 * group + 1, one.size() - 1, one.size()};
  for (uint64_t w : windows) {
    RunResult r = RunCli({"-SNAPSHOT", "applications", "-CFG", "two.snp", "-M", "1024"}, dir.path(),
                         {"DBPROBE_SNAPSHOT_WINDOW=" + std::to_string(w)});
    EXPECT_EQ(r.status, 0) << w << r.out;
    EXPECT_EQ(ReadFile(dir.file("dxcsv.del")), whole) << "window " << w;
  }
  // A file cut inside the second snapshot's groups: the first whole, the
  // cut reported, the run failed.
  testsupport::WriteFile(dir.file("cut.snp"), one + one.substr(0, one.size() - group / 2));
  RunResult r = RunCli({"-SNAPSHOT", "applications", "-CFG", "cut.snp", "-M", "1024"}, dir.path(),
                       {"DBPROBE_SNAPSHOT_WINDOW=" + std::to_string(group)});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("ends inside snapshot 2"), std::string::npos) << r.err;
}

TEST(SnapCli, NodeNameFileAndTwoSnapshotsReadBackInOneRun) {
  TempDir dir;
  std::vector<std::string> env = {"DBPROBE_DB2_SCENARIO=" + Data("snap_node.scenario")};
  RunResult r = RunCli({"-SNAPSHOT", "applications", "-NODE", "NODE1"}, dir.path(), env);
  ASSERT_EQ(r.status, 0) << r.out;
  std::string one = ReadFile(dir.file("dx.NODE1.DB2.snp"));
  ASSERT_FALSE(one.empty());
  std::vector<std::string> taken = Lines(dir);
  // Two snapshots in one file: the records of both, in order.
  testsupport::WriteFile(dir.file("two.snp"), one + one);
  r = RunCli({"-SNAPSHOT", "x", "-CFG", "two.snp"}, dir.path(), env);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> back = Lines(dir);
  ASSERT_EQ(back.size(), 2 * taken.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(snaptest::WithoutCounter(back[i]), snaptest::WithoutCounter(taken[i % taken.size()]));
  }
}

TEST(SnapCli, FileCutShortEndsTheRunWithAFailure) {
  TempDir dir;
  ASSERT_EQ(RunCli({"-SNAPSHOT", "applications"}, dir.path()).status, 0);
  size_t whole = Lines(dir).size();
  std::string snap = ReadFile(dir.file("dx.DB2.snp"));
  testsupport::WriteFile(dir.file("cut.snp"), snap + snap.substr(0, snap.size() - 1));
  // At debug level 2 every error posted shows in the trace.
  RunResult r = RunCli({"-D2", "-SNAPSHOT", "applications", "-CFG", "cut.snp"}, dir.path());
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(Lines(dir).size(), whole);  // the whole first snapshot, nothing of the second
  std::string err = r.err;
  EXPECT_NE(err.find("ends inside snapshot 2"), std::string::npos) << err;
}

TEST(SnapCli, EmptyAndMissingFiles) {
  TempDir dir;
  testsupport::WriteFile(dir.file("empty.snp"), "");
  RunResult r = RunCli({"-SNAPSHOT", "applications", "-CFG", "empty.snp"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Lines(dir).empty());
  r = RunCli({"-SNAPSHOT", "applications", "-CFG", "missing.snp"}, dir.path());
  EXPECT_NE(r.status, 0);
}

// A snapshot asked for with monitor switches turns them on before it is
// taken; an unknown switch keyword fails the call before anything is read.
TEST(SnapCli, SnapshotWithMonitorSwitchesTurnsThemOnFirst) {
  struct Row {
    const char* keyword;
    int status;
    const char* on;  // a switch the trace shows on ("" when nothing is run)
  };
  const Row rows[] = {{"lock", 0, "LOCK Switch"}, {"all", 0, "UOW Switch"}, {"lok", 11, ""}};
  for (const Row& r : rows) {
    TempDir dir;
    RunResult run = RunCli({"-SNAPSHOT", "database", "-MONITOR", r.keyword, "-D7"}, dir.path());
    EXPECT_EQ(run.status, r.status) << r.keyword << run.err << run.err;
    if (r.status != 0) continue;
    const std::string name = r.on;
    const size_t on = run.err.find(name + std::string(20 - name.size(), ' ') + " : ON");
    EXPECT_NE(on, std::string::npos) << run.err;
    EXPECT_LT(on, run.err.find("Getv6Snapshot")) << "switches first";
    EXPECT_EQ(Types(Lines(dir)).count(13), 1u);
  }
}

// Requests that write no records say in one line what they did.
TEST(SnapCli, CommandsWithoutRecords) {
  struct Row {
    std::vector<std::string> args;
    const char* said;  // the one line on standard error ("": none says it was done)
    const char* scenario = "";  // of the stand-in ("": the built-in instance)
    int status = 0;
  };
  const Row rows[] = {
      // A request that fails does not say it was done.
      {{"-SNAPSHOT", "reset"}, "", "exporter_unreachable.scenario", 1},
      {{"-MONITOR", "lock"}, "", "exporter_unreachable.scenario", 1},
      {{"-SNAPSHOT", "reset"}, "dbprobe: monitor counters reset for all databases\n"},
      {{"-SNAPSHOT", "reset", "-DB", "SAMPLE"}, "dbprobe: monitor counters reset for database SAMPLE\n"},
      {{"-SNAPSHOT", "reset", "-MONITOR", "sort"},
       "dbprobe: monitor switches turned on: sort; monitor counters reset for all databases\n"},
      {{"-MONITOR", "lock"}, "dbprobe: monitor switches turned on: lock\n"},
      {{"-MONITOR", "ALL"},
       "dbprobe: monitor switches turned on: uow, statement, table, bufferpool, lock, sort, timestamp\n"},
  };
  for (const Row& row : rows) {
    const std::string& what = row.args[1];
    TempDir dir;
    std::vector<std::string> env;
    if (*row.scenario != '\0') env.push_back(std::string("DBPROBE_DB2_SCENARIO=") + DBPROBE_TEST_DATA + "/" + row.scenario);
    RunResult r = RunCli(row.args, dir.path(), env);
    EXPECT_EQ(r.status, row.status) << what << r.out << r.err;
    if (*row.said != '\0') {
      EXPECT_EQ(r.err, row.said) << what;
    } else {
      EXPECT_EQ(r.err.find(" reset for "), std::string::npos) << what << r.err;
      EXPECT_EQ(r.err.find("turned on"), std::string::npos) << what << r.err;
    }
    EXPECT_EQ(ReadFile(dir.file("dxcsv.del")), "") << what;
    EXPECT_EQ(ReadFile(dir.file("dx.DB2.snp")), "") << what;  // nothing saved
  }
}

// Paths a run must never wait on or trust: a size word from a pipe is not
// believed before its data arrives, and a FIFO where the save file goes is
// refused while the snapshot's records are still written.
TEST(SnapCli, PipesAreNeitherTrustedNorWaitedOn) {
  TempDir dir;
  const std::string cli = DBPROBE_CLI;
  // 8 bytes claiming a snapshot of 200 MB, then the end of the pipe.
  RunResult r = testsupport::RunProgram(
      "/bin/sh", {"-c", "printf '\\000\\000\\200\\014\\001\\000\\024\\000' | '" + cli +
                            "' -D2 -SNAPSHOT applications -CFG -"},
      dir.path());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("ends inside snapshot 1"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Increasing size of snapshot buffer"), std::string::npos) << r.err;

  ASSERT_EQ(mkfifo(dir.file("dx.DB2.snp").c_str(), 0600), 0);
  r = RunCli({"-D2", "-SNAPSHOT", "applications"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Snapshot file dx.DB2.snp is not a regular file"), std::string::npos)
      << r.err;
  EXPECT_FALSE(DataLines(SplitLines(ReadFile(dir.file("dxcsv.del")))).empty());
}

// An error file that cannot be written does not swallow the error it was to hold.
TEST(SnapCli, ErrorFileThatCannotBeWrittenShowsTheError) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("seterror.txt").c_str(), 0755), 0);
  RunResult r = RunCli({"-SNAPSHOT", "applications", "-CFG", "missing.snp"}, dir.path());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("File seterror.txt: open failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The error it was to hold: Error opening file missing.snp"), std::string::npos)
      << r.err;
}

}  // namespace
