// The simulated instance's attach, configuration, directory and alert calls,
// and its scenario files: fault settings give their SQL codes, malformed
// scenarios are reported with file and line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db2/db2api.h"
#include "sim/db2sim.h"
#include "support/sim_request.h"
#include "support/test_support.h"

namespace {

// Joins the directory named by the DBPROBE_TEST_DATA macro and the file name with a slash, so
// Data("x.scenario") gives "<data dir>/x.scenario".
std::string Data(const char* name) { return std::string(DBPROBE_TEST_DATA) + "/" + name; }

// sqlerrmc is not zero-terminated, so the text is cut to sqlerrml bytes instead of being read up
// to a terminator.
std::string Tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml)); }

// g_db2sim is state shared by the whole process, so each test starts and ends on the built-in
// instance and no scenario loaded here reaches the next test.
class Db2SimApi : public ::testing::Test {
 protected:
  void SetUp() override { Db2SimUseDefault(); }
  void TearDown() override { Db2SimUseDefault(); }
};

// A null node and an empty node both mean the local instance: the empty-node cases fail on
// credentials, not with node-not-found. Node and user names match in any case, so "dbsrv01" and
// "DB2ADMIN" pass.
TEST_F(Db2SimApi, AttachChecksNodeAndCredentials) {
  struct Case {
    const char* node;
    const char* user;
    const char* password;
    int32_t code;
  } cases[] = {
      {nullptr, nullptr, nullptr, 0},
      {"DBSRV01", "db2admin", "db2admin", 0},
      {"dbsrv01", "DB2ADMIN", "db2admin", 0},
      {"", "DB2ADMIN", "wrong", kSqlSecurityFailed},
      {"", "someone", "db2admin", kSqlSecurityFailed},
      {"", "DB2ADMIN", nullptr, kSqlSecurityFailed},
      {"NOWHERE", nullptr, nullptr, kSqlNodeNotFound},
  };
  for (const Case& c : cases) {
    // The attach call takes non-const char*, so each text is copied into a string whose buffer is
    // passed, while a null case stays null to exercise the missing-argument path.
    std::string node = c.node ? c.node : "", user = c.user ? c.user : "",
                pw = c.password ? c.password : "";
    sqlca ca;
    int32_t rc = sqleatin_api(c.node ? &node[0] : nullptr, c.user ? &user[0] : nullptr,
                              c.password ? &pw[0] : nullptr, &ca);
    EXPECT_EQ(rc, c.code) << node << "/" << user << "/" << pw;
    // The returned code and the sqlca's sqlcode must agree for every case, success included.
    EXPECT_EQ(ca.sqlcode, c.code);
    if (c.code == kSqlSecurityFailed) {
      EXPECT_EQ(std::string(ca.sqlstate, 5), "08001");
      // The comparison includes the 0xFF byte that separates sqlca tokens, so a change of
      // separator or token order fails here.
      EXPECT_EQ(Tokens(ca), "24\xFFUSERNAME AND/OR PASSWORD INVALID");
    }
  }
}

// Asks the database manager configuration for tokens; returns the SQL code.
int32_t Dbm(std::vector<uint16_t> tokens, std::vector<std::vector<char>>* values, sqlca* ca) {
  // Each value gets 300 bytes prefilled with 'x', so a test can see exactly how many bytes the
  // call wrote.
  values->assign(tokens.size(), std::vector<char>(300, 'x'));
  std::vector<sqlfupd> list;
  // Each sqlfupd pairs a token with a pointer into the caller's vectors, which outlive the call.
  for (size_t i = 0; i < tokens.size(); ++i) list.push_back({tokens[i], (*values)[i].data()});
  return sqlfxsys(static_cast<unsigned short>(list.size()), list.data(), ca);
}

int32_t Db(const char* alias, std::vector<uint16_t> tokens, std::vector<std::vector<char>>* values,
           sqlca* ca) {
  values->assign(tokens.size(), std::vector<char>(300, 'x'));
  std::vector<sqlfupd> list;
  for (size_t i = 0; i < tokens.size(); ++i) list.push_back({tokens[i], (*values)[i].data()});
  // sqlfxdb takes a non-const alias, so the alias is copied into a writable string.
  std::string a = alias;
  return sqlfxdb(&a[0], static_cast<unsigned short>(list.size()), list.data(), ca);
}

