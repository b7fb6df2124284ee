// The main run with a scripted source in place of the real readers: statuses,
// the phase trace lines, first-call behaviour, the output file, the request
// check, parameter-string splitting and the row builder's selection.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "acquire/dispatch/source_dispatch.h"
#include "jni/row_builder.h"
#include "base/diag.h"
#include "platform/db2/db2_client.h"
#include "run/mainline.h"
#include "run/parm_split.h"
#include "run/parms.h"
#include "run/request_check.h"
#include "run/run_state.h"
#include "run/session.h"
#include "stream/record_init.h"
#include "support/test_context.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// What the scripted source does: `records` records of type 1, then the end;
// or a failure when opening or after `records` records.
struct Script {
  int records = 0;
  bool failOpen = false;
  bool failAfter = false;
  int produced = 0;
  int throwKind = 0;  // after the records: 1 std::runtime_error, 2 std::bad_alloc, 3 an int
};
Script g_script;
// The run options of the last call, as the scripted source saw them when opened.
Parms g_seenParms;

// The scripted source.
class ScriptSource : public RecordSource {
 public:
  explicit ScriptSource(MonInfo* info) : info_(info) {}
  SourceStep Open(RecordSpan room) override {
    g_script.produced = 0;
    g_seenParms = CurrentParms();
    if (g_script.failOpen) return SourceStep::Failed(ReadStatus::kPlatform);
    return Next(room);
  }
  SourceStep Next(RecordSpan room) override {
    if (g_script.produced == g_script.records) {
      if (g_script.throwKind == 1) throw std::runtime_error("scripted failure");
      if (g_script.throwKind == 2) throw std::bad_alloc();
      if (g_script.throwKind == 3) throw 3;
      return g_script.failAfter ? SourceStep::Failed(ReadStatus::kSourceError) : SourceStep::End();
    }
    ++info_->sourceProgress;
    ++g_script.produced;
    InitRecord(room, 1);
    return ReaderStep(0, room);
  }

 private:
  MonInfo* info_;
};

std::unique_ptr<RecordSource> MakeScript(const SourceContext& cx) { return std::make_unique<ScriptSource>(cx.info); }

// Runs the main run in a fresh directory with the scripted source behind
// every source kind; captures standard output and standard error.
class MainlineTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_sourceTable;
    for (SourceEntry& e : g_sourceTable.entries) e = {"script", MakeScript};
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldCwd_ = buf;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    g_script = Script{};
    SetDebugLevel(0);
  }
  void TearDown() override {
    g_sourceTable = saved_;
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    SetDebugLevel(0);
  }

  // Runs mainline with `args` (after the program name).
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "dbprobe");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = mainline(static_cast<int>(args.size()), argv.data());
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    return rc;
  }

  std::string Output() const { return ReadFile(dir_.file("dxcsv.del")); }
  bool OutputExists() const { return access(dir_.file("dxcsv.del").c_str(), F_OK) == 0; }

  testsupport::TestContext context_;  // a fresh session: the next call is the first
  TempDir dir_;
  std::string oldCwd_;
  SourceTable saved_;
  std::string out_, err_;
};

// The main run's own trace lines of `out`.
std::string MainLines(const std::string& out) {
  std::string kept;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(pos, end - pos);
    if (line.rfind("(1)dbprobe.mainline ", 0) == 0) kept += line + "\n";
    pos = end + 1;
  }
  return kept;
}

// An exception thrown inside a call ends the call at its entry: no memory
// (17) for std::bad_alloc, an internal error (18) with its text for anything
// else; the lines before it are in the output, and the next call runs.
TEST_F(MainlineTest, ExceptionsEndTheCallAtItsEntry) {
  const struct {
    int throwKind;
    int status;
    const char* error;
  } rows[] = {
      {1, kRunInternalError, "internal error: scripted failure"},
      {2, kRunNoMemory, "malloc() failed: out of memory"},
      {3, kRunInternalError, "internal error: an exception of unknown type"},
  };
  for (const auto& row : rows) {
    g_script = Script{};
    g_script.records = 2;
    g_script.throwKind = row.throwKind;
    char a0[] = "dbprobe", a1[] = "-SNAPSHOT", a2[] = "applications";
    char* argv[] = {a0, a1, a2, nullptr};
    testing::internal::CaptureStdout();
    const int rc = RunRequestToSink(3, argv, nullptr);
    out_ = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, row.status) << row.error << "\n" << out_;
    EXPECT_EQ(ReadFile(dir_.file("seterror.txt")), row.error) << out_;
    g_script.throwKind = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunRequestToSink(3, argv, nullptr), 0) << row.error;
    testing::internal::GetCapturedStdout();
  }
}

