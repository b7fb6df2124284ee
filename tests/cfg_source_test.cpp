// The configuration and alert configuration sources end to end through the
// command-line host: every request keyword against the built-in instance,
// the release ladders against scenarios of older releases and failing
// levels, and Configuration Files read back, damaged blocks among them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquire/config/cfg_getters.h"
#include "acquire/mon_info.h"
#include "acquire/config/cfg_state.h"
#include "support/stand_in.h"
#include "stream/raw_config.h"
#include "support/snap_run.h"
#include "support/test_support.h"
#include "support/test_context.h"

namespace {

using snaptest::LineType;
using testsupport::RunCli;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

// Data lines of the run's dxcsv.del in `dir`.
std::vector<std::string> Lines(const TempDir& dir) { return snaptest::DataLinesIn(dir); }

// True when `line` holds `part`.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct KeywordCase {
  std::vector<std::string> args;
  unsigned type;        // type of every record
  size_t records;
  const char* content;  // a piece of the first data line
};

TEST(CfgCli, EveryRequestKeywordGivesItsRecords) {
  const KeywordCase cases[] = {
      {{"-CONFIGURATION", "dbm"}, 98, 1, "98, \"DB2\", 4, 2816, 16000,"},
      {{"-CONFIGURATION", "db2"}, 98, 1, "\"C:\\PROGRA~1\\IBM\\SQLLIB\\java\\jdk\""},
      {{"-CONFIGURATION", "database", "-DB", "sample"}, 99, 1, "99, \"SAMPLE\", 2816, 2816, \"US\""},
      {{"-CONFIGURATION", "database", "-DB", "TOOLSDB"}, 99, 1, "\"S0000000.LOG\""},
      {{"-CONFIGURATION", "dbdirectory"}, 97, 3, "97, \"SAMPLE\", \"SAMPLE\", \"C:\", \"SQL00001\""},
      {{"-ALERT", "db2"}, 90, 1, "90, \"DB2\", 0, 0, 0, 100, 90, 0, 100, 90, 0, 95, 85, 0"},
      {{"-ALERT", "dbm"}, 90, 1, "\"DB2\""},
      {{"-ALERT", "database", "-DB", "SAMPLE"}, 91, 1, "91, \"DB2\", \"SAMPLE\", 0, 0, 0, 100, 90,"},
      {{"-ALERT", "databases", "-DB", "toolsdb"}, 91, 1, "\"DB2\", \"toolsdb\""},
      {{"-ALERT", "tablespace"}, 92, 1, "92, \"DB2\", 0, 0, 0, 90, 80, 0"},
      {{"-ALERT", "tablespaces"}, 92, 1, "\"DB2\""},
      {{"-ALERT", "container"}, 93, 1, "93, \"DB2\", 0, 0, 0, 90, 80, 0"},
      {{"-ALERT", "containers"}, 93, 1, "\"DB2\""},
  };
  for (const KeywordCase& c : cases) {
    TempDir dir;
    RunResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.status, 0) << c.args[1] << "\n" << r.out << r.err;
    std::vector<std::string> data = Lines(dir);
    ASSERT_EQ(data.size(), c.records) << c.args[1];
    for (const std::string& l : data) EXPECT_EQ(LineType(l), c.type) << l;
    EXPECT_TRUE(Has(data[0], c.content)) << data[0];
  }
}

struct LadderCase {
  const char* name;
  std::string scenario;                // the scenario file's text
  std::vector<std::string> args;       // besides -D2
  int status;                          // 0, or non-zero (any)
  size_t records;
  std::vector<const char*> present;    // trace and message pieces that must appear
  std::vector<const char*> absent;     // ... and must not
};

// A scenario line per alert of the table spaces, `count` of them.
std::string ManyAlerts(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "alert tablespaces " + std::to_string(5000 + i) + " 1 2 0 f\n";
  return text + "alert tablespaces 2002 70 80 1 f\n";
}

