// The parameter parser: codes, messages with -P, value limits, case-insensitive
// keywords, the default accepted set and the request keyword lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/diag.h"
#include "run/parms.h"
#include "run/session.h"
#include "support/test_support.h"

namespace {

// Result of one parse: the code, the record and what was printed.
struct ParseRun {
  // The status parms returned: 0 on success, nonzero on the first failure.
  int code;
  // Everything written to standard output during the parse, including any -P messages and the
  // option print-out.
  std::string out;
};

// Resets the run options as the main run does and parses `args` (without the
// program name), capturing standard output.
ParseRun Parse(const std::vector<std::string>& args) {
  std::vector<std::string> all{"dbprobe"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Each parse starts from the defaults, so an option set by an earlier case cannot leak into the
  // next one.
  ResetParmsDefault(&CurrentParms());
  TheSession().postErrors = 0;
  // Diagnostics are sent to standard output so that the capture below holds the "*** Error."
  // messages.
  SetDiagDest("stdout");
  testing::internal::CaptureStdout();
  // argc counts the program name but not the trailing null pointer; for {"-P", "-Q"}, argc is 3.
  int code = parms(static_cast<int>(all.size()), argv.data(), &CurrentParms());
  std::string out = testing::internal::GetCapturedStdout();
  return {code, out};
}

class ParmsTest : public testing::Test {
 protected:
  // Several cases change the global debug level through -D or SetDebugLevel, so it is put back to
  // 0 after each test.
  void TearDown() override { SetDebugLevel(0); }
};

struct CodeCase {
  std::vector<std::string> args;
  int code;
  // Searched for as a substring of the captured output, not compared whole.
  std::string message;  // expected on stdout ("" = nothing printed)
};

TEST_F(ParmsTest, CodesAndMessagesWithP) {
  const std::string a34(34, 'a');
  const std::string a33(33, 'a');
  // The codes seen here are 1 for "?", 2 for an unknown option, 3 for a bad value, 4 for a missing
  // value, 5 for a token that is not an option, and 6 for a value that is too long or an input and
  // output that are the same file. The 34- and 33-character strings sit on either side of the
  // 33-character limit of -SNAPSHOT, and "ABCDEFGHI" is one character past the 8 allowed for -DB.
  const CodeCase cases[] = {
      {{}, 0, ""},
      {{"-SNAPSHOT", "applications"}, 0, ""},
      {{"-snapshot", "applications"}, 0, ""},
      {{"/SNAPSHOT", "applications"}, 0, ""},
      {{"-SNAPSHOT", "applications", ""}, 0, ""},
      {{"", "-SNAPSHOT", "applications", ""}, 0, ""},  // empty tokens are skipped
      // ... except as a value: two blanks before a value leave the value empty.
      {{"-P", "-SNAPSHOT", "", "applications"}, 5, "*** Error. illegal parameter <applications>\n"},
      {{"-P", "-SNAP", "applications"}, 2, "*** Error. illegal option <SNAP>\n"},
      {{"-P", "-SNAPSHOT"}, 4, "*** Error. missing value for option <SNAPSHOT>\n"},
      {{"-P", "-SNAPSHOT", a34}, 6, "*** Error. parameter value too long for option <SNAPSHOT> (at most 33 characters)\n"},
      {{"-P", "-SNAPSHOT", a33}, 0, ""},
      {{"-P", "-NOHDR"}, 2, "*** Error. illegal option <NOHDR>\n"},
      {{"-P", "-Q"}, 2, "*** Error. illegal option <Q>\n"},
      {{"-P", "-X"}, 2, "*** Error. illegal option <X>\n"},
      {{"-P", "-D"}, 3, "*** Error. invalid value for option <D>\n"},
      {{"-P", "-Dx"}, 3, "*** Error. invalid value for option <DX>\n"},
      {{"-P", "-D9"}, 0, ""},                                                 // one digit: the level
      {{"-P", "-D10"}, 3, "*** Error. invalid value for option <D10>\n"},  // never level 1
      {{"-P", "-D09"}, 3, "*** Error. invalid value for option <D09>\n"},
      // Control characters from a value are shown escaped.
      {{"-P", "x\x1b[2J\r\n"}, 5, "*** Error. illegal parameter <x\\x1b[2J\\x0d\\x0a>\n"},
      {{"-P", "-DEL"}, 2, "*** Error. illegal option <DEL>\n"},
      {{"-P", "-M", "6k"}, 3, "*** Error. invalid value for option <M>\n"},
      {{"-P", "-M", ""}, 3, "*** Error. invalid value for option <M>\n"},
      {{"-P", "-M", "99999999999"}, 3, "*** Error. invalid value for option <M>\n"},
      {{"-P", "-M"}, 4, "*** Error. missing value for option <M>\n"},
      {{"-P", "applications"}, 5, "*** Error. illegal parameter <applications>\n"},
      {{"-P", "-DB", "ABCDEFGHI"}, 6, "*** Error. parameter value too long for option <DB> (at most 8 characters)\n"},
      {{"?"}, 1, ""},
      {{"?", "-P"}, 1, ""},  // parsing stops at the first failure
      {{"-SNAP", "x"}, 2, ""},        // no -P: no message
      {{"-SNAPSHOT"}, 4, ""},
      {{"-"}, 2, ""},
      {{"-PATH", "same", "-O", "same"}, 6, "*** Error. same input and output file not allowed\n"},
  };
  for (const CodeCase& c : cases) {
    std::string joined;
    // Brackets make empty tokens visible in a failure message, for example [][-SNAPSHOT].
    for (const std::string& a : c.args) joined += "[" + a + "]";
    ParseRun r = Parse(c.args);
    EXPECT_EQ(r.code, c.code) << joined;
    // For a row like {"-P", "-D9"} with code 0, the print-out is expected and is not checked here.
    if (c.message.empty()) {
      // With -P given and no error, the option print-out follows; without, nothing.
      if (c.code != 0 || std::find(c.args.begin(), c.args.end(), "-P") == c.args.end()) {
        EXPECT_EQ(r.out, "") << joined;
      }
    } else {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << joined << "\n" << r.out;
    }
  }
}

struct FieldCase {
  std::vector<std::string> args;
  std::function<bool(const Parms&)> check;
  const char* what;
};

TEST_F(ParmsTest, ValuesReachTheirFields) {
  // -M is given in kilobytes, so 64 becomes 65536, while the default of 64000 is not a multiple of
  // 1024. "-O -" leaves outputFile empty, and -DB marks its status entry kParmGiven. Keyword case
  // is kept in the stored value.
  const FieldCase cases[] = {
      {{"-SNAPSHOT", "Applications"}, [](const Parms& p) { return std::string(p.snapshot) == "Applications"; }, "case kept"},
      {{"-M", "64"}, [](const Parms& p) { return p.memorySize == 65536; }, "-M 64"},
      {{}, [](const Parms& p) { return p.memorySize == 64000; }, "default memory"},
      {{}, [](const Parms& p) { return std::string(p.path) == "."; }, "default path"},
      {{}, [](const Parms& p) { return p.type == 1 && p.version == 0x0A00 && p.charDel == '"'; }, "defaults"},
      {{}, [](const Parms& p) { return std::string(p.parmSetId) == "PARM00033"; }, "identifier"},
      {{"-O", "-"}, [](const Parms& p) { return p.outputFile[0] == '\0'; }, "-O - is stdout"},
      {{"-O", "x.del"}, [](const Parms& p) { return std::string(p.outputFile) == "x.del"; }, "-O"},
      {{"-db", "SAMPLE"}, [](const Parms& p) { return std::string(p.dbName) == "SAMPLE" && p.status[kOptDB] == kParmGiven; }, "DB"},
      {{"-PW", "secret"}, [](const Parms& p) { return std::string(p.password) == "secret"; }, "PW"},
      {{"-e", "-V", "-SERVER", "-SORT", "-PERFMON"}, [](const Parms& p) {
         return p.connSummary == 1 && p.verbose == 1 && p.serverTerminate == 1 && p.sortSql == 1 && p.systemPerf == 1;
       }, "switches"},
      {{"-CFG", "snap.snp", "-NODE", "n1", "-USER", "u"}, [](const Parms& p) {
         return std::string(p.cfgFile) == "snap.snp" && std::string(p.nodeName) == "n1" && std::string(p.userName) == "u";
       }, "texts"},
      {{"-IDVER", "v", "-HEALTH", "db2", "-ALERT", "dbm", "-MONITOR", "all", "-CONFIGURATION", "dbm"}, [](const Parms& p) {
         return std::string(p.idVersion) == "v" && std::string(p.health) == "db2" && std::string(p.alert) == "dbm" &&
                std::string(p.monitor) == "all" && std::string(p.configuration) == "dbm";
       }, "request texts"},
  };
  for (const FieldCase& c : cases) {
    ParseRun r = Parse(c.args);
    // Every row here is a valid call, so a nonzero code fails the row before its field check says
    // anything.
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(c.check(CurrentParms())) << c.what;
  }
}

// Options outside the default set, once accepted, parse as documented.
TEST_F(ParmsTest, OptionsOutsideTheDefaultSetWhenAccepted) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::function<bool(const Parms&)> check;
  };
  // The types listed with -X are cleared in typeMarks and the others stay 1, and a list with 150
  // is refused with code 3. -FORMAT values are case-sensitive, so "SQL" leaves printFormat at 0.
  // -CHARDEL takes its character attached to the option. -CHG keeps 255 characters in formatValue
  // but only 32 in editText. -FILE accepts 256 characters where -I refuses them.
  const Case cases[] = {
      {{"-X", "3,150,7"}, 0, [](const Parms& p) { return p.typeMarks[3] == 0 && p.typeMarks[7] == 0 && p.typeMarks[4] == 1; }},
      {{"-X", "3,150"}, 3, [](const Parms&) { return true; }},
      {{"-X", "-V"}, 0, [](const Parms& p) { return p.verbose == 1; }},
      {{"-X"}, 0, [](const Parms&) { return true; }},
      {{"-SLEEP", "5,3"}, 0, [](const Parms& p) { return p.sleepSeconds == 5 && p.sleepCount == 3; }},
      {{"-SLEEP", "5"}, 0, [](const Parms& p) { return p.sleepSeconds == 5 && p.sleepCount == 0; }},
      {{"-SLEEP", "a"}, 6, [](const Parms&) { return true; }},
      {{"-TYPE", "pipe"}, 0, [](const Parms& p) { return p.type == 0; }},
      {{"-TYPE", "File"}, 0, [](const Parms& p) { return p.type == 1; }},
      {{"-TYPE", "disk"}, 3, [](const Parms&) { return true; }},
      {{"-VERSION", "7"}, 0, [](const Parms& p) { return p.version == 7; }},
      {{"-VERSION", "10"}, 6, [](const Parms&) { return true; }},
      {{"-LSN1", "0123456789AB"}, 0, [](const Parms& p) { return std::string(p.startLsn) == "0123456789AB"; }},
      {{"-LSN2", "0123"}, 6, [](const Parms&) { return true; }},
      {{"-FORMAT", "sql"}, 0, [](const Parms& p) { return p.printFormat == 1; }},
      {{"-FORMAT", "html"}, 0, [](const Parms& p) { return p.printFormat == 2; }},
      {{"-FORMAT", "SQL"}, 0, [](const Parms& p) { return p.printFormat == 0; }},
      {{"-SQL", "explain"}, 0, [](const Parms& p) { return p.sqlExplain == 1 && p.sqlOnly == 0; }},
      {{"-SQL"}, 0, [](const Parms& p) { return p.sqlOnly == 1; }},
      {{"-CHARDEL;"}, 0, [](const Parms& p) { return p.charDel == ';'; }},
      {{"-CHARDEL"}, 4, [](const Parms&) { return true; }},
      {{"-CHG", std::string(255, 'c')}, 0, [](const Parms& p) { return std::string(p.formatValue).size() == 255 && std::string(p.editText).size() == 32; }},
      {{"-CHG", std::string(256, 'c')}, 6, [](const Parms&) { return true; }},
      {{"-FILE", std::string(256, 'f')}, 0, [](const Parms& p) { return std::string(p.inputFile).size() == 256; }},
      {{"-I", std::string(256, 'f')}, 6, [](const Parms&) { return true; }},
      {{"-NAME3", "DBX", "-NOHDR", "-CSV", "-DEL", "-DUMP", "-DETAIL", "-CATALOG", "-SUMMARY", "-SORTFN", "-S", "-C"}, 0,
       [](const Parms& p) {
         return std::string(p.dbName) == "DBX" && p.noHeadings && p.csvFormat && p.delFormat && p.printInput &&
                p.printDetail && p.catalog && p.summary && p.sortByOperation && p.statsByHour && p.collapseSql;
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> all{"dbprobe"};
    all.insert(all.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ResetParmsDefault(&CurrentParms());
    // Unlike Parse, every option is marked kParmAccepted, so options that are refused with code 2
    // in the default set, such as -X and -NOHDR, reach their own value checks here.
    for (int i = 0; i < kOptCount; ++i) CurrentParms().status[i] = kParmAccepted;
    testing::internal::CaptureStdout();
    int code = parms(static_cast<int>(all.size()), argv.data(), &CurrentParms());
    // The captured output is discarded; only the code and the fields are checked.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, c.code) << all[1];
    // The field check runs only when the code matched, since the fields after an unexpected
    // failure say nothing.
    if (code == c.code) {
      EXPECT_TRUE(c.check(CurrentParms())) << all[1];
    }
  }
}

TEST_F(ParmsTest, DebugOption) {
  struct Case {
    const char* arg;
    int code;
    int level;
  };
  // Only one digit is taken, so -D75 and -D10 are refused. A lower-case d and the slash prefix
  // both work, and -D with no digit or with a letter is refused.
  const Case cases[] = {{"-D7", 0, 7}, {"-d3", 0, 3}, {"-D75", 3, -1}, {"-D10", 3, -1}, {"/D0", 0, 0}, {"-D", 3, -1}, {"-Dz", 3, -1}};
  for (const Case& c : cases) {
    // The level is preset to 5 before each row so that a refused -D can be seen to leave it
    // unchanged. Rows with level -1 expect 5 afterwards.
    SetDebugLevel(5);
    ParseRun r = Parse({c.arg});
    EXPECT_EQ(r.code, c.code) << c.arg;
    EXPECT_EQ(DebugLevel(), c.level < 0 ? 5 : c.level) << c.arg;
    if (c.level >= 0) {
      EXPECT_EQ(CurrentParms().debugLevel, c.level) << c.arg;
    }
  }
  // The debug level survives the reset of the run options.
  SetDebugLevel(4);
  // The reset restores the option defaults but must not touch the global debug level set just
  // before.
  ResetParmsDefault(&CurrentParms());
  EXPECT_EQ(DebugLevel(), 4);
}

TEST_F(ParmsTest, VerboseEchoAndPrintParms) {
  ParseRun r = Parse({"-P", "-V", "-SNAPSHOT", "tables", "-PW", "secret"});
  ASSERT_EQ(r.code, 0);
  // -V echoes the command line with the password shown as four asterisks, and the echo comes
  // before the print-out header.
  size_t echo = r.out.find("dbprobe -P -V -SNAPSHOT tables -PW ****\n");
  size_t header = r.out.find("Program Run Options: yes\n");
  ASSERT_NE(echo, std::string::npos) << r.out;
  ASSERT_NE(header, std::string::npos) << r.out;
  EXPECT_LT(echo, header);
  EXPECT_NE(r.out.find("Snapshot: tables\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("verbose output: yes\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Password : ********\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;
  // Options not given are not printed.
  EXPECT_EQ(r.out.find("Memory Size"), std::string::npos) << r.out;
}

// The command-line host says every parameter error on standard error, -P or
// not, with control characters from the values escaped, and what a call
// without a request does.
TEST_F(ParmsTest, CommandLineHostSaysParameterErrorsOnStandardError) {
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* message;        // on standard error
    // The default "\1" is a character no output contains, so rows that do not set absent make this
    // check always pass.
    const char* absent = "\1";  // not on standard error
    // When the library ran, it emptied dxcsv.del, so the check that the file was left alone is
    // skipped.
    bool ran = false;           // the library ran (and emptied dxcsv.del)
  };
  // An unknown keyword gives status 10 and a suggestion. Only a second request of the same kind is
  // refused: -MONITOR and -SNAPSHOT together pass, and a repeated -DB is accepted, with the later
  // name, SAMPLE, reported. Requests about one database are refused with status 1 until -DB is
  // given.
  const Row rows[] = {
      {{"-SNAP", "x"}, 2, "dbprobe: -SNAP: unknown option\n"},
      {{"-D10", "-PERFMON"}, 3, "dbprobe: -D10: invalid debug level (one digit, 0 to 9)\n"},
      {{"-SNAPSHOT"}, 4, "dbprobe: -SNAPSHOT: missing value\n"},
      {{"applications"}, 5, "dbprobe: 'applications': not an option (options start with - or /)\n"},
      {{"-DB", "ABCDEFGHI", "-PERFMON"}, 6, "dbprobe: -DB: value too long (9 characters, at most 8)\n"},
      {{"-P", "-SNAP", "x"}, 2, "dbprobe: -SNAP: unknown option\n"},
      {{"-V", "\x1b]0;title\x07"}, 5, "dbprobe: '\\x1b]0;title\\x07': not an option"},
      {{"-DB", "A\x1b", "-SNAPSHOT", "databse\x07"}, 10,
       "dbprobe: -SNAPSHOT: unknown keyword 'databse\\x07' (did you mean 'database'?)\n"},
      // A request option given twice is refused; one of each kind, or any
      // other option given twice, is not.
      {{"-SNAPSHOT", "database", "/snapshot", "tables"}, 2,
       "dbprobe: /snapshot: given twice ('database', then 'tables'); one request per run\n"},
      {{"-MONITOR", "lock", "-SNAPSHOT", "reset", "-MONITOR", "lock"}, 2,
       "dbprobe: -MONITOR: given twice ('lock', then 'lock'); one request per run\n"},
      {{"-MONITOR", "lock", "-SNAPSHOT", "reset", "-DB", "NOSUCH", "-DB", "SAMPLE"}, 0,
       "dbprobe: monitor switches turned on: lock; monitor counters reset for database SAMPLE\n"},
      // A request about one database needs its name before the library runs.
      {{"-ALERT", "Databases"}, 1, "dbprobe: -ALERT Databases: needs a database name (-DB NAME)\n"},
      {{"/configuration", "database", "-NODE", "N"}, 1,
       "dbprobe: -CONFIGURATION database: needs a database name (-DB NAME)\n"},
      {{"-ALERT", "database", "-DB", "SAMPLE"}, 0, ""},
      {{"-ALERT", "tablespace"}, 0, ""},
      // Without a request the host says it reads event files, and which one
      // it looked for when there are none; not when -PATH names them.
      {{"-DB", "SAMPLE"}, 1,
       "dbprobe: no request option (-SNAPSHOT, -MONITOR, -CONFIGURATION, -HEALTH, -ALERT, -PERFMON): "
       "reading event monitor files in the current directory (-PATH DIR for another)\n",
       "\1", true},
      {{"-NODE", "N"}, 1, ": looked for 00000000.evt\n", "\1", true},
      {{"-PATH", "."}, 1, "dbprobe: Error opening file: ./00000000.evt", "no request option", true},
      {{"-PATH", "nodir"}, 1, "nodir/00000000.evt", "looked for", true},
      // An error and its system reason are one line.
      {{"-SNAPSHOT", "database", "-CFG", "/nonexistent.snp"}, 1,
       "dbprobe: Error opening file /nonexistent.snp: No such file or directory\n", ": : ", true},
  };
  // One directory serves every row, so the output file is rewritten before each run.
  testsupport::TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args[0]);
    // The planted text lets each row see whether its own run touched the output file.
    testsupport::WriteFile(dir.file("dxcsv.del"), "the last run's\n");
    const testsupport::RunResult run = testsupport::RunProgram(DBPROBE_CLI, r.args, dir.path());
    EXPECT_EQ(run.status, r.status) << run.err;
    // A refused call leaves the output of the last run as it was.
    EXPECT_EQ(run.err.find(r.absent), std::string::npos) << run.err;
    // A refused call, one with a nonzero status in which the library did not run, must leave the
    // last run's output as it was.
    if (r.status != 0 && !r.ran) {
      EXPECT_EQ(testsupport::ReadFile(dir.file("dxcsv.del")), "the last run's\n");
    }
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    // Neither stream may carry a raw escape or bell character; the rows' values contain both and
    // must appear only in escaped form.
    for (const std::string* text : {&run.out, &run.err}) {
      EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
      EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
    }
  }
}

TEST_F(ParmsTest, PrintParmsTexts) {
  // "-M 2" is printed as 2048 k, and -E shows as the connection summary.
  ParseRun r = Parse({"-P", "-M", "2", "-O", "-", "-D0", "-E"});
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Memory Size: 2048 k\n"), std::string::npos) << r.out;
  // The options are printed before "-" is turned into standard output.
  EXPECT_NE(r.out.find("Output File: -\n"), std::string::npos) << r.out;
  // After the print-out, "-" has become the empty name that stands for standard output.
  EXPECT_EQ(CurrentParms().outputFile[0], '\0');
  EXPECT_NE(r.out.find("Debug level: 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Connection Summary: yes\n"), std::string::npos) << r.out;
}

TEST_F(ParmsTest, LongTokensAreCutInMessages) {
  // A 201-character option whose message keeps only 79 characters, upper-cased as option names are
  // in messages.
  std::string longOpt = "-" + std::string(200, 'q');
  ParseRun r = Parse({"-P", longOpt});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("illegal option <" + std::string(79, 'Q') + ">"), std::string::npos) << r.out;
}

struct LookupCase {
  // A pointer to the lookup lets one table cover all five keyword sets; each returns 0 for a word
  // it does not know.
  int16_t (*lookup)(const char*);
  const char* text;
  int16_t code;
};

TEST(RequestKeywords, Lookups) {
  // Matching ignores case ("DBM", "Applications") and takes whole words only, so "table" finds
  // nothing. Each set has its own spellings: "locks" is 7 as a snapshot but 0 as a monitor type,
  // and both db2 and dbm map to the same code within each set that lists them.
  const LookupCase cases[] = {
      {LookupSnapshotType, "terminate", 1},       {LookupSnapshotType, "reset", 2},
      {LookupSnapshotType, "database", 3},        {LookupSnapshotType, "bufferpools", 4},
      {LookupSnapshotType, "tablespaces", 5},     {LookupSnapshotType, "tables", 6},
      {LookupSnapshotType, "locks", 7},           {LookupSnapshotType, "db2", 8},
      {LookupSnapshotType, "DBM", 8},             {LookupSnapshotType, "Applications", 9},
      {LookupSnapshotType, "initialise", 10},     {LookupSnapshotType, "dcsdatabase", 11},
      {LookupSnapshotType, "dcsapplications", 12}, {LookupSnapshotType, "remote_database", 13},
      {LookupSnapshotType, "REMOTE_APPLICATIONS", 14},
      // Only the first 20 characters take part.
      {LookupSnapshotType, "remote_applicationsX", 0},
      {LookupSnapshotType, "remote_applicationsXYZ", 0},
      {LookupSnapshotType, "applicationsxxxxxxxxxxxxxxxx", 0},
      {LookupSnapshotType, "table", 0},           {LookupSnapshotType, "", 0},
      {LookupMonitorType, "uow", 1},              {LookupMonitorType, "Statement", 2},
      {LookupMonitorType, "table", 3},            {LookupMonitorType, "bufferpool", 4},
      {LookupMonitorType, "lock", 5},             {LookupMonitorType, "sort", 6},
      {LookupMonitorType, "timestamp", 7},        {LookupMonitorType, "ALL", 8},
      {LookupMonitorType, "locks", 0},
      {LookupConfigType, "db2", 1},               {LookupConfigType, "dbm", 1},
      {LookupConfigType, "database", 2},          {LookupConfigType, "dbdirectory", 3},
      {LookupConfigType, "tables", 0},
      {LookupHealthType, "db2", 8},               {LookupHealthType, "dbm", 8},
      {LookupHealthType, "database", 3},          {LookupHealthType, "tablespaces", 5},
      {LookupHealthType, "locks", 0},
      {LookupAlertType, "db2", 4},                {LookupAlertType, "dbm", 4},
      {LookupAlertType, "database", 5},           {LookupAlertType, "databases", 5},
      {LookupAlertType, "tablespace", 6},         {LookupAlertType, "tablespaces", 6},
      {LookupAlertType, "container", 7},          {LookupAlertType, "Containers", 7},
      {LookupAlertType, "tables", 0},
  };
  for (const LookupCase& c : cases) EXPECT_EQ(c.lookup(c.text), c.code) << c.text;
}

}  // namespace
