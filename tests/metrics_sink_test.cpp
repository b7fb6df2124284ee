// The metrics sink behind the run loop: a run into a sink writes no files,
// and the application cap keeps the busiest applications and counts the rest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "output/metrics_sink.h"
#include "support/stand_in.h"
#include "run/mainline.h"
#include "stream/record_catalog.h"
#include "stream/record_fields.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"
#include "support/test_support.h"

namespace {

// Each test runs in its own temporary directory, so any file a run writes lands there and can be
// looked for by relative name; TearDown returns to the old directory and calls StandIn("default"),
// so a scenario chosen by one test does not carry into the next.
class MetricsSinkRun : public testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldCwd_ = buf;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    StandIn("default");
  }

  // Runs one request into `sink`; its status.
  int Run(MetricsSink* sink, std::vector<std::string> args) {
    // The program name goes in before any pointer is taken, so the insert cannot move the strings
    // the argv pointers refer to; the null at the end terminates argv.
    args.insert(args.begin(), "dbprobe");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The sink is told a request begins before each run, and the run's standard output is captured
    // only to keep it out of the test log.
    sink->BeginRequest("");
    testing::internal::CaptureStdout();
    const int rc = RunRequestToSink(static_cast<int>(args.size()), argv.data(), sink);
    testing::internal::GetCapturedStdout();
    return rc;
  }

  testsupport::TempDir dir_;
  std::string oldCwd_;
};

// The label value of `label` in label set `set`, or "".
std::string LabelOf(const MetricSet& m, uint32_t set, const std::string& label) {
  for (const auto& l : m.labelSets()[set]) {
    if (l.first == label) return l.second;
  }
  return "";
}

