// The metrics sink behind the run loop: a run into a sink writes no files,
// and the application cap keeps the busiest applications and counts the rest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "output/metrics_sink.h"
#include "support/stand_in.h"
#include "run/mainline.h"
#include "support/test_support.h"

namespace {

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
    args.insert(args.begin(), "dbprobe");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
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
  EXPECT_EQ(sink.databasesSeen(), (std::vector<std::string>{"SAMPLE", "TOOLSDB"}));
  const MetricSet m = sink.Finish();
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
    ASSERT_EQ(Run(&sink, {"-SNAPSHOT", "applications"}), 0);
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
      EXPECT_EQ(LabelOf(m, first, "appl_name"), "app40");
      EXPECT_EQ(LabelOf(m, first, "auth_id"), "USER\"40");
      EXPECT_EQ(LabelOf(m, first, "db"), "SAMPLE");
    }
  }
}

}  // namespace