TEST(CfgCli, ReleaseLaddersAndFailures) {
  const LadderCase cases[] = {
      {"dbm release 5: base tokens only", "dbm_release 0x0500\n", {"-CONFIGURATION", "dbm"}, 0, 1,
       {"base done", "\"Database Manager Release 5\""}, {"v5.2 done"}},
      {"dbm release 7", "dbm_release 0x0700\n", {"-CONFIGURATION", "dbm"}, 0, 1,
       {"v5.2 done", "v6.1 done"}, {"v7.1 done"}},
      {"dbm release 10: no v9.1", "dbm_release 0x0a00\n", {"-CONFIGURATION", "dbm"}, 0, 1,
       {"v7.1 done", "v8.1 done", "v8.2 done"}, {"v9.1 done", "SQL5060N"}},
      {"dbm release 11, v8.2 unknown", "dbm_release 0x0b00\ndbm_reject_level v8.2\n",
       {"-CONFIGURATION", "dbm"}, 0, 1, {"v8.1 done", "v8.2 failed: SQL5060N", "v8.2 done"},
       {"v9.1 done", "SQLCode"}},
      {"dbm level error: later levels skipped, traced", "dbm_fail_level v6.1 -1032\n",
       {"-CONFIGURATION", "dbm"}, 1, 0,
       {"Get Database Manager Configuration (v6.1). SQLCode: -1032", "v7.1 done", "v9.1 done"},
       {}},
      {"db release 6", "db_release ORDERS 0x0600\n", {"-CONFIGURATION", "database", "-DB", "orders"},
       0, 1, {"\"Database Release 6\"", "v5.2 done"}, {"v6.1 done"}},
      {"db release 8, v7.2 unknown", "db_release ORDERS 0x0800\ndb_reject_level v7.2\n",
       {"-CONFIGURATION", "database", "-DB", "ORDERS"}, 0, 1,
       {"v7.1 done", "v8.2 failed: SQL5060N", "v7.2 done"}, {"v8.1 done", "SQLCode"}},
      {"db release 10, v8.2 unknown", "db_release ORDERS 0x0a00\ndb_reject_level v8.2\n",
       {"-CONFIGURATION", "database", "-DB", "ORDERS"}, 0, 1,
       {"v8.1 done", "v8.2 failed: SQL5060N"}, {"v9.1 done"}},
      {"db base warning: the ladder goes on", "db_release ORDERS 0x0b00\ndb_fail_level base 1234\n",
       {"-CONFIGURATION", "database", "-DB", "ORDERS"}, 0, 1,
       {"Get Database Configuration. SQLCode: 1234", "Continuing with warnings", "v9.1 done"}, {}},
      {"db base error: every level bypassed", "db_release ORDERS 0x0b00\ndb_fail_level base -1032\n",
       {"-CONFIGURATION", "database", "-DB", "ORDERS"}, 1, 0,
       {"v5.2 bypassed", "v6.1 bypassed", "v7.1 bypassed", "v7.2 bypassed", "v8.1 bypassed",
        "v8.2 bypassed"},
       {"v5.2 done"}},
      {"db level error bypasses the rest", "db_release ORDERS 0x0b00\ndb_fail_level v7.1 -1032\n",
       {"-CONFIGURATION", "database", "-DB", "ORDERS"}, 1, 0,
       {"v7.1 done", "v7.2 bypassed", "v8.2 bypassed"}, {"v7.2 done", "v9.1 done"}},
      {"database unknown", "db_release ORDERS 0x0b00\n", {"-CONFIGURATION", "database", "-DB", "NONE"},
       1, 0, {"Get Database Configuration. SQLCode: -1013"}, {}},
      {"database not named", "", {"-CONFIGURATION", "database"}, 1, 0, {"needs a database name"}, {}},
      {"empty directory: one empty record", "", {"-D8", "-CONFIGURATION", "dbdirectory"}, 0, 1,
       {"Open the database directory", "Read the database directory"}, {"SQLCode"}},
      {"directory read fails", "directory A A\ndirectory B B\nfail sqledgne_api -1032\n",
       {"-CONFIGURATION", "dbdirectory"}, 1, 0, {"Read (Open) Database Directory. SQLCode: -1032"},
       {}},
      {"old database alerts: 1021 has no slot, 1022 the last",
       "db_release ORDERS 0x0a00\nalert database 1021 7 8 1 x\nalert database 1022 5 6 2 y\n"
       "alert database 5000 1 1 1 z\n",
       {"-D9", "-ALERT", "database", "-DB", "ORDERS"}, 0, 1,
       {"#entries returned:3", "IndicatorID:5000", "Indicator Name:\n", "Indicator Name:runstats"},
       {}},
      {"alerts refused", "fail db2GetAlertCfg -1032\n", {"-ALERT", "dbm"}, 1, 0,
       {"Get Alert Configuration. SQLCode: -1032"}, {}},
      // At most 1024 indicators of an answer are read: the last one counts
      // only while the answer stays within them.
      {"1023 indicators", ManyAlerts(1022), {"-D6", "-ALERT", "tablespaces"}, 0, 1,
       {"#entries returned:1023", "80, 70, 1"}, {"indicators announced"}},
      {"1024 indicators", ManyAlerts(1023), {"-D6", "-ALERT", "tablespaces"}, 0, 1,
       {"#entries returned:1024", "80, 70, 1"}, {"indicators announced"}},
      {"1025 indicators", ManyAlerts(1024), {"-ALERT", "tablespaces"}, 0, 1,
       {"1025 indicators announced; 1024 read"}, {"80, 70, 1"}},
  };
  for (const LadderCase& c : cases) {
    TempDir dir;
    WriteFile(dir.file("case.scenario"), std::string("instance_name OLDINST\n") + c.scenario);
    // At debug level 2 the ladder's traces and every posted report show.
    std::vector<std::string> args = c.args;
    if (args[0].compare(0, 2, "-D") != 0) args.insert(args.begin(), "-D2");
    RunResult r = RunCli(args, dir.path(), {"DBPROBE_DB2_SCENARIO=" + dir.file("case.scenario")});
    EXPECT_EQ(r.status != 0, c.status != 0) << c.name << "\n" << r.err;
    std::vector<std::string> data = Lines(dir);
    EXPECT_EQ(data.size(), c.records) << c.name << "\n" << r.err;
    // What the run traced and reported, and the data line it wrote.
    const std::string seen = r.err + (data.empty() ? "" : data[0]);
    for (const char* p : c.present) EXPECT_TRUE(Has(seen, p)) << c.name << ": " << p << "\n" << r.err;
    for (const char* p : c.absent) EXPECT_FALSE(Has(seen, p)) << c.name << ": " << p << "\n" << r.err;
  }
}