TEST_F(Db2SimApi, ConfigurationValuesFillTheirRoomOnly) {
  std::vector<std::vector<char>> v;
  sqlca ca;
  // Going by the checks below, the second and third tokens answer as numdb and svcename, and 815
  // is a token the instance knows but has no value for.
  ASSERT_EQ(Dbm({SQLF_KTN_RELEASE, 6, 24, 815}, &v, &ca), 0);
  uint16_t release;
  std::memcpy(&release, v[0].data(), 2);
  EXPECT_EQ(release, SQLF_RELEASE_V9);
  EXPECT_EQ(v[0][2], 'x');  // two bytes written, no more
  uint16_t numdb;
  std::memcpy(&numdb, v[1].data(), 2);
  EXPECT_EQ(numdb, 8);
  EXPECT_STREQ(v[2].data(), "db2c_DB2");  // svcename: a text with its zero
  EXPECT_EQ(v[2][14], 'x');               // room 14: nothing written beyond it
  EXPECT_EQ(v[3][0], 0);                  // a known token without a value: zero
  // The alias is given in lower case and still found.
  ASSERT_EQ(Db("sample", {SQLF_DBTN_RELEASE, 15}, &v, &ca), 0);
  uint16_t maxlocks;
  std::memcpy(&maxlocks, v[1].data(), 2);
  EXPECT_EQ(maxlocks, 22);
  // An unknown alias fails with database-not-found before any token is looked at.
  EXPECT_EQ(Db("NOSUCHDB", {SQLF_DBTN_RELEASE}, &v, &ca), kSqlDbNotFound);
  EXPECT_EQ(Dbm({9999}, &v, &ca), kSqlBadCfgToken);
  // The rejected token number comes back as the message token, so 9999 becomes the text "9999".
  EXPECT_EQ(Tokens(ca), "9999");
}

TEST_F(Db2SimApi, ReleaseDecidesWhichLevelsAreKnown) {
  // An empty text means the scenario loaded, and any other text is the error.
  ASSERT_EQ(Db2SimUseScenario(Data("db2_v8_server.scenario")), "");
  std::vector<std::vector<char>> v;
  sqlca ca;
  EXPECT_EQ(Dbm({312, 601, 701, 802, 807}, &v, &ca), 0);  // up to v8.2 with release 10
  EXPECT_EQ(Dbm({849}, &v, &ca), kSqlBadCfgToken);        // v9.1 is unknown
  EXPECT_EQ(Db("ORDERS", {809}, &v, &ca), 0);
  // "orders" finds the database (the answer is a bad token, not a missing database), so aliases
  // match in any case, and 846 lies above this release's levels.
  EXPECT_EQ(Db("orders", {846}, &v, &ca), kSqlBadCfgToken);

  ASSERT_EQ(Db2SimUseScenario(Data("db2_v9_faults.scenario")), "");
  EXPECT_EQ(Dbm({802}, &v, &ca), 0);                    // v8.1 still answered
  EXPECT_EQ(Dbm({807}, &v, &ca), kSqlBadCfgToken);      // v8.2 rejected by the scenario
  // A level refused by the scenario carries SQLSTATE 22530 along with the bad-token code.
  EXPECT_EQ(std::string(ca.sqlstate, 5), "22530");
  EXPECT_EQ(Dbm({849}, &v, &ca), kSqlBadCfgToken);
  EXPECT_EQ(Db("SAMPLE", {58}, &v, &ca), 0);            // v7.1
  EXPECT_EQ(Db("SAMPLE", {605}, &v, &ca), kSqlBadCfgToken);  // v7.2 rejected
}

