// Snapshots taken from the simulated DB2 instance: buffer growth, the monitor
// version fall-back, monitor switches, counter reset, the saved snapshot file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquire/source_options.h"
#include "acquire/server/snap_check.h"
#include "acquire/server/snap_state.h"
#include "support/stand_in.h"
#include "base/diag.h"
#include "run/parms.h"
#include "support/snap_fixture.h"
#include "support/snap_run.h"
#include "support/test_context.h"

namespace {

using snaptest::DataLines;
using snaptest::LineType;
using snaptest::RunSnapSource;
using snaptest::SourceRun;
using testsupport::ReadFile;

// Joins the test data directory and a file name with a slash, so Data("snap_ladder.scenario")
// gives DBPROBE_TEST_DATA + "/snap_ladder.scenario".
std::string Data(const char* name) { return std::string(DBPROBE_TEST_DATA) + "/" + name; }

// Counts every match, including overlapping ones, because the next search starts one character
// after the last match rather than after its end: "aa" in "aaa" counts 2.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Column `name` of the data line `line`, by the heading line before it.
std::string Column(const std::vector<std::string>& lines, size_t line, const std::string& name) {
  // Splits on each ", " and always keeps the text after the last separator, so "1, 2, 3" gives
  // three cells and a line with no separator gives one.
  auto split = [](const std::string& l) {
    std::vector<std::string> cols;
    size_t start = 0;
    for (size_t p = l.find(", "); p != std::string::npos; p = l.find(", ", start)) {
      cols.push_back(l.substr(start, p - start));
      start = p + 2;
    }
    cols.push_back(l.substr(start));
    return cols;
  };
  size_t h = line;
  while (h > 0 && lines[h][0] != '"') --h;
  // Heading and data are split the same way, so a name's position in the heading is its position
  // in the data line.
  std::vector<std::string> head = split(lines[h]), data = split(lines[line]);
  // Heading cells hold the quoted name, so "rows_read" is matched as "\"rows_read\""; only
  // positions both lines have are compared, and "?" comes back when nothing matches.
  for (size_t i = 0; i < head.size() && i < data.size(); ++i) {
    if (head[i] == "\"" + name + "\"") return data[i];
  }
  return "?";
}

class SnapDb2 : public snaptest::SnapFixture {
 protected:
  void SetUp() override {
    SnapFixture::SetUp();
    StandIn("default");
  }
  void TearDown() override {
    StandIn("default");
    SnapFixture::TearDown();
  }
  // Sets the snapshot request `keyword` (and database) as the request check does.
  void Snapshot(const char* keyword, const char* db = "") {
    // Fills the snapshot keyword, its looked-up type and the database name; an empty db means no
    // database is named.
    CurrentSourceOptions().snapshot = keyword;
    CurrentSourceOptions().snapType = LookupSnapshotType(keyword);
    CurrentSourceOptions().dbName = db;
  }
  // Writes the keyword into the parms' monitor field and its looked-up type into the source
  // options; Monitor("") clears the switch request.
  void Monitor(const char* keyword) {
    std::strcpy(CurrentParms().monitor, keyword);
    CurrentSourceOptions().monType = LookupMonitorType(keyword);
  }
};

TEST_F(SnapDb2, ApplicationsSnapshotIsConvertedAndSaved) {
  Snapshot("applications");
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::string> data = DataLines(run.lines);
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(LineType(data[0]), 20u);
  int appls = 0;
  for (const std::string& l : data) appls += LineType(l) == 5;
  EXPECT_GT(appls, 1);
  // The file holds the snapshot exactly as DB2 returned it.
  std::string saved = ReadFile("dx.DB2.snp");
  ASSERT_EQ(saved.size(), SessionSnap().snapshotLength);
  EXPECT_EQ(saved, std::string(reinterpret_cast<const char*>(SessionSnap().buffer.get()), saved.size()));
  EXPECT_EQ(SessionMonInfo().outSize, saved.size());
  EXPECT_EQ(SessionSnap().monVersion, 8u);
  EXPECT_EQ(SessionSnap().db2Version, 9010000u);
}

// A first run with a 1 MB buffer learns the snapshot length L. The second run starts at ceil(L/5);
// for L = 1000 that is 200, doubled to 400, 800 and 1600, and only 1600 holds 1000. That gives
// three growth messages, three SQL1606W warnings and a final size of 8 × 200.
TEST_F(SnapDb2, SnapshotFiveTimesTheBufferTakesThreeDoublings) {
  Snapshot("applications");
  CurrentSourceOptions().memorySize = 1 << 20;
  ASSERT_EQ(RunSnapSource(SRC_SNAPSHOT).status, 0);
  uint32_t length = SessionSnap().snapshotLength;

  // Clears the first run's buffer so the second run starts from the new memorySize and not from
  // the 1 MB buffer.
  ResetSnapState(testsupport::SnapSide());
  testsupport::TestContext second;  // the second run: a fresh session and call
  ResetParmsDefault(&CurrentParms());
  Snapshot("applications");
  // (length + 4) / 5 is the length divided by five, rounded up: 1003 gives 201.
  CurrentSourceOptions().memorySize = static_cast<int32_t>((length + 4) / 5);
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(SessionSnap().bufferSize, 8u * ((length + 4) / 5));
  EXPECT_EQ(Count(run.out, "Increasing size of snapshot buffer to"), 3) << run.out;
  EXPECT_EQ(Count(run.out, "SQL1606W Size of full Database System Monitor output buffer"), 3);
  EXPECT_EQ(ReadFile("dx.DB2.snp").size(), length);
}

// A 64-byte buffer is too small for the instance snapshot, so it must grow at least once, and the
// record after the first data line still has type 1.
TEST_F(SnapDb2, BufferTooSmallForTheInstanceSnapshotGrowsToo) {
  Snapshot("db2");
  CurrentSourceOptions().memorySize = 64;
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_GT(Count(run.out, "Increasing size of snapshot buffer to"), 0);
  EXPECT_EQ(LineType(DataLines(run.lines).at(1)), 1u);
}

// The ladder scenario rejects monitor versions 8, 7 and 6 with SQL1610N and accepts 5. Each
// message pairs the DB2 version with the monitor version in parentheses. The debug level is raised
// only around the run and set back to 0 afterwards.
TEST_F(SnapDb2, VersionFallbackLadderEightToFive) {
  StandIn("scenario " + Data("snap_ladder.scenario"));
  Snapshot("applications");
  SetDebugLevel(1);
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  SetDebugLevel(0);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Unexpected version SQL1610N version: 9010000 (8)"), std::string::npos);
  EXPECT_NE(run.out.find("Getv6Snapshot Trying with version: 8010000 (7)"), std::string::npos);
  EXPECT_NE(run.out.find("Unexpected version SQL1610N version: 8010000 (7)"), std::string::npos);
  EXPECT_NE(run.out.find("Getv6Snapshot Trying with version: 7010000 (6)"), std::string::npos);
  EXPECT_NE(run.out.find("Getv6Snapshot Trying with version: 6010000 (5)"), std::string::npos);
  EXPECT_EQ(Count(run.out, "Unexpected version SQL1610N"), 3) << run.out;
  EXPECT_EQ(SessionSnap().monVersion, 5u);
  std::vector<std::string> data = DataLines(run.lines);
  bool found = false;
  for (const std::string& l : data) found |= l.find("\"ladder_app\"") != std::string::npos;
  EXPECT_TRUE(found) << run.out;
}

// A highest version of 4 rejects all four tries from 8 down to 5. That gives four SQL1610N
// messages, leaves monVersion at the last version tried (5), gives no records and fails the
// request.
TEST_F(SnapDb2, VersionRejectedAtFiveFailsTheRequest) {
  StandIn("scenario " + Data("snap_ladder.scenario"));
  StandIn("highest-mon-version 4");  // rejects every stream version
  Snapshot("applications");
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_TRUE(run.lines.empty());
  EXPECT_EQ(Count(run.out, "Unexpected version SQL1610N"), 4) << run.out;
  EXPECT_NE(run.out.find("Unexpected version SQL1610N version: 6010000 (5)"), std::string::npos);
  EXPECT_EQ(SessionSnap().monVersion, 5u);
  // The error may be in seterror.txt or in the run's output, so both are searched together.
  std::string err = ReadFile("seterror.txt") + run.out;
  EXPECT_NE(err.find("Source: Snapshot applications ALL"), std::string::npos) << err;
}

// states follows the order of names in the test, from UOW at index 0 to TIMESTAMP at index 6.
struct SwitchCase {
  const char* keyword;
  const char* states[7];  // ON/OFF per group after the request
};

TEST_F(SnapDb2, MonitorSwitchRequestsProduceNoRecords) {
  const SwitchCase cases[] = {
      // "lock" sends 2 (leave) for every other group: uow stays on.
      {"lock", {"ON", "OFF", "OFF", "OFF", "ON", "OFF", "OFF"}},
      {"all", {"ON", "ON", "ON", "ON", "ON", "ON", "ON"}},
      {"statement", {"ON", "ON", "OFF", "OFF", "OFF", "OFF", "OFF"}},
      {"timestamp", {"ON", "OFF", "OFF", "OFF", "OFF", "OFF", "ON"}},
  };
  const char* names[] = {"UOW Switch", "STATEMENT Switch", "TABLE Switch", "BUFFERPOOL Switch",
                         "LOCK Switch", "SORT Switch", "TIMESTAMP Switch"};
  for (const SwitchCase& c : cases) {
    StandIn("scenario " + Data("snap_switches.scenario"));
    // Clears the snapshot state before each case so one keyword's run can't carry over into the
    // next.
    ResetSnapState(testsupport::SnapSide());
    Monitor(c.keyword);
    SetDebugLevel(7);
    SourceRun run = RunSnapSource(SRC_SNAPSHOT);
    SetDebugLevel(0);
    EXPECT_EQ(run.status, 0) << c.keyword << run.out;
    EXPECT_TRUE(run.lines.empty()) << c.keyword;
    EXPECT_NE(run.out.find("(7)dbprobe.DBSetMonSwitches Return from Monitor Switch settings:"),
              std::string::npos)
        << run.out;
    const std::string switches = StandIn("switches");
    ASSERT_EQ(switches.size(), 7u) << switches;
    for (int i = 0; i < 7; ++i) {
      char line[80];
      // The name is left-justified and padded to 20 characters, so the line matches the program's
      // aligned output exactly.
      std::snprintf(line, sizeof line, "%d - %-20s : %s\n", i + 1, names[i], c.states[i]);
      EXPECT_NE(run.out.find(line), std::string::npos) << c.keyword << ": " << line << run.out;
      EXPECT_EQ(switches[i], std::strcmp(c.states[i], "ON") == 0 ? '1' : '0')
          << c.keyword << " group " << i + 1;
    }
    // A later snapshot in the same process shows the time-stamp switch's state
    // and set time in its switch columns, like the other six.
    ResetSnapState(testsupport::SnapSide());
    // Clearing the monitor request and asking for the db2 snapshot makes this a plain snapshot.
    // Snapshot("") afterwards leaves only the next case's switch request.
    Monitor("");
    Snapshot("db2");
    SourceRun snap = RunSnapSource(SRC_SNAPSHOT);
    Snapshot("");
    size_t row = 0;
    while (row < snap.lines.size() && (snap.lines[row][0] == '"' || LineType(snap.lines[row]) != 1)) ++row;
    ASSERT_LT(row, snap.lines.size()) << c.keyword;
    // Index 6 is the TIMESTAMP group.
    const bool on = std::strcmp(c.states[6], "ON") == 0;
    EXPECT_EQ(Column(snap.lines, row, "timestamp_sw.output_state"), on ? "1" : "0") << c.keyword;
    // The set time is empty exactly when the switch is off.
    EXPECT_EQ(Column(snap.lines, row, "timestamp_sw.switch_set_time").empty(), !on) << c.keyword;
  }
}

TEST_F(SnapDb2, ResetWithAndWithoutADatabaseName) {
  // Counters of every database before, after resetting one, after resetting all.
  auto readsByDb = [this]() {
    // Each call starts from a cleared state, a new context and default parms, so every database
    // snapshot is taken as a separate run. Each call returns (alias, rows_read) pairs from the
    // type-13 records.
    ResetSnapState(testsupport::SnapSide());
    testsupport::TestContext fresh;  // a fresh session and call for each run
    ResetParmsDefault(&CurrentParms());
    Snapshot("database");
    SourceRun run = RunSnapSource(SRC_SNAPSHOT);
    std::vector<std::pair<std::string, std::string>> v;
    for (size_t i = 0; i < run.lines.size(); ++i) {
      if (run.lines[i][0] != '"' && LineType(run.lines[i]) == 13) {
        v.emplace_back(Column(run.lines, i, "input_db_alias"), Column(run.lines, i, "rows_read"));
      }
    }
    return v;
  };
  auto before = readsByDb();
  // At least two databases with nonzero reads are needed so that resetting one can be told apart
  // from resetting all.
  ASSERT_GE(before.size(), 2u);
  for (auto& db : before) ASSERT_NE(db.second, "0") << db.first;

  ResetSnapState(testsupport::SnapSide());
  Snapshot("reset", "SAMPLE");
  SourceRun one = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(one.status, 0) << one.out;
  EXPECT_TRUE(one.lines.empty());
  auto afterOne = readsByDb();
  ASSERT_EQ(afterOne.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    // The pairs are compared by position, which relies on the databases coming in the same order
    // each run; the alias cell keeps its quotes.
    if (afterOne[i].first == "\"SAMPLE\"") {
      EXPECT_EQ(afterOne[i].second, "0");
    } else {
      EXPECT_EQ(afterOne[i].second, before[i].second) << afterOne[i].first;
    }
  }

  ResetSnapState(testsupport::SnapSide());
  Snapshot("reset");
  SourceRun all = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_TRUE(all.lines.empty());
  for (auto& db : readsByDb()) EXPECT_EQ(db.second, "0") << db.first;
}

TEST_F(SnapDb2, ResetFailureIsReportedWithItsSource) {
  StandIn("scenario " + Data("db2_v8_server.scenario"));
  // Forcing sqlmrset to return -1032 makes the reset fail, and the error source must name the
  // database.
  StandIn("force sqlmrset -1032");
  Snapshot("reset", "ORDERS");
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_NE(run.status, 0);
  std::string err = ReadFile("seterror.txt") + run.out;
  EXPECT_NE(err.find("Source: Reset Monitor data for database ORDERS"), std::string::npos) << err;
}

// The node name goes between "dx." and "DB2.snp". This scenario reports monitor version 7 and DB2
// version 8020000.
TEST_F(SnapDb2, NodeNameGoesIntoTheSnapshotFileName) {
  StandIn("scenario " + Data("snap_node.scenario"));
  Snapshot("applications");
  CurrentSourceOptions().nodeName = "NODE1";
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadFile("dx.NODE1.DB2.snp").size(), SessionSnap().snapshotLength);
  EXPECT_EQ(SessionSnap().monVersion, 7u);  // SQL0802 in the version table
  EXPECT_EQ(SessionSnap().db2Version, 8020000u);
}