TEST(CfgCli, TextsStayInTheirRoom) {
  // svcename has 14 bytes: a text of 13 or 14 characters is kept whole (the
  // 14th without a NUL), a 15th character is not.
  const struct {
    const char* value;
    const char* shown;
  } cases[] = {
      {"abcdefghijklm", "\"abcdefghijklm\", \"\", \"\", \"\""},
      {"abcdefghijklmn", "\"abcdefghijklmn\", \"\", \"\", \"\""},
      {"abcdefghijklmno", "\"abcdefghijklmn\", \"\", \"\", \"\""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir.file("s"), std::string("dbm_cfg 24 ") + c.value + "\n");
    RunResult r =
        RunCli({"-CONFIGURATION", "dbm"}, dir.path(), {"DBPROBE_DB2_SCENARIO=" + dir.file("s")});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> data = Lines(dir);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_TRUE(Has(data[0], c.shown)) << c.value << "\n" << data[0];
  }
}

TEST(CfgCli, AlertSlotsOfAnOldDatabase) {
  // Indicator 1021 leaves no trace; 1022 fills the last slot; the instance
  // name comes from the instance the run asked.
  TempDir dir;
  WriteFile(dir.file("s"), "instance_name OLDINST\ndb_release ORDERS 0x0a00\n"
                           "alert database 1021 7 8 1 x\nalert database 1022 5 6 2 y\n");
  RunResult r = RunCli({"-ALERT", "database", "-DB", "ORDERS"}, dir.path(),
                       {"DBPROBE_DB2_SCENARIO=" + dir.file("s")});
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> data = Lines(dir);
  ASSERT_EQ(data.size(), 1u);
  std::string zeros;
  for (int i = 0; i < 20 * 3; ++i) zeros += "0, ";
  EXPECT_TRUE(Has(data[0], "\"OLDINST\", \"ORDERS\", " + zeros + "6, 5, 2")) << data[0];
}