struct StatusCase {
  const char* name;
  Script script;
  int status;
  bool recordLines;  // the output holds record lines
};

TEST_F(MainlineTest, StatusesOfTheSource) {
  const StatusCase cases[] = {
      {"no record at all", {0, false, false}, 0, false},
      {"three records", {3, false, false}, 0, true},
      {"cannot open", {0, true, false}, 1, false},
      {"fails after two", {2, false, true}, 1, true},
  };
  for (const StatusCase& c : cases) {
    g_script = c.script;
    std::remove("dxcsv.del");
    EXPECT_EQ(Run({"-SNAPSHOT", "applications"}), c.status) << c.name << "\n" << out_;
    EXPECT_TRUE(OutputExists()) << c.name;
    EXPECT_EQ(Output().empty(), !c.recordLines) << c.name << "\n" << Output();
    EXPECT_EQ(err_, "") << c.name;
  }
}

TEST_F(MainlineTest, EveryRecordReachesTheOutput) {
  // Data lines start with the record counter; heading lines do not.
  auto dataLines = [](const std::string& s) {
    size_t n = 0;
    for (size_t pos = 0; pos < s.size(); pos = s.find('\n', pos) + 1) {
      if (std::isdigit(static_cast<unsigned char>(s[pos]))) ++n;
      if (s.find('\n', pos) == std::string::npos) break;
    }
    return n;
  };
  for (int records : {1, 5, 0, 3}) {
    g_script.records = records;
    ASSERT_EQ(Run({"-SNAPSHOT", "applications"}), 0);
    EXPECT_EQ(dataLines(Output()), static_cast<size_t>(records)) << Output();
  }
}

TEST_F(MainlineTest, PhaseLinesAndFirstCall) {
  g_script.records = 2;
  ASSERT_EQ(Run({"-D1", "-SNAPSHOT", "applications"}), 0);
  // The first line names the DB2 client library that answers the request.
  EXPECT_EQ(MainLines(out_),
            "(1)dbprobe.mainline DB2 client library: " + TheDb2Client().Describe() + "\n"
            "(1)dbprobe.mainline Phase: Parameters Processed\n"
            "(1)dbprobe.mainline Phase: Variables Initialised\n"
            "(1)dbprobe.mainline \"Read First Record rc(0)\"\n"
            "(1)dbprobe.mainline StuffJni: yes\n");
  EXPECT_EQ(TheSession().run.firstCall, 0);
  const int32_t count = SessionMonInfo().recordCount;
  EXPECT_GE(count, 2);
  // A later call neither initialises again nor resets the record counter.
  ASSERT_EQ(Run({"-D1", "-SNAPSHOT", "applications"}), 0);
  EXPECT_EQ(out_.find("Variables Initialised"), std::string::npos) << out_;
  EXPECT_EQ(SessionMonInfo().recordCount, count + 2);
  // A source without records reports rc(-1) and returns 0.
  g_script.records = 0;
  ASSERT_EQ(Run({"-D1", "-SNAPSHOT", "applications"}), 0);
  EXPECT_NE(out_.find("\"Read First Record rc(-1)\""), std::string::npos) << out_;
  EXPECT_EQ(out_.find("StuffJni"), std::string::npos) << out_;
}

TEST_F(MainlineTest, EarlyReturnsKeepTheFirstCallFlag) {
  EXPECT_EQ(Run({"?"}), 1);
  EXPECT_EQ(TheSession().run.firstCall, 1);
  EXPECT_FALSE(OutputExists());
  EXPECT_EQ(Run({"-SNAPSHOT", "bogus"}), 10);
  EXPECT_EQ(TheSession().run.firstCall, 1);
  EXPECT_EQ(err_, std::string(kAboutText) + "\n");
  g_script.records = 1;
  EXPECT_EQ(Run({"-D1", "-SNAPSHOT", "applications"}), 0);
  EXPECT_NE(out_.find("Phase: Variables Initialised"), std::string::npos);
  EXPECT_EQ(TheSession().run.firstCall, 0);
}