TEST_F(Db2SimApi, DirectoryScanGivesEveryEntryThenEnds) {
  unsigned short handle = 0, count = 0;
  sqlca ca;
  // A null path opens the system database directory, and the call returns a scan handle and the
  // entry count.
  ASSERT_EQ(sqledosd_api(nullptr, &handle, &count, &ca), 0);
  ASSERT_EQ(count, 3);
  std::vector<std::string> aliases;
  for (int i = 0; i < count; ++i) {
    sqledinfo* e = nullptr;
    ASSERT_EQ(sqledgne_api(handle, &e, &ca), 0);
    // Aliases are fixed-width and blank-padded, not zero-terminated, so exactly SQL_ALIAS_SZ bytes
    // are copied: "SAMPLE" arrives as "SAMPLE  ".
    aliases.push_back(std::string(e->alias, SQL_ALIAS_SZ));
  }
  EXPECT_EQ(aliases, (std::vector<std::string>{"SAMPLE  ", "TOOLSDB ", "HOSTDB  "}));
  sqledinfo* e = nullptr;
  // After the counted entries the next call reports the end of the scan, not an error.
  EXPECT_EQ(sqledgne_api(handle, &e, &ca), kSqlDirScanEnd);
  // A handle other than the open one is refused.
  EXPECT_EQ(sqledcls_api(static_cast<unsigned short>(handle + 1), &ca), kSqlBadParameter);
  EXPECT_EQ(sqledcls_api(handle, &ca), 0);
  // Once closed, the handle is unknown to get-next as well.
  EXPECT_EQ(sqledgne_api(handle, &e, &ca), kSqlBadParameter);  // closed
  char path[] = "D:";
  // The built-in instance has no directory on a named drive path.
  EXPECT_EQ(sqledosd_api(path, &handle, &count, &ca), kSqlNoDirectory);
}

TEST_F(Db2SimApi, AlertAnswersAreAllocatedUntilFreed) {
  struct Case {
    uint32_t objType;
    const char* db;
    uint32_t count;
    int32_t code;
  } cases[] = {
      {DB2ALERTCFG_OBJTYPE_DBM, nullptr, 4, 0},
      {DB2ALERTCFG_OBJTYPE_DATABASE, "SAMPLE", 17, 0},
      {DB2ALERTCFG_OBJTYPE_TABLESPACES, nullptr, 2, 0},
      {DB2ALERTCFG_OBJTYPE_TS_CONTAINERS, nullptr, 2, 0},
      {DB2ALERTCFG_OBJTYPE_DATABASE, "NOSUCHDB", 0, kSqlDbNotFound},
      {DB2ALERTCFG_OBJTYPE_DATABASE, nullptr, 0, kSqlBadParameter},
      {77, nullptr, 0, kSqlBadParameter},
  };
  for (const Case& c : cases) {
    std::string db = c.db ? c.db : "";
    // Value-initialised so that ioNumIndicators starts at 0 and pioIndicators at null, which the
    // failing cases must leave unchanged.
    db2GetAlertCfgData d{};
    d.iObjType = c.objType;
    d.piDbname = c.db ? &db[0] : nullptr;
    sqlca ca;
    // ASSERT stops the case at once, because the checks that follow read the answer's indicators.
    ASSERT_EQ(db2GetAlertCfg(db2Version810, &d, &ca), c.code) << c.objType;
    EXPECT_EQ(d.ioNumIndicators, c.count) << c.objType;
    if (c.count > 0) {
      EXPECT_NE(d.pioIndicators[0].poFormula, nullptr);
      // The simulation keeps each answer in g_db2sim.alertAnswers until it is freed, and every
      // case frees its answer before the next one, so one answer is live at a time.
      EXPECT_EQ(g_db2sim.alertAnswers.size(), 1u);
    }
    // Freeing also succeeds after a failed call, when nothing was handed out.
    EXPECT_EQ(db2GetAlertCfgFree(db2Version810, &d, &ca), 0);
    EXPECT_EQ(d.pioIndicators, nullptr);
    // Freeing nulls the caller's pointer and drops the kept answer, so nothing lingers between
    // cases.
    EXPECT_TRUE(g_db2sim.alertAnswers.empty());
  }
  db2GetAlertCfgData bogus{};
  db2GetAlertCfgInd ind{};
  // Points at memory the simulation never handed out, which the free call must refuse with
  // bad-parameter.
  bogus.pioIndicators = &ind;
  sqlca ca;
  EXPECT_EQ(db2GetAlertCfgFree(db2Version810, &bogus, &ca), kSqlBadParameter);
}