// The second save appends, so the file grows by exactly the second snapshot's length and two
// writes are counted.
TEST_F(SnapDb2, SavesOfOneProcessAccumulateInTheFile) {
  Snapshot("applications");
  ASSERT_EQ(RunSnapSource(SRC_SNAPSHOT).status, 0);
  size_t first = ReadFile("dx.DB2.snp").size();
  Snapshot("database");
  ASSERT_EQ(RunSnapSource(SRC_SNAPSHOT).status, 0);
  EXPECT_EQ(ReadFile("dx.DB2.snp").size(), first + SessionSnap().snapshotLength);
  EXPECT_EQ(SessionSnap().file.snapshotsWritten, 2u);
}

// The save file is a copy: its records are still printed, and the run fails.
TEST_F(SnapDb2, SnapshotFileThatCannotBeWrittenStillDeliversAndFailsTheRun) {
  Snapshot("applications");
  // A directory at the save path makes opening the file for writing fail. The records are still
  // delivered and the status is 4.
  ASSERT_EQ(mkdir("dx.DB2.snp", 0755), 0);  // a directory where the file should go
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(run.status, 4) << run.out;
  EXPECT_FALSE(DataLines(run.lines).empty());
  std::string err = ReadFile("seterror.txt") + run.out;
  EXPECT_NE(err.find("Error opening (w) file dx.DB2.snp"), std::string::npos) << err;
}