TEST_F(MainlineTest, TypeExclusionsReachTheMonitorContext) {
  ASSERT_EQ(Run({"-SNAPSHOT", "applications"}), 0);
  EXPECT_EQ(SessionMonInfo().selectType[5], 1);
  // Forced output settings, whatever the parameters said.
  EXPECT_EQ(std::string(g_seenParms.outputFile), "dxcsv.del");
  EXPECT_EQ(g_seenParms.delFormat, 1);
  EXPECT_EQ(g_seenParms.csvFormat, 1);
  EXPECT_EQ(g_seenParms.headingOnTypeChange, 1);
  EXPECT_EQ(g_seenParms.postErrors, 1);
}

TEST_F(MainlineTest, OutputFileIsForced) {
  g_script.records = 1;
  ASSERT_EQ(Run({"-O", "other.del", "-SNAPSHOT", "applications"}), 0);
  EXPECT_TRUE(OutputExists());
  EXPECT_NE(access(dir_.file("other.del").c_str(), F_OK), 0);
}

// Request check ---------------------------------------------------------------

struct RequestCase {
  const char* field;  // which request text to set ("" none)
  const char* text;
  bool cfgFile;
  bool perfmon;
  const char* path;
  int result;
  int32_t kind;
};

void SetText(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

TEST(RequestCheck, KindsCodesAndResults) {
  const RequestCase cases[] = {
      {"snapshot", "Applications", false, false, ".", 0, SRC_SNAPSHOT},
      {"snapshot", "bogus", false, false, ".", 10, SRC_SNAPSHOT},
      {"snapshot", "bogus", true, false, ".", 0, SRC_SNAPSHOT},  // read from the file: no lookup
      {"monitor", "all", false, false, ".", 0, SRC_SNAPSHOT},
      {"monitor", "everything", false, false, ".", 11, SRC_SNAPSHOT},
      {"configuration", "dbdirectory", false, false, ".", 0, SRC_CONFIG},
      {"configuration", "x", false, false, ".", 12, SRC_CONFIG},
      {"health", "tablespaces", false, false, ".", 0, SRC_HEALTH},
      {"health", "x", false, false, ".", 13, SRC_HEALTH},
      {"alert", "containers", false, false, ".", 0, SRC_ALERT_CFG},
      {"alert", "x", false, false, ".", 14, SRC_ALERT_CFG},
      {"", "", false, true, "", 0, SRC_PERF},
      {"", "", false, false, ".", 0, SRC_EVENT_FILES},
      {"", "", false, false, "", 9, SRC_EVENT_FILES},
  };
  for (const RequestCase& c : cases) {
    ResetParmsDefault(&CurrentParms());
    std::string f = c.field;
    if (f == "snapshot") SetText(CurrentParms().snapshot, sizeof CurrentParms().snapshot, c.text);
    if (f == "monitor") SetText(CurrentParms().monitor, sizeof CurrentParms().monitor, c.text);
    if (f == "configuration") SetText(CurrentParms().configuration, sizeof CurrentParms().configuration, c.text);
    if (f == "health") SetText(CurrentParms().health, sizeof CurrentParms().health, c.text);
    if (f == "alert") SetText(CurrentParms().alert, sizeof CurrentParms().alert, c.text);
    if (c.cfgFile) SetText(CurrentParms().cfgFile, sizeof CurrentParms().cfgFile, "saved.snp");
    CurrentParms().systemPerf = c.perfmon ? 1 : 0;
    SetText(CurrentParms().path, sizeof CurrentParms().path, c.path);
    auto info = std::make_unique<MonInfo>();
    testing::internal::CaptureStderr();
    int rc = ValidateRequest(&CurrentParms(), info.get());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, c.result) << c.field << " " << c.text;
    EXPECT_EQ(info->sourceKind, c.kind) << c.field << " " << c.text;
    EXPECT_EQ(CurrentParms().type, c.kind) << c.field << " " << c.text;
    EXPECT_EQ(info->sourceName, CurrentParms().path);
    EXPECT_EQ(err.empty(), c.result != 9) << err;
  }
  // The codes land in their fields.
  ResetParmsDefault(&CurrentParms());
  SetText(CurrentParms().health, sizeof CurrentParms().health, "dbm");
  MonInfo info;
  ASSERT_EQ(ValidateRequest(&CurrentParms(), &info), 0);
  EXPECT_EQ(CurrentParms().healthType, 8);
  EXPECT_EQ(CurrentParms().snapType, 8);
  // The Type option picks the pipe when only a path is given.
  ResetParmsDefault(&CurrentParms());
  CurrentParms().type = 0;
  ASSERT_EQ(ValidateRequest(&CurrentParms(), &info), 0);
  EXPECT_EQ(info.sourceKind, SRC_EVENT_PIPE);
}