TEST_F(Db2SimApi, ScenarioDescribesTheInstance) {
  ASSERT_EQ(Db2SimUseScenario(Data("db2_v8_server.scenario")), "");
  // A DB2 instance-level request with a 65536-byte buffer.
  simtest::SimRequest r(SQLMA_DB2, "", 65536);
  sqlm_collected c;
  sqlca ca;
  ASSERT_EQ(r.TakeCollected(&c, &ca), 0);
  EXPECT_EQ(std::string(c.server_prdid), "SQL08020");
  EXPECT_EQ(std::string(c.server_instance_name), "db2inst1");
  EXPECT_EQ(c.time_zone_disp, -18000);
  EXPECT_EQ(c.time_stamp.seconds, 1796623200u);
  // Switch states come from the scenario's switch settings, not from the built-in defaults.
  EXPECT_EQ(c.group_states[SQLM_LOCK_SW].output_state, static_cast<sqluint32>(SQLM_ON));
  EXPECT_EQ(c.group_states[SQLM_SORT_SW].output_state, static_cast<sqluint32>(SQLM_OFF));

  // Version 8 is refused with the token the fallback looks for; 7 is answered.
  EXPECT_EQ(r.Take(&ca), kSqlBadMonParm);
  EXPECT_EQ(Tokens(ca), "version");
  // The same request succeeds once it asks for monitor version 7.
  r.data.iVersion = 7;
  EXPECT_EQ(r.Take(&ca), 0);

  // The scenario's password contains a space, and "s3cret" alone, a prefix of it, must not match.
  char user[] = "db2inst1", good[] = "s3cret pass", bad[] = "s3cret";
  EXPECT_EQ(sqleatin_api(nullptr, user, good, &ca), 0);
  EXPECT_EQ(sqleatin_api(nullptr, user, bad, &ca), kSqlSecurityFailed);

  unsigned short handle = 0, count = 0;
  ASSERT_EQ(sqledosd_api(nullptr, &handle, &count, &ca), 0);
  // The v8 scenario's directory holds two entries, where the built-in one holds three.
  EXPECT_EQ(count, 2);
  sqledcls_api(handle, &ca);
}

// An answer too large for the buffer is kept: the retry with room gets the
// same bytes without a second build, and any other call drops it.
TEST_F(Db2SimApi, AnswerTooLargeIsKeptForTheRetry) {
  sqlma_one ma{};  // readable by an instance of either release
  ma.obj_num = 1;
  ma.obj_type = SQLMA_APPLINFO_ALL;
  // 1 MiB always holds the answer, and 64 bytes never do.
  std::vector<char> big(1 << 20), small(64);
  db2GetSnapshotData d{};
  d.piSqlmaData = &ma;
  d.iVersion = SQLM_DBMON_VERSION9;
  sqlca ca;
  // Only the buffer changes between calls, so every call repeats the same request.
  auto take = [&](std::vector<char>& buf) {
    d.poBuffer = buf.data();
    d.iBufferSize = static_cast<db2Uint32>(buf.size());
    return db2GetSnapshot(db2Version810, &d, &ca);
  };
  // snapshotsBuilt counts how many answers the simulation built, so the worked counts below are
  // relative to this value.
  const uint64_t before = g_db2sim.snapshotsBuilt;
  EXPECT_EQ(take(small), kSqlBufferFull);
  // The second too-small call reuses the kept answer, and so does the large call after it: the
  // three calls cost one build.
  EXPECT_EQ(take(small), kSqlBufferFull);
  ASSERT_EQ(take(big), 0);
  EXPECT_EQ(g_db2sim.snapshotsBuilt, before + 1);
  EXPECT_FALSE(g_db2sim.kept.valid);  // handed out whole, then dropped
  // The kept answer was dropped when handed out, so this call builds a second one.
  EXPECT_EQ(take(small), kSqlBufferFull);
  ASSERT_EQ(sqlmrset(0, nullptr, 1, nullptr, &ca), 0);  // a change of state
  ASSERT_EQ(take(big), 0);
  // The third build is the retry after sqlmrset dropped the kept answer: the builds were the first
  // small call, the small call after handing out, and this retry.
  EXPECT_EQ(g_db2sim.snapshotsBuilt, before + 3);
}

TEST_F(Db2SimApi, ForcedCodesAnswerTheirCallOnly) {
  ASSERT_EQ(Db2SimUseScenario(Data("db2_v9_faults.scenario")), "");
  simtest::SimRequest r(SQLMA_DB2, "", 65536);
  sqlca ca;
  // The faults scenario forces the not-started code, with SQLSTATE 57019, on the call Take uses.
  EXPECT_EQ(r.Take(&ca), kSqlNotStarted);
  EXPECT_EQ(std::string(ca.sqlstate, 5), "57019");
  sqlm_collected c;
  // The same request through TakeCollected is answered, so the forced code does not spread to
  // other calls.
  EXPECT_EQ(r.TakeCollected(&c, &ca), 0);
  unsigned short handle = 0, count = 0;
  // The scenario also forces the directory open to report no directory.
  EXPECT_EQ(sqledosd_api(nullptr, &handle, &count, &ca), kSqlNoDirectory);
}

