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
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/round_schedule.h"
#include "platform/pdh/pdh_sysroot.h"
#include "support/perf_fixture.h"
#include "support/snap_run.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunResult;
using testsupport::TempDir;

// A JSON reader just strict enough to tell a valid document: reads one JSON
// object of scalar members (a key may appear once: readers keep only the
// last), giving each member's key and value text (a string's text between
// its quotes, still escaped; "null" for null); false when `text` is not one
// such object.
using Members = std::vector<std::pair<std::string, std::string>>;

class JsonObject {
 public:
  static bool Read(const std::string& text, Members* members) {
    JsonObject j(text);
    members->clear();
    j.Space();
    if (!j.Take('{')) return false;
    j.Space();
    if (j.Take('}')) return j.End();
    std::set<std::string> keys;
    do {
      j.Space();
      const size_t key = j.i_;
      if (!j.String()) return false;
      std::string name = j.s_.substr(key + 1, j.i_ - key - 2);
      if (!keys.insert(name).second) return false;
      j.Space();
      if (!j.Take(':')) return false;
      j.Space();
      const size_t value = j.i_;
      const bool quoted = value < j.s_.size() && j.s_[value] == '"';
      if (!j.Value()) return false;
      members->emplace_back(name, quoted ? j.s_.substr(value + 1, j.i_ - value - 2)
                                         : j.s_.substr(value, j.i_ - value));
      j.Space();
    } while (j.Take(','));
    return j.Take('}') && j.End();
  }
  // The number of members, or -1 when `text` is not one such object.
  static int Count(const std::string& text) {
    Members m;
    return Read(text, &m) ? static_cast<int>(m.size()) : -1;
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

// The value of member `key` ("?" when there is none).
std::string Member(const Members& m, const std::string& key) {
  for (const auto& kv : m) {
    if (kv.first == key) return kv.second;
  }
  return "?";
}

// The keys of a JSON line besides its data columns.
constexpr int kLeadMembers = 6;  // type, type_name, record, size, parent_rec, source_db

// A request of every kind, each record of dxcsv.del one JSON line with the
// same columns (the lead members besides them) and the same numbers, tied to
// the records around it as the tables tool ties its rows, and one labelled
// block on standard output.
struct JsonRequest {
  std::vector<std::string> args;
  const char* setup;  // "", "snapshot file" (snap.snp from a run before), "event files" (in ev),
                      // "counters" (a machine's performance counters)
};

// What ties the JSON lines of a type to the others: the type of the record
// its parent_rec names (0: none), and whether it knows its database.
struct LinkRow {
  const char* request;  // the JsonRequest's first two words
  unsigned type;
  unsigned parentType;
  unsigned orParentType;  // another type that may hold it (0: none)
  bool named;
};

TEST(CliOutput, TextAndJsonLinesForEveryRecordKind) {
  const std::vector<JsonRequest> requests = {
      {{"-SNAPSHOT", "applications"}, ""},    {{"-SNAPSHOT", "tablespaces"}, ""},
      {{"-SNAPSHOT", "locks"}, ""},           {{"-SNAPSHOT", "db2"}, ""},
      {{"-SNAPSHOT", "tables"}, ""},          {{"-SNAPSHOT", "dcsapplications"}, ""},
      {{"-SNAPSHOT", "remote_database"}, ""}, {{"-SNAPSHOT", "applications", "-CFG", "snap.snp"}, "snapshot file"},
      {{"-HEALTH", "tablespaces"}, ""},       {{"-HEALTH", "database"}, ""},
      {{"-CONFIGURATION", "dbm"}, ""},        {{"-CONFIGURATION", "database", "-DB", "SAMPLE"}, ""},
      {{"-CONFIGURATION", "dbdirectory"}, ""}, {{"-ALERT", "dbm"}, ""},
      {{"-ALERT", "container"}, ""},          {{"-MONITOR", "all"}, ""},
      {{"-PERFMON"}, "counters"},             {{"-PATH", "ev"}, "event files"},
  };
  const LinkRow links[] = {
      // An application comes before the application information naming its
      // database: its line learns it from the record after it.
      {"-SNAPSHOT applications", 5, 20, 0, true},
      {"-SNAPSHOT applications", 4, 5, 0, true},
      {"-SNAPSHOT applications", 33, 5, 0, true},
      {"-SNAPSHOT locks", 16, 31, 0, true},
      {"-SNAPSHOT tablespaces", 42, 17, 0, true},
      {"-SNAPSHOT db2", 1, 20, 0, false},
      // Health indicators name neither database nor table space (nor
      // container): the link does.
      {"-HEALTH database", 46, 50013, 0, true},
      {"-HEALTH tablespaces", 46, 50017, 50042, true},
      {"-ALERT container", 93, 0, 0, false},
  };
  TempDir first;
  ASSERT_EQ(RunCli({"-SNAPSHOT", "applications"}, first.path()).status, 0);
  std::set<std::string> linked;
  for (const JsonRequest& req : requests) {
    std::vector<std::string> args = req.args;
    const std::string name = args[0] + (args.size() > 1 ? " " + args[1] : "");
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string setup = req.setup;
    std::vector<std::string> env;
    if (setup == "snapshot file") {
      testsupport::WriteFile(dir.file("snap.snp"), ReadFile(first.file("dx.DB2.snp")));
    }
    if (setup == "event files") {
      ASSERT_EQ(testsupport::RunProgram(DBPROBE_EVMON, {"-n", "6", dir.file("ev")}, dir.path()).status, 0);
    }
    if (setup == "counters") env.push_back(std::string(kPdhRootVariable) + "=" + perftest::Root("cpu2", "s1"));
    args.insert(args.end(), {"--format", "text", "--jsonl", "out.jsonl"});
    const RunResult r = RunCli(args, dir.path(), env);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = snaptest::SplitLines(ReadFile(dir.file("dxcsv.del")));
    const std::vector<std::string> json = snaptest::SplitLines(ReadFile(dir.file("out.jsonl")));
    // A repeated column name is numbered as the tables tool numbers it: the
    // Collected Summary's switch-block node number is "node_number_2".
    if (args[1] == "db2") {
      EXPECT_NE(ReadFile(dir.file("out.jsonl")).find(",\"node_number\":0,"), std::string::npos);
      EXPECT_NE(ReadFile(dir.file("out.jsonl")).find(",\"node_number_2\":"), std::string::npos);
    }
    // Per data line, its columns after rec num, size and type (empty for a
    // type without a heading line: only parsed).
    std::vector<std::vector<std::string>> columns;
    size_t heading = 0;
    for (const std::string& l : lines) {
      if (l.empty()) continue;
      if (l[0] == '"') {
        heading = perftest::Columns(l).size();
        continue;
      }
      std::vector<std::string> c = perftest::Columns(l);
      const bool headed = snaptest::LineType(l) < 115 && c.size() == heading && c.size() >= 3;
      columns.push_back(headed ? std::vector<std::string>(c.begin() + 3, c.end()) : std::vector<std::string>());
    }
    ASSERT_EQ(json.size(), columns.size());
    std::map<std::string, std::pair<std::string, std::string>> jsonLinks;  // record -> parent_rec, source_db
    std::map<std::string, std::string> typeOf;                              // record -> type
    std::vector<Members> objects(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
      Members& m = objects[i];
      ASSERT_TRUE(JsonObject::Read(json[i], &m)) << json[i];
      ASSERT_GE(m.size(), static_cast<size_t>(kLeadMembers)) << json[i];
      jsonLinks[Member(m, "record")] = {Member(m, "parent_rec"), Member(m, "source_db")};
      typeOf[Member(m, "record")] = Member(m, "type");
      if (columns[i].empty()) continue;
      // The same columns, and the same numbers: an integer column holds the
      // DEL column's text, an empty DEL column is null.
      ASSERT_EQ(m.size(), columns[i].size() + kLeadMembers) << json[i];
      for (size_t c = 0; c < columns[i].size(); ++c) {
        const std::string& del = columns[i][c];
        const std::string& value = m[4 + c].second;  // after type, type_name, record, size
        if (del.empty()) {
          EXPECT_EQ(value, "null") << m[4 + c].first << " in " << json[i];
        } else if (del.find_first_not_of("-0123456789") == std::string::npos && del != "-") {
          // (a duration: seconds and six digits, the point between them in JSON)
          std::string digits = value;
          const size_t point = digits.find('.');
          if (point != std::string::npos && digits.size() - point == 7) digits.erase(point, 1);
          EXPECT_EQ(digits, del) << m[4 + c].first << " in " << json[i];
        }
      }
    }
    for (const LinkRow& l : links) {
      if (name != l.request) continue;
      linked.insert(name);
      size_t seen = 0;
      for (const Members& m : objects) {
        if (Member(m, "type") != std::to_string(l.type)) continue;
        ++seen;
        const std::string parent = Member(m, "parent_rec");
        const std::string parentType = parent == "null" ? "0" : typeOf[parent];
        EXPECT_TRUE(parentType == std::to_string(l.parentType) ||
                    (l.orParentType != 0 && parentType == std::to_string(l.orParentType)))
            << l.type << " in " << parentType;
        EXPECT_EQ(Member(m, "source_db") != "null", l.named) << l.type;
      }
      EXPECT_GT(seen, 0u) << l.type;
    }
#ifdef DBPROBE_TABLES
    // The links are the tables tool's: one computation for both.
    if (json.empty()) continue;
    ASSERT_EQ(testsupport::RunProgram(DBPROBE_TABLES, {"csv", "dxcsv.del"}, dir.path()).status, 0);
    const testsupport::RunResult ls = testsupport::RunProgram("/bin/sh", {"-c", "cat csv/*.csv"}, dir.path());
    size_t rows = 0;
    for (const std::string& row : snaptest::SplitLines(ls.out)) {
      // source_file, source_time, source_db, parent_rec, rec_num: none of
      // them holds a comma in these runs.
      std::vector<std::string> f;
      std::stringstream in(row);
      for (std::string v; f.size() < 5 && std::getline(in, v, ',');) f.push_back(v);
      if (f.size() < 5 || f[4] == "rec_num") continue;
      while (!f[4].empty() && f[4].back() == '\r') f[4].pop_back();
      const auto it = jsonLinks.find(f[4]);
      if (it == jsonLinks.end()) continue;  // a record without a JSON line
      ++rows;
      EXPECT_EQ(it->second.first, f[3].empty() ? "null" : f[3]) << "record " << f[4];
      EXPECT_EQ(it->second.second, f[2].empty() ? "null" : f[2]) << "record " << f[4];
    }
    EXPECT_EQ(rows, json.size());
#endif
    size_t blocks = 0;
    for (size_t at = r.out.find("), record "); at != std::string::npos;
         at = r.out.find("), record ", at + 1)) {
      ++blocks;
    }
    EXPECT_EQ(blocks, columns.size()) << r.out.substr(0, 400);
  }
  EXPECT_EQ(linked.size(), 7u);  // every request a link row names was run
}

// JSON lines go out in batches, but never wait for input: the lines of a
// snapshot read from a pipe reach the file, whole, while the writer still
// holds the pipe open, as dxcsv.del's do.
TEST(CliOutput, JsonLinesReachTheFileBeforeTheSourceWaits) {
  TempDir dir;
  ASSERT_EQ(RunCli({"-SNAPSHOT", "applications"}, dir.path()).status, 0);
  const std::string snapshot = ReadFile(dir.file("dx.DB2.snp"));
  ASSERT_FALSE(snapshot.empty());
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    if (chdir(dir.path().c_str()) != 0) _exit(99);
    std::freopen("/dev/null", "w", stderr);
    execl(DBPROBE_CLI, DBPROBE_CLI, "-SNAPSHOT", "applications", "-CFG", "-", "--jsonl", "j",
          static_cast<char*>(nullptr));
    _exit(98);
  }
  close(in[0]);
  ASSERT_EQ(write(in[1], snapshot.data(), snapshot.size()), static_cast<ssize_t>(snapshot.size()));
  std::string before;
  for (int waited = 0; before.empty() && waited < 10000; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    before = ReadFile(dir.file("j"));
  }
  ASSERT_EQ(write(in[1], snapshot.data(), snapshot.size()), static_cast<ssize_t>(snapshot.size()));
  close(in[1]);
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
  ASSERT_FALSE(before.empty()) << "no JSON line reached the file while the pipe was open";
  EXPECT_EQ(before.back(), '\n');
  const std::string all = ReadFile(dir.file("j"));
  EXPECT_EQ(all.compare(0, before.size(), before), 0);
  EXPECT_GT(all.size(), before.size());
}

// The reader above refuses what is not JSON, so the test would see it.
TEST(CliOutput, JsonReaderRefusesBrokenObjects) {
  const struct {
    const char* text;
    int members;
  } rows[] = {{"{\"a\":1,\"b\":\"x\",\"c\":null}", 3}, {"{}", 0},     {"{\"a\":1,}", -1},
              {"{\"a\":1,\"a\":2}", -1},
              {"{\"a\":\"\x01\"}", -1},                   {"{\"a\"}", -1}, {"{\"a\":1} x", -1}};
  for (const auto& r : rows) EXPECT_EQ(JsonObject::Count(r.text), r.members) << r.text;
}

// The cadence of interval rounds, on a fake clock (nanoseconds): round k
// starts at start + k x interval whatever the rounds before it took; one that
// ends after the next tick has the following round start at the first tick
// after it.
TEST(CliOutput, IntervalRoundsKeepTheirCadence) {
  constexpr int64_t kSecond = 1000 * 1000 * 1000;
  constexpr int64_t kStart = 1000 * kSecond;
  constexpr int64_t kInterval = 5 * kSecond;
  const struct {
    const char* what;
    int64_t ends;     // when round 0 ends, after its start
    int64_t next;     // when round 1 is due, after round 0's start
    int64_t skipped;  // ticks passed over
  } rows[] = {
      {"on time", kInterval - 1, kInterval, 0},
      {"ends on the tick", kInterval, kInterval, 0},
      {"overruns by a little", kInterval + 1, 2 * kInterval, 1},
      {"overruns by more than one interval", 2 * kInterval + kSecond, 3 * kInterval, 2},
      {"ends on a later tick", 2 * kInterval, 2 * kInterval, 1},
  };
  for (const auto& r : rows) {
    RoundSchedule schedule(kStart, kInterval);
    const RoundSchedule::Next n = schedule.After(kStart + r.ends);
    EXPECT_EQ(n.at - kStart, r.next) << r.what;
    EXPECT_EQ(n.skipped, r.skipped) << r.what;
    // The round after it is back on the grid.
    const RoundSchedule::Next after = schedule.After(n.at + kSecond);
    EXPECT_EQ(after.at - kStart, r.next + kInterval) << r.what;
    EXPECT_EQ(after.skipped, 0) << r.what;
  }
  // Rounds of 64 ms each do not drift: round 1000 starts 1000 intervals in.
  RoundSchedule schedule(kStart, kInterval);
  RoundSchedule::Next n{kStart, 0};
  for (int k = 1; k <= 1000; ++k) n = schedule.After(n.at + 64 * 1000 * 1000);
  EXPECT_EQ(n.at, kStart + 1000 * kInterval);
  EXPECT_EQ(schedule.Tick(), 1000);
}

// Interval mode: three short rounds in one process, one line each on
// standard error; a stop signal between rounds ends it cleanly; the host's
// own options are checked like the library's.
TEST(CliOutput, IntervalRoundsAndStop) {
  TempDir dir;
  const auto started = std::chrono::steady_clock::now();
  RunResult r = RunCli({"-SNAPSHOT", "database", "-MONITOR", "all", "--interval", "0.2", "--count", "3",
                        "--jsonl", "j"},
                       dir.path());
  // Two waits of 0.2 s between the three rounds.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("longer than the interval"), std::string::npos) << r.err;
  // Each JSON line tells its round and the round's time.
  std::set<std::string> rounds;
  for (const std::string& line : snaptest::SplitLines(ReadFile(dir.file("j")))) {
    Members m;
    ASSERT_TRUE(JsonObject::Read(line, &m)) << line;
    EXPECT_EQ(Member(m, "round_time").size(), 32u) << line;  // 2026-12-07T19:48:06.534329+01:00
    rounds.insert(Member(m, "round") + " " + Member(m, "round_time"));
  }
  EXPECT_EQ(rounds.size(), 3u);
  EXPECT_EQ(rounds.begin()->substr(0, 2), "1 ");
  // Rounds that take longer than the interval: each said once (the last has
  // no round after it), the next on the following tick.
  RunResult late = RunCli({"-SNAPSHOT", "database", "--interval", "0.0001", "--count", "3"}, dir.path());
  EXPECT_EQ(late.status, 0) << late.err;
  size_t overruns = 0;
  for (size_t at = late.err.find("longer than the interval of 0.0001 s; round "); at != std::string::npos;
       at = late.err.find("longer than the interval", at + 1)) {
    ++overruns;
  }
  EXPECT_EQ(overruns, 2u) << late.err;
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