const MetricFamily* FamilyNamed(const MetricSet& m, const std::string& name) {
  for (const MetricFamily& f : m.families()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

TEST_F(MetricsSinkRun, ASinkRunWritesNoOutputOrSnapshotFile) {
  StandIn("default");
  MetricsSink sink(100);
  EXPECT_EQ(Run(&sink, {"-SNAPSHOT", "database"}), 0);
  // The default setting answers a database snapshot with SAMPLE and TOOLSDB, in that order, and
  // the samples keep that order.
  EXPECT_EQ(sink.databasesSeen(), (std::vector<std::string>{"SAMPLE", "TOOLSDB"}));
  const MetricSet m = sink.Finish();
  // The run is in the temporary directory, so neither the forced output file nor the snapshot file
  // may exist there after a run into a sink.
  EXPECT_EQ(access("dxcsv.del", F_OK), -1);
  EXPECT_EQ(access("dx.DB2.snp", F_OK), -1);
  const MetricFamily* f = FamilyNamed(m, "db2_database_applications_connected");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->samples.size(), 2u);  // SAMPLE and TOOLSDB
  EXPECT_EQ(LabelOf(m, f->samples[0].labelSet, "db"), "SAMPLE");
  EXPECT_EQ(LabelOf(m, f->samples[1].labelSet, "db"), "TOOLSDB");
}

// Takes records until its limit, then refuses.
class CountingSink : public RecordSink {
 public:
  explicit CountingSink(int limit) : limit_(limit) {}
  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override {
    EXPECT_EQ(desc.type, place.type);
    EXPECT_GT(place.number, lastNumber_);
    EXPECT_TRUE(record.Holds(desc.fixedSize));
    lastNumber_ = place.number;
    // The refused record is still counted: with limit 4 the fifth call returns false and `taken_`
    // is 5; with limit 0 the first call is refused and `taken_` is 1.
    return ++taken_ <= limit_;
  }
  int taken_ = 0;

 private:
  int limit_;
  int32_t lastNumber_ = 0;
};

TEST_F(MetricsSinkRun, ARefusingSinkStopsTheRunAsAnOutputFailure) {
  StandIn("default");
  struct Row {
    int limit;
    int status;
    int taken;  // of the 5 records of a database snapshot (collected, 2 databases, 2 memory pools)
  };
  // A refusal stops the run with status 15 right at the refused record, even when it is the last
  // of the five (limit 4); with a limit of 5 or more all five are taken and the status is 0.
  const Row rows[] = {{0, 15, 1}, {4, 15, 5}, {5, 0, 5}, {6, 0, 5}};
  for (const Row& r : rows) {
    CountingSink sink(r.limit);
    std::vector<std::string> args = {"dbprobe", "-SNAPSHOT", "database"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int rc = RunRequestToSink(static_cast<int>(args.size()), argv.data(), &sink);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, r.status) << "limit " << r.limit;
    EXPECT_EQ(sink.taken_, r.taken) << "limit " << r.limit;
  }
}

TEST_F(MetricsSinkRun, ApplicationCapKeepsTheBusiest) {
  // The scenario lists four applications, ranked from the most to the least busy as ...40, ...30,
  // ...20, ...10; a cap of 3 keeps the first three and drops one, and caps of 4 and 5 drop none.
  StandIn("scenario " + std::string(DBPROBE_TEST_DATA) + "/exporter_apps.scenario");
  struct Row {
    size_t cap;
    size_t dropped;
    std::vector<std::string> kept;  // busiest first
  };
  const Row rows[] = {
      {0, 4, {}},
      {3, 1, {"*LOCAL.DB2.000040", "*LOCAL.DB2.000030", "*LOCAL.DB2.000020"}},
      {4, 0, {"*LOCAL.DB2.000040", "*LOCAL.DB2.000030", "*LOCAL.DB2.000020", "*LOCAL.DB2.000010"}},
      {5, 0, {"*LOCAL.DB2.000040", "*LOCAL.DB2.000030", "*LOCAL.DB2.000020", "*LOCAL.DB2.000010"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("cap " + std::to_string(r.cap));
    MetricsSink sink(r.cap);
    // A second collection with the same sink counts afresh.
    for (int collection = 0; collection < 2; ++collection) {
      ASSERT_EQ(Run(&sink, {"-SNAPSHOT", "applications"}), 0);
      if (collection == 0) sink.Finish();
    }
    const MetricSet m = sink.Finish();
    EXPECT_EQ(sink.applicationsSeen(), 4u);
    EXPECT_EQ(sink.applicationsDropped(), r.dropped);
    const MetricFamily* f = FamilyNamed(m, "db2_application_rows_read");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> kept;
    for (const Sample& s : f->samples) kept.push_back(LabelOf(m, s.labelSet, "appl_id"));
    EXPECT_EQ(kept, r.kept);
    if (!f->samples.empty()) {
      const uint32_t first = f->samples[0].labelSet;
      // The label values come from the busiest application, and the auth id's double quote is kept
      // in the label value as it stands.
      EXPECT_EQ(LabelOf(m, first, "appl_name"), "app40");
      EXPECT_EQ(LabelOf(m, first, "auth_id"), "USER\"40");
      EXPECT_EQ(LabelOf(m, first, "db"), "SAMPLE");
    }
  }
}

// One field a DB2 answer sets: a number, or a text when `text` is given.
struct AnswerField {
  const char* name;
  uint64_t number;
  const char* text = nullptr;
};
struct Answer {
  uint32_t type;
  std::vector<AnswerField> fields;
};

// Feeds `answers` to `sink` as records of their types, built through the
// record tables (type 0: a new request starts), and hands over what it gives.
MetricSet FeedRecords(MetricsSink* sink, const std::vector<Answer>& answers) {
  sink->BeginRequest("");
  RecordBuffer buffer(64 * 1024);
  int32_t number = 0;
  for (const Answer& a : answers) {
    // Type 0 builds no record: it only starts a new request, which cuts any link to the records
    // before it.
    if (a.type == 0) {
      sink->BeginRequest("");
      continue;
    }
    const RecordDesc* desc = FindRecordDesc(a.type);
    EXPECT_NE(desc, nullptr) << a.type;
    if (desc == nullptr) continue;
    // Zeroing the whole capacity matters because InitRecord is given the full span and the field
    // copies below write in place.
    std::memset(buffer.bytes(), 0, buffer.capacity());
    EXPECT_EQ(InitRecord(buffer.span(), a.type), 0);
    for (const AnswerField& f : a.fields) {
      int index = -1;
      // The scan runs through all fields, so a duplicated name would resolve to its last entry.
      for (int i = 0; i < desc->fieldCount; ++i) {
        if (std::strcmp(desc->fields[i].name, f.name) == 0) index = i;
      }
      EXPECT_GE(index, 0) << f.name;
      if (index < 0) continue;
      const FieldDesc& fd = desc->fields[index];
      if (f.text != nullptr) {
        AppendText(buffer.span(), fd, f.text, std::strlen(f.text));
      } else {
        // Little-endian: a time's seconds are the low half, its microseconds 0.
        std::memcpy(buffer.bytes() + fd.offset, &f.number, std::min(sizeof f.number, StorageBytes(fd.storage)));
      }
      SetFieldMark(buffer.bytes(), *desc, index, kMarkSet);
    }
    RecordPlace place;
    place.number = ++number;
    place.type = a.type;
    place.typeCount = number;
    // The view covers the whole buffer, not just the record's size, so the sink sees the same
    // capacity for every type.
    EXPECT_TRUE(sink->Take(*desc, RecordView(buffer.bytes(), buffer.capacity()), place));
  }
  return sink->Finish();
}

// Buffer pool and database records as DB2 lists them.
Answer Pool(const char* name, uint64_t logical, uint64_t physical) {
  return {18,
          {{"db_name", 0, "SAMPLE"},
           {"bp_name", 0, name},
           {"pool_data_l_reads", logical},
           {"pool_data_p_reads", physical},
           {"pool_index_l_reads", 0},
           {"pool_index_p_reads", 0}}};
}
// Type 13 is the database record, named by db_name, with the count of connected applications.
Answer Database(const char* name, uint64_t connected) {
  return {13, {{"db_name", 0, name}, {"appls_cur_cons", connected}}};
}
Answer Tablespace(const char* name) { return {17, {{"tablespace_name", 0, name}, {"tablespace_page_size", 4096}}}; }
// A table space part carries no name of its own; its label comes from the table space before it in
// the same request.
Answer TablespacePart(uint64_t used) { return {45, {{"tablespace_used_pages", used}}}; }
const Answer kNewRequest{0, {}};

// What DB2 may answer: one sample per series whatever it lists twice, no
// ratio of nothing, label values kept valid.
TEST(MetricsSinkRecords, Db2AnswersBecomeOneValidSamplePerSeries) {
  // The label set includes the blank that separates it from the value, so each expected line is
  // name, labels, value.
  const std::string kPool = "{db=\"SAMPLE\",bufferpool=\"IBMDEFAULTBP\"} ";
  struct Row {
    const char* what;
    std::vector<Answer> answers;
    std::vector<std::string> lines;   // sample lines the scrape holds
    std::vector<std::string> absent;  // texts it must not hold
  };
  // Worked limits: 2^43 - 1 = 8796093022207 megabytes times 1048576 is 9223372036853727232, still
  // an integer, while 2^43 reaches 2^63 and prints as a real; 97 percent becomes the ratio 0.97
  // and 2 megabytes become 2097152 bytes; 415 milliseconds become 0.415 seconds.
  const Row rows[] = {
      {"one buffer pool", {Pool("IBMDEFAULTBP", 10, 4)},
       {"db2_bufferpool_data_logical_reads_total" + kPool + "10", "db2_bufferpool_hit_ratio" + kPool + "0.6"}, {}},
      {"the same buffer pool listed twice keeps the first",
       {Pool("IBMDEFAULTBP", 10, 4), Pool("IBMDEFAULTBP", 20, 5)},
       {"db2_bufferpool_data_logical_reads_total" + kPool + "10"}, {" 20\n"}},
      {"the same name padded with blanks is the same pool",
       {Pool("IBMDEFAULTBP", 10, 4), Pool("IBMDEFAULTBP    ", 20, 5)},
       {"db2_bufferpool_data_logical_reads_total" + kPool + "10"}, {" 20\n", "IBMDEFAULTBP "}},
      {"two buffer pools", {Pool("IBMDEFAULTBP", 10, 4), Pool("BP2", 20, 5)},
       {"db2_bufferpool_data_logical_reads_total" + kPool + "10",
        "db2_bufferpool_data_logical_reads_total{db=\"SAMPLE\",bufferpool=\"BP2\"} 20"}, {}},
      {"an idle buffer pool has no hit ratio", {Pool("IBMDEFAULTBP", 0, 0)},
       {"db2_bufferpool_data_logical_reads_total" + kPool + "0"}, {"hit_ratio", "NaN"}},
      {"one read from memory", {Pool("IBMDEFAULTBP", 1, 0)}, {"db2_bufferpool_hit_ratio" + kPool + "1"}, {}},
      {"one read from disk", {Pool("IBMDEFAULTBP", 1, 1)}, {"db2_bufferpool_hit_ratio" + kPool + "0"}, {}},
      {"more pages read than asked for", {Pool("IBMDEFAULTBP", 1, 2)},
       {"db2_bufferpool_hit_ratio" + kPool + "0"}, {"hit_ratio" + kPool + "-"}},
      {"a buffer pool naming its database is labelled with it, not the one before",
       {Database("TOOLSDB", 1), Pool("IBMDEFAULTBP", 1, 0)}, {"db2_bufferpool_hit_ratio" + kPool + "1"},
       {"bufferpool_hit_ratio{db=\"TOOLSDB\""}},
      {"an application's information names its database",
       {Database("SAMPLE", 1), {5, {{"rows_read", 7}}}, {4, {{"db_name", 0, "TOOLSDB"}, {"appl_id", 0, "A1"}}}},
       {"db2_application_rows_read_total{db=\"TOOLSDB\",appl_id=\"A1\",appl_name=\"\",auth_id=\"\"} 7"},
       {"db=\"SAMPLE\",appl_id"}},
      {"the largest count that is an integer", {Pool("IBMDEFAULTBP", INT64_MAX, 0)},
       {"db2_bufferpool_data_logical_reads_total" + kPool + "9223372036854775807"}, {}},
      {"a count past it is a real", {Pool("IBMDEFAULTBP", uint64_t{INT64_MAX} + 1, 0)},
       {"db2_bufferpool_data_logical_reads_total" + kPool + "9.223372036854776e+18"}, {}},
      {"megabytes to bytes stay an integer up to the largest one",
       {{81, {{"Memory_Available_MBytes", 8796093022207}}}}, {"node_memory_available_bytes 9223372036853727232"}, {}},
      {"and become a real past it", {{81, {{"Memory_Available_MBytes", 8796093022208}}}},
       {"node_memory_available_bytes 9.223372036854776e+18"}, {"node_memory_available_bytes -"}},
      {"the same database listed twice", {Database("SAMPLE", 3), Database("SAMPLE", 4)},
       {"db2_database_applications_connected{db=\"SAMPLE\"} 3"}, {" 4\n"}},
      {"an overlong form in a name", {Pool("\xE0\x80\xAF", 1, 0)},
       {"db2_bufferpool_hit_ratio{db=\"SAMPLE\",bufferpool=\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"} 1"},
       {"\xE0"}},
      {"a database never backed up has no backup time",
       {{13, {{"db_name", 0, "SAMPLE"}, {"last_backup", 0}}}}, {}, {"last_backup"}},
      {"a backup one second after 1970",
       {{13, {{"db_name", 0, "SAMPLE"}, {"last_backup", 1}}}},
       {"db2_database_last_backup_timestamp_seconds{db=\"SAMPLE\"} 1"}, {}},
      {"a table space's part follows it", {Tablespace("TS1"), TablespacePart(7)},
       {"db2_tablespace_used_pages{tablespace=\"TS1\"} 7"}, {}},
      {"a part in a request of its own names no earlier table space",
       {Tablespace("TS1"), kNewRequest, TablespacePart(7)}, {"db2_tablespace_used_pages{tablespace=\"\"} 7"},
       {"TS1\"} 7"}},
      {"milliseconds become seconds written as their shortest exact decimal",
       {{13, {{"db_name", 0, "SAMPLE"}, {"lock_wait_time", 415}, {"total_sort_time", 1}, {"pool_read_time", 999}}}},
       {"db2_database_lock_wait_seconds_total{db=\"SAMPLE\"} 0.415",
        "db2_database_sort_seconds_total{db=\"SAMPLE\"} 0.001",
        "db2_database_pool_read_seconds_total{db=\"SAMPLE\"} 0.999"},
       {"0000"}},
      {"a health indicator carries DB2's name beside its number; an unknown one only its number",
       {{46, {{"hi_number", 1005}, {"hi_value", 30}}}, {46, {{"hi_number", 1021}, {"hi_value", 5}}}},
       {"db2_health_indicator_value{indicator=\"1005\",indicator_name=\"db.log_util\"} 30",
        "db2_health_indicator_value{indicator=\"1021\"} 5"},
       {}},
      {"host counters under node_exporter's names and units",
       {{81, {{"Processor_Processor_Time_pct", 97}, {"Memory_Available_MBytes", 2}}},
        {85, {{"win_instance_name", 0, "eth0"}, {"NetworkInterface_Bytes_Total_Sent_per_sec", 7}}},
        {82, {{"win_instance_name", 0, "1"}, {"Processor_User_Time_pct", 3}}}},
       {"node_cpu_busy_ratio 0.97", "node_memory_available_bytes 2097152",
        "node_network_transmit_bytes_per_second{device=\"eth0\"} 7", "node_cpu_user_ratio{cpu=\"1\"} 0.03"},
       {"db2_host"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MetricsSink sink(100);
    // The same answers are fed twice to one sink; the second encoding must match the first, which
    // shows that Finish leaves nothing behind.
    const std::string text = Encode(FeedRecords(&sink, r.answers), ExpoFormat::kPrometheus);
    // The sink starts afresh after it handed over its samples.
    EXPECT_EQ(Encode(FeedRecords(&sink, r.answers), ExpoFormat::kPrometheus), text);
    std::set<std::string> series;
    size_t start = 0;
    // Only lines ending in a newline are checked; "#" lines (help and type) are skipped, and a
    // series is the line up to its last blank, i.e. the name and labels without the value, so the
    // same series listed twice fails the insert.
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
      const std::string line = text.substr(start, end - start);
      if (line.empty() || line[0] == '#') continue;
      EXPECT_TRUE(series.insert(line.substr(0, line.rfind(' '))).second) << "twice: " << line;
    }
    // Each expected line is searched with its newline, so "0.6" cannot be matched by the start of
    // "0.61".
    for (const std::string& l : r.lines) EXPECT_NE(text.find(l + "\n"), std::string::npos) << l << "\n" << text;
    // Absent texts are plain substrings of the whole encoding, comment lines included.
    for (const std::string& a : r.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
  }
}

}  // namespace