TEST_F(Db2SimApi, MalformedScenariosNameFileAndLine) {
  struct Case {
    const char* text;
    int line;
    const char* what;
  } cases[] = {
      {"product_id SQL09010\nbogus 1\n", 2, "\"bogus\" is not a scenario keyword"},
      {"group dbase\n  db_name X\n  group appl\n  end\n", 1, "group \"dbase\" is not closed"},
      {"end\n", 1, "\"end\" without an open group"},
      {"group appl\nend\n", 1, "must be nested"},
      {"group dbase\n  group stmt\n  end\nend\n", 2, "cannot be nested in \"dbase\""},
      {"group dbase\n  locks_held lots\nend\n", 2, "\"lots\" is not a number"},
      {"group dbase\n  locks_held 4294967296\nend\n", 2, "out of range"},
      {"group dbase\n  db_conn_time 12.x\nend\n", 2, "is not seconds[.microseconds]"},
      {"group dbase\n  db_name \"SAMPLE\nend\n", 2, "unterminated quoted text"},
      {"group nothing\nend\n", 1, "is not a monitor group name"},
      {"group db2\nend\ngroup db2\nend\n", 3, "one \"db2\" group only"},
      {"group dbase\n  db_name\nend\n", 2, "takes one value"},
      {"highest_monitor_version 12\n", 1, "is not a number from 5 to 9"},
      {"fail sqlpoke -1\n", 1, "is not a client API call"},
      {"fail db2GetSnapshot 0\n", 1, "is not a non-zero number"},
      {"switch everything on\n", 1, "is not a monitor switch"},
      {"dbm_cfg 9999 1\n", 1, "is not a database manager configuration token"},
      {"db_cfg SAMPLE 3 1 2\n", 1, "takes a database, a token and a value"},
      {"dbm_reject_level v10\n", 1, "is not a configuration level"},
      {"directory A B type=odd\n", 1, "is not indirect, remote, home or dce"},
      {"alert table 1 0 0 0 f\n", 1, "is not dbm, database, tablespaces or containers"},
  };
  // Each malformed text gets its own file in a temporary directory, so the file name in each error
  // is distinct.
  testsupport::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.file("s" + std::to_string(++n) + ".scenario");
    testsupport::WriteFile(path, c.text);
    std::string err = Db2SimUseScenario(path);
    std::string where = path + ":" + std::to_string(c.line) + ": ";
    // rfind with position 0 only matches at the start, so the error must begin with "path:line: ".
    EXPECT_EQ(err.rfind(where, 0), 0u) << err;
    EXPECT_NE(err.find(c.what), std::string::npos) << err;
  }
  EXPECT_NE(Db2SimUseScenario(Data("db2_malformed.scenario")).find("db2_malformed.scenario:7: "),
            std::string::npos);
  // A file that does not exist is reported as unopenable, not as a parse error.
  std::string missing = Db2SimUseScenario(dir.file("absent.scenario"));
  EXPECT_NE(missing.find("cannot open the scenario file"), std::string::npos) << missing;
  // A FIFO is refused at once, never waited on for a writer.
  ASSERT_EQ(mkfifo(dir.file("fifo.scenario").c_str(), 0600), 0);
  const std::string fifo = Db2SimUseScenario(dir.file("fifo.scenario"));
  EXPECT_NE(fifo.find("cannot open the scenario file (not a regular file)"), std::string::npos) << fifo;
}