// Builds raw configuration records with the getters against the built-in instance.
std::string RawRecord(int (*getter)(const CfgWork&)) {
  StandIn("default");
  SessionMonInfo().instanceInfo = sqlm_collected{};  // the instance name comes from the instance
  EXPECT_EQ(EnsureCfgBuffer(SessionCfg()), 0);
  EXPECT_EQ(getter(testsupport::CfgSide()), 0);
  uint32_t length = 0;
  std::memcpy(&length, SessionCfg().buffer.get(), 4);
  return std::string(reinterpret_cast<const char*>(SessionCfg().buffer.get()), length);
}

// A Configuration File block: the 8-byte frame (length of what follows, raw
// type) and the bytes.
std::string Block(uint32_t length, uint32_t type, const std::string& bytes) {
  std::string b(8, '\0');
  std::memcpy(&b[0], &length, 4);
  std::memcpy(&b[4], &type, 4);
  return b + bytes;
}

std::string Framed(const std::string& raw) {
  uint32_t type = 0;
  std::memcpy(&type, raw.data() + 4, 4);
  return Block(static_cast<uint32_t>(raw.size()), type, raw);
}

struct FileCase {
  const char* name;
  std::string file;
  int status;
  std::vector<unsigned> types;  // types of the records, in order
  size_t badBlocks;             // blocks reported and skipped
};

TEST(CfgFile, BlocksAreConvertedOrReported) {
  const std::string dbm = RawRecord(getDBMCfg);
  const std::string dir = RawRecord(getDBDirFirst);
  const std::string alert = RawRecord(getAlertTspCfg);
  ASSERT_EQ(dbm.size(), 3096u);
  // The same record as the live run gives, read back.
  std::string longer = dbm + "x";
  std::memcpy(&longer[0], "\x19\x0c\0\0", 4);  // 3097 claimed by the record as well
  const FileCase cases[] = {
      {"records of three kinds", Framed(dbm) + Framed(dir) + Framed(alert), 0, {98, 97, 92}, 0},
      {"empty file", "", 0, {}, 0},
      {"block one byte short of its kind", Block(3095, 98, dbm.substr(0, 3095)) + Framed(alert), 0,
       {92}, 1},
      {"block one byte longer than its kind", Block(3097, 98, longer) + Framed(alert), 0, {92}, 1},
      {"frame and record disagree on the type", Block(3096, 99, dbm), 0, {}, 1},
      {"no raw kind", Block(16, 95, std::string(16, '\x01')) + Framed(dir), 0, {97}, 1},
      // As in a snapshot file, a length word too small for any content ends
      // what the file can be trusted with.
      {"block of no bytes", Framed(alert) + Block(0, 0, "") + Framed(dir), 1, {92}, 0},
      {"file ends inside a block", Framed(alert) + Framed(dbm).substr(0, 1000), 1, {92}, 0},
      {"file ends inside a frame", Framed(alert) + std::string("\x18\x0c", 2), 1, {92}, 0},
  };
  for (const FileCase& c : cases) {
    TempDir d;
    WriteFile(d.file("saved.cfg"), c.file);
    RunResult r = RunCli({"-D2", "-CONFIGURATION", "dbm", "-CFG", "saved.cfg"}, d.path());
    EXPECT_EQ(r.status != 0, c.status != 0) << c.name << "\n" << r.err;
    std::vector<std::string> data = Lines(d);
    std::vector<unsigned> types;
    for (const std::string& l : data) types.push_back(LineType(l));
    EXPECT_EQ(types, c.types) << c.name << "\n" << r.err;
    size_t bad = 0;
    for (size_t at = r.err.find("no whole raw configuration record"); at != std::string::npos;
         at = r.err.find("no whole raw configuration record", at + 1)) {
      ++bad;
    }
    EXPECT_EQ(bad, c.badBlocks) << c.name << "\n" << r.err;
  }
}

TEST(CfgFile, ReadBackGivesTheLiveRecord) {
  TempDir d;
  ASSERT_EQ(RunCli({"-CONFIGURATION", "dbm"}, d.path()).status, 0);
  std::vector<std::string> live = Lines(d);
  WriteFile(d.file("saved.cfg"), Framed(RawRecord(getDBMCfg)));
  ASSERT_EQ(RunCli({"-CONFIGURATION", "dbm", "-CFG", "saved.cfg"}, d.path()).status, 0);
  EXPECT_EQ(Lines(d), live);
}

}  // namespace
