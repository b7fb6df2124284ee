// The command-line host's own outputs: labelled text blocks on standard
// output, JSON lines beside dxcsv.del, and interval mode.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/perf_fixture.h"
#include "support/snap_run.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunResult;
using testsupport::TempDir;

// A JSON reader just strict enough to tell a valid document: returns the
// number of members of the top-level object, or -1 when `text` is not one
// JSON object.
class JsonObject {
 public:
  static int Members(const std::string& text) {
    JsonObject j(text);
    int members = 0;
    j.Space();
    if (!j.Take('{')) return -1;
    j.Space();
    if (j.Take('}')) return j.End() ? 0 : -1;
    std::set<std::string> keys;  // a key may appear once: readers keep only the last
    do {
      j.Space();
      const size_t key = j.i_;
      if (!j.String() || !keys.insert(j.s_.substr(key, j.i_ - key)).second) return -1;
      j.Space();
      if (!j.Take(':') || !j.Value()) return -1;
      ++members;
      j.Space();
    } while (j.Take(','));
    return j.Take('}') && j.End() ? members : -1;
  }

 private:
  explicit JsonObject(const std::string& t) : s_(t) {}
  bool Take(char c) {
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool End() {
    Space();
    return i_ == s_.size();
  }
  bool String() {
    if (!Take('"')) return false;
    while (i_ < s_.size() && s_[i_] != '"') {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c < 0x20 || c >= 0x80) return false;  // escaped, never raw
      if (c == '\\') ++i_;
      ++i_;
    }
    return Take('"');
  }
  bool Value() {
    Space();
    if (i_ >= s_.size()) return false;
    if (s_[i_] == '"') return String();
    for (const char* word : {"null", "true", "false"}) {
      if (s_.compare(i_, std::strlen(word), word) == 0) return i_ += std::strlen(word), true;
    }
    const size_t start = i_;
    while (i_ < s_.size() && std::strchr("+-0123456789.eE", s_[i_]) != nullptr) ++i_;
    return i_ > start;
  }
  const std::string& s_;
  size_t i_ = 0;
};

// Every request kind: each record of dxcsv.del is one JSON line with the
// same columns (type, type name, number and size before them), and one
// labelled block on standard output.
TEST(CliOutput, TextAndJsonLinesForEveryRecordKind) {
  const std::vector<std::vector<std::string>> requests = {
      {"-SNAPSHOT", "applications"}, {"-SNAPSHOT", "tablespaces"}, {"-SNAPSHOT", "locks"},
      {"-SNAPSHOT", "db2"},          {"-HEALTH", "tablespaces"},   {"-CONFIGURATION", "dbm"},
      {"-CONFIGURATION", "dbdirectory"}, {"-ALERT", "dbm"},
  };
  for (std::vector<std::string> args : requests) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    TempDir dir;
    args.insert(args.end(), {"--format", "text", "--jsonl", "out.jsonl"});
    const RunResult r = RunCli(args, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = snaptest::SplitLines(ReadFile(dir.file("dxcsv.del")));
    const std::vector<std::string> json = snaptest::SplitLines(ReadFile(dir.file("out.jsonl")));
    // A repeated column name is numbered as the tables tool numbers it: the
    // Collected Summary's switch-block node number is "node_number_2".
    if (args[1] == "db2") {
      EXPECT_NE(ReadFile(dir.file("out.jsonl")).find(",\"node_number\":0,"), std::string::npos);
      EXPECT_NE(ReadFile(dir.file("out.jsonl")).find(",\"node_number_2\":"), std::string::npos);
    }
    // Per data line, the columns its heading names after rec num, size and
    // type (-1 for a type without a heading line: only parsed).
    std::vector<int> columns;
    int heading = -1;
    for (const std::string& l : lines) {
      if (l.empty()) continue;
      if (l[0] == '"') {
        heading = static_cast<int>(perftest::Columns(l).size()) - 3;
        continue;
      }
      columns.push_back(snaptest::LineType(l) >= 115 ? -1 : heading);
    }
    ASSERT_EQ(json.size(), columns.size());
    for (size_t i = 0; i < json.size(); ++i) {
      const int members = JsonObject::Members(json[i]);
      EXPECT_GE(members, 4) << json[i];
      if (columns[i] >= 0) {
        EXPECT_EQ(members, columns[i] + 4) << json[i];
      }
    }
    size_t blocks = 0;
    for (size_t at = r.out.find("), record "); at != std::string::npos;
         at = r.out.find("), record ", at + 1)) {
      ++blocks;
    }
    EXPECT_EQ(blocks, columns.size()) << r.out.substr(0, 400);
  }
}

// The reader above refuses what is not JSON, so the test would see it.
TEST(CliOutput, JsonReaderRefusesBrokenObjects) {
  const struct {
    const char* text;
    int members;
  } rows[] = {{"{\"a\":1,\"b\":\"x\",\"c\":null}", 3}, {"{}", 0},     {"{\"a\":1,}", -1},
              {"{\"a\":1,\"a\":2}", -1},
              {"{\"a\":\"\x01\"}", -1},                   {"{\"a\"}", -1}, {"{\"a\":1} x", -1}};
  for (const auto& r : rows) EXPECT_EQ(JsonObject::Members(r.text), r.members) << r.text;
}