TEST_F(SnapDb2, HealthSnapshotRenumbersTheInstanceGroups) {
  CurrentSourceOptions().health = "db2";
  // The health type is stored as both healthType and snapType, and the instance groups come out as
  // 50020 then 50001.
  CurrentSourceOptions().healthType = CurrentSourceOptions().snapType = LookupHealthType("db2");
  SourceRun run = RunSnapSource(SRC_HEALTH);
  ASSERT_EQ(run.status, 0) << run.out;
  std::vector<std::string> data = DataLines(run.lines);
  ASSERT_GE(data.size(), 2u);
  EXPECT_EQ(LineType(data[0]), 50020u);
  EXPECT_EQ(LineType(data[1]), 50001u);
}

// Each row names a failure, an optional call to force, the connection inputs and the error source
// text expected in the output.
struct FailureCase {
  const char* what;
  const char* forcedCall;  // call forced to fail with -1032 (nullptr: none)
  const char* node;
  const char* user;
  const char* db;
  const char* source;      // the source text of the DB2 error
};

// Every case uses the password "wrong"; only a named user (db2inst1) or node turns that into an
// attach failure. An empty node gives "Attach to  user" with two spaces.
TEST_F(SnapDb2, Db2FailuresBeforeTheSnapshotEndTheRequest) {
  const FailureCase cases[] = {
      {"wrong password", nullptr, "", "db2inst1", "", "Source: Attach to  user db2inst1\nMessage:"},
      {"unknown node", nullptr, "NOWHERE", "", "", "Source: Attach to NOWHERE user \nMessage:"},
      {"unknown database", nullptr, "", "", "NOSUCH", "Source: Get Database Configuration\n"},
      {"first snapshot fails", "sqlmonss", "", "", "", "Source: check\nMessage:"},
      {"snapshot fails", "db2GetSnapshot", "", "", "", "Source: Snapshot applications ALL\n"},
  };
  for (const FailureCase& c : cases) {
    StandIn("scenario " + Data("db2_v8_server.scenario"));
    // Only rows with a forced call add the force to the scenario.
    if (c.forcedCall != nullptr) StandIn(std::string("force ") + c.forcedCall + " -1032");
    ResetSnapState(testsupport::SnapSide());
    Snapshot("applications", c.db);
    CurrentSourceOptions().nodeName = c.node;
    CurrentSourceOptions().userName = c.user;
    CurrentSourceOptions().password = "wrong";
    SourceRun run = RunSnapSource(SRC_SNAPSHOT);
    EXPECT_EQ(run.status, 4) << c.what << run.out;
    EXPECT_TRUE(run.lines.empty()) << c.what;
    EXPECT_NE(run.out.find(c.source), std::string::npos) << c.what << "\n" << run.out;
    // DB2's message text follows, then the SQLSTATE's.
    EXPECT_NE(run.out.find("SQLSTATE"), std::string::npos) << c.what << "\n" << run.out;
  }
}