// Parameter-string splitting --------------------------------------------------

struct SplitCase {
  const char* text;
  int rc;
  std::vector<std::string> tokens;  // slots 1..count-1
};

TEST(ParmStringSplit, Tokens) {
  testsupport::TestContext context;  // a fresh session: reports print directly
  const std::string max255(255, 'x');
  const std::string over(256, 'x');
  const std::string blanks23(23, ' ');
  const std::string blanks24(24, ' ');
  const SplitCase cases[] = {
      {"", 0, {}},
      {"-SNAPSHOT applications", 0, {"-SNAPSHOT", "applications"}},
      {"-SNAPSHOT applications ", 0, {"-SNAPSHOT", "applications", ""}},
      {"-P  -V", 0, {"-P", "", "-V"}},
      {"a\tb", 0, {"a\tb"}},  // only the blank separates
      {max255.c_str(), 0, {max255}},
      {over.c_str(), kRunParmStringRejected, {}},
      {blanks23.c_str(), 0, std::vector<std::string>(24, "")},
      {blanks24.c_str(), kRunParmStringRejected, {}},
  };
  for (const SplitCase& c : cases) {
    char work[kParmStringSize];
    ArgVector vec;
    testing::internal::CaptureStdout();
    int rc = SplitParmString(c.text, work, &vec, "test");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, c.rc) << c.text;
    EXPECT_EQ(out.empty(), rc == 0) << out;
    EXPECT_EQ(vec.count, rc == 0 ? static_cast<int>(c.tokens.size()) + 1 : 1) << c.text;
    EXPECT_STREQ(vec.slots[0], "dbprobe");
    for (size_t i = 0; rc == 0 && i < c.tokens.size(); ++i) {
      EXPECT_EQ(vec.slots[i + 1], c.tokens[i]) << c.text << " token " << i;
    }
    EXPECT_EQ(vec.slots[vec.count], nullptr);
  }
  char work[kParmStringSize];
  ArgVector vec;
  EXPECT_EQ(SplitParmString(nullptr, work, &vec, "test"), 0);
  EXPECT_EQ(vec.count, 1);
}

// Row builder -------------------------------------------------------------------

TEST(RowBuilder, SelectionByType) {
  struct Case {
    uint32_t type;
    int result;
    const char* trace;
    bool unknownOnStderr;
  };
  const Case cases[] = {
      {1, 0, "(4)dbprobe.StuffJni \"JNI stuffing of type 1\"\n", false},
      {99, 0, "(4)dbprobe.StuffJni \"JNI stuffing of type 99\"\n", false},
      {35, 1, "(4)dbprobe.StuffJni \"JNI stuffing of type 35\"\n", true},
      {16, 0, "(4)dbprobe.StuffJni \"JNI bypassing of type 16\"\n", false},
      {100, 0, "(4)dbprobe.StuffJni \"JNI bypassing of unknown type 100\"\n", false},
  };
  for (const Case& c : cases) {
    // A record of the type's full size: the row builder maps only records
    // that hold their type's fields.
    alignas(8) unsigned char record[8192] = {};
    InitRecord(RecordSpan(record, sizeof record), c.type);
    uint32_t size = 0;
    std::memcpy(&size, record, sizeof size);
    const uint32_t header[3] = {size < 12 ? 12u : size, c.type, 0};
    std::memcpy(record, header, sizeof header);
    SetDebugLevel(4);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = StuffJni(record, &SessionMonInfo());
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    SetDebugLevel(0);
    EXPECT_EQ(rc, c.result) << c.type;
    EXPECT_NE(out.find(c.trace), std::string::npos) << out;
    EXPECT_EQ(err, c.unknownOnStderr ? " : unknown type " + std::to_string(c.type) + "\n" : "") << err;
  }
}

}  // namespace