// Interval mode: three short rounds in one process, one line each on
// standard error; a stop signal between rounds ends it cleanly; the host's
// own options are checked like the library's.
TEST(CliOutput, IntervalRoundsAndStop) {
  TempDir dir;
  const auto started = std::chrono::steady_clock::now();
  RunResult r = RunCli({"-SNAPSHOT", "database", "-MONITOR", "all", "--interval", "0.2", "--count", "3"},
                       dir.path());
  // Two waits of 0.2 s between the three rounds.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* round : {"dbprobe: round 1 at ", "dbprobe: round 2 at ", "dbprobe: round 3 at "}) {
    EXPECT_NE(r.err.find(round), std::string::npos) << r.err;
  }
  EXPECT_EQ(r.err.find("round 4"), std::string::npos);
  // Each round counts its own records: the same request gives the same count.
  std::vector<long> counts;
  for (size_t at = r.err.find(" records, "); at != std::string::npos; at = r.err.find(" records, ", at + 1)) {
    const size_t from = r.err.rfind(": ", at);
    counts.push_back(std::atol(r.err.c_str() + from + 2));
  }
  ASSERT_EQ(counts.size(), 3u) << r.err;
  EXPECT_GT(counts[0], 0);
  EXPECT_EQ(counts, std::vector<long>(3, counts[0])) << r.err;

#ifdef DBPROBE_TABLES
  // With --sqlite every round is stored with what it read of its own: a round
  // that failed stores its records (none here) with its status, never an
  // output that is not the round's.
  struct HistoryRow {
    const char* scenario;  // "" : the built-in instance
    int status;
    const char* remark;    // after the round line's time ("" : none)
  };
  const HistoryRow history[] = {{"", 0, " rows into h.db"},
                                {"exporter_unreachable.scenario", 1, ", 0 rows into h.db"}};
  for (const HistoryRow& h : history) {
    SCOPED_TRACE(h.scenario);
    TempDir hdir;
    std::vector<std::string> env;
    if (*h.scenario != '\0') env.push_back(std::string("DBPROBE_DB2_SCENARIO=") + DBPROBE_TEST_DATA + "/" + h.scenario);
    const RunResult hr = RunCli({"-SNAPSHOT", "database", "--interval", "0.1", "--count", "1", "--sqlite", "h.db"},
                                hdir.path(), env);
    EXPECT_EQ(hr.status, h.status) << hr.err;
    const size_t at = hr.err.find(" s)");
    ASSERT_NE(at, std::string::npos) << hr.err;
    const std::string remark = hr.err.substr(at + 3, hr.err.find('\n', at) - at - 3);
    if (*h.remark == '\0') {
      EXPECT_EQ(remark, "");
    } else {
      EXPECT_NE(remark.find(h.remark), std::string::npos) << remark;
    }
    EXPECT_EQ(access(hdir.file("h.db").c_str(), F_OK), 0);
  }
#endif

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(99);
    std::freopen("/dev/null", "w", stderr);
    execl(DBPROBE_CLI, DBPROBE_CLI, "-SNAPSHOT", "db2", "--interval", "30", static_cast<char*>(nullptr));
    _exit(98);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto sent = std::chrono::steady_clock::now();
  kill(child, SIGTERM);
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;

  struct Bad {
    std::vector<std::string> args;
    const char* option;  // the option the message names
  };
  for (const Bad& bad : {Bad{{"-PERFMON", "--count", "2"}, "--count"}, Bad{{"-PERFMON", "--interval", "0"}, "--interval"},
                         Bad{{"-PERFMON", "--interval", "86401"}, "--interval"},
                         Bad{{"-PERFMON", "--interval", "1", "--count", "0"}, "--count"},
                         Bad{{"-PERFMON", "--interval", "1", "--count", "99999999999999999999"}, "--count"},
                         Bad{{"-PERFMON", "--format", "xml"}, "--format"}, Bad{{"-PERFMON", "--jsonl"}, "--jsonl"},
                         // Values with something after the number (were it taken, one round of
                         // 1 second or two of 0.1 would run and succeed).
                         Bad{{"-PERFMON", "--interval", "1x", "--count", "1"}, "--interval"},
                         Bad{{"-PERFMON", "--interval", "0.1", "--count", "2x"}, "--count"},
                         Bad{{"-PERFMON", "--sqlite", "h.db"}, "--sqlite"},
                         Bad{{"-PERFMON", "--db2-client", ""}, "--db2-client"}}) {
    r = RunCli(bad.args, dir.path());
    EXPECT_EQ(r.status, 2) << bad.option;
    EXPECT_NE(r.err.find(std::string("dbprobe: ") + bad.option + ": "), std::string::npos) << r.err;
  }
  // The longest interval (a day), the fewest rounds (one) and either format are taken.
  for (const std::vector<std::string>& good : {std::vector<std::string>{"-PERFMON", "--interval", "86400", "--count", "1"},
                                               std::vector<std::string>{"-PERFMON", "--format", "del"}}) {
    r = RunCli(good, dir.path());
    EXPECT_EQ(r.status, 0) << good[1] << r.err;
    EXPECT_EQ(r.out, "") << good[1];
  }
}

}  // namespace