// sqlcode 0 and 100 return 0 and print nothing. Any other code, a positive warning such as 1606
// included, returns 4. A 700-character source is shortened so the first line ends within 11 + 511
// characters.
TEST_F(SnapDb2, CheckErrorJudgesCodesAndKeepsToItsBuffer) {
  const int32_t ok[] = {0, 100};
  for (int32_t code : ok) {
    sqlca ca{};
    ca.sqlcode = code;
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_error("quiet", ca), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  sqlca ca{};
  ca.sqlcode = 1606;  // a positive warning is an error here too
  std::memcpy(ca.sqlstate, "01000", 5);
  std::string source(700, 's');
  testing::internal::CaptureStdout();
  EXPECT_EQ(check_error(source.c_str(), ca), 4);
  std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 is a prefix test: the output must start with this text.
  ASSERT_EQ(out.rfind("*** Error. Source: sss", 0), 0u) << out;
  EXPECT_LE(out.find('\n'), std::strlen("*** Error. ") + 511);
}

// With no snapshot, monitor or reset request set, the run fails with a message naming getSnapshot.
TEST_F(SnapDb2, NoRequestAtAllIsAnError) {
  SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_NE(run.status, 0);
  std::string err = ReadFile("seterror.txt") + run.out;
  EXPECT_NE(err.find("No request to process in getSnapshot.local rc(0)"), std::string::npos)
      << err;
}

}  // namespace