// Every scenario input has a bound: a line, the whole file and the directory
// entries, each at its limit - 1, limit and limit + 1, and files without line
// ends or without end. The excess names the file and line; memory stays bounded.
TEST_F(Db2SimApi, ScenarioLinesFileSizeAndDirectoryAreBounded) {
  // A text of `bytes` bytes made of comment lines of at most `line` characters.
  auto comments = [](uint64_t bytes, size_t line) {
    std::string text;
    text.reserve(static_cast<size_t>(bytes));
    while (text.size() < bytes) {
      // Only a bare newline fits a single remaining byte, since the shortest comment line, "#\n",
      // needs two.
      const size_t room = static_cast<size_t>(bytes - text.size());
      if (room == 1) {
        text += "\n";
        break;
      }
      const size_t n = std::min(line, room - 1);
      text += "#" + std::string(n - 1, 'x') + "\n";
    }
    return text;
  };
  auto directory = [](size_t entries) {
    std::string text;
    // Each entry gets its own alias (A0, A1, …), so none of them is a duplicate.
    for (size_t i = 0; i < entries; ++i) text += "directory A" + std::to_string(i) + " D\n";
    return text;
  };
  const size_t lineMax = kSimScenarioLineMax;
  const uint64_t fileMax = kSimScenarioMaxBytes;
  const size_t dirMax = kSimMaxDirectoryEntries;
  struct Case {
    std::string what;
    std::function<std::string()> text;
    std::string error;  // "" when read
  };
  const Case cases[] = {
      {"line limit - 1", [&] { return "#" + std::string(lineMax - 2, 'x') + "\n"; }, ""},
      {"line at the limit", [&] { return "#" + std::string(lineMax - 1, 'x') + "\n"; }, ""},
      {"line limit + 1", [&] { return "#\n#" + std::string(lineMax, 'x') + "\n"; },
       ":2: line longer than 1048576 characters"},
      {"no line end at all", [&] { return std::string(3 * lineMax, 'x'); },
       ":1: line longer than 1048576 characters"},
      {"file limit - 1", [&] { return comments(fileMax - 1, 1000000); }, ""},
      {"file at the limit", [&] { return comments(fileMax, 1000000); }, ""},
      {"file limit + 1", [&] { return comments(fileMax + 1, 1000000); },
       ":17: scenario file larger than 16777216 bytes"},
      {"directory limit - 1", [&] { return directory(dirMax - 1); }, ""},
      {"directory at the limit", [&] { return directory(dirMax); }, ""},
      {"directory limit + 1", [&] { return directory(dirMax + 1); },
       ":65536: more than 65535 directory entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The text is built only when its case runs, so the multi-megabyte inputs exist one at a time.
    std::istringstream in(c.text());
    // A fresh instance per case keeps entries read by one case out of the next.
    SimInstance inst;
    // The name is used only in messages, and the text comes from the stream, with no file opened.
    const std::string err = SimReadScenarioText(in, "big.scenario", &inst);
    if (c.error.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err.rfind("big.scenario" + c.error, 0), 0u) << err;
    }
  }
  // A file without end is not a regular file: refused before a byte is read
  // (text without end, read from elsewhere, is stopped by the line bound).
  const std::string zero = Db2SimUseScenario("/dev/zero");
  EXPECT_EQ(zero, "/dev/zero: cannot open the scenario file (not a regular file)");
  // A string of NUL bytes with no newline, one byte longer than the line bound.
  std::istringstream endless(std::string(kSimScenarioLineMax + 1, '\0'));
  SimInstance inst;
  EXPECT_EQ(SimReadScenarioText(endless, "endless", &inst), "endless:1: line longer than 1048576 characters");
}

TEST_F(Db2SimApi, UnreadableScenarioMakesEveryCallAnswerNotStarted) {
  ASSERT_NE(Db2SimUseScenario(Data("db2_malformed.scenario")), "");
  sqlca ca;
  sqlm_recording_group g[SQLM_NUM_GROUPS] = {};
  // After a failed load every call answers not-started, sqlmon included.
  EXPECT_EQ(sqlmon(SQLM_DBMON_VERSION2, nullptr, g, &ca), kSqlNotStarted);
  char text[1024];
  // Width 0 asks for unwrapped text, and a positive result means text was written.
  ASSERT_GT(sqlaintp_api(text, sizeof text, 0, "db2sql.mo", &ca), 0);
  EXPECT_NE(std::string(text).find("db2_malformed.scenario:7:"), std::string::npos) << text;
}

TEST_F(Db2SimApi, EnvironmentNamesTheScenarioOfTheProcess) {
  // Clearing the loaded flag makes the next ensure call read the environment again.
  g_db2sim.loaded = false;
  setenv(kDb2ScenarioEnv, Data("db2_v8_server.scenario").c_str(), 1);
  EXPECT_TRUE(Db2SimEnsureLoaded());
  // The variable is removed before the checks, so the second load finds no scenario and falls back
  // to the built-in instance, product id SQL09012.
  unsetenv(kDb2ScenarioEnv);
  EXPECT_EQ(g_db2sim.inst.productId, "SQL08020");
  g_db2sim.loaded = false;
  EXPECT_TRUE(Db2SimEnsureLoaded());
  EXPECT_EQ(g_db2sim.inst.productId, "SQL09012");
}

}  // namespace
