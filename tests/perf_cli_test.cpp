// -PERFMON end to end: through the command-line host on a fixture root and on
// the live system, and through dbprobem twice in one process, the second
// call's records checked against the fixture files' own differences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "acquire/counters/perf_state.h"
#include "platform/pdh/pdh_sysroot.h"
#include "support/perf_fixture.h"
#include "support/snap_fixture.h"
#include "support/snap_run.h"
#include "support/test_support.h"
#include "support/test_context.h"

// Declared with C linkage and called with one parameter string spelled as on the command line; the
// in-process test calls it twice so that the second call finds the first call's sample.
extern "C" int dbprobem(const char* parms);

namespace {

using perftest::Columns;
using perftest::FakeFsStat;
using perftest::Root;
using snaptest::DataLines;
using snaptest::LineType;
using snaptest::SplitLines;
using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::TempDir;
using testsupport::WriteFile;

// Counter list written as counters.txt by the live and in-process tests: a comment line, then
// wildcard processor, disk and network paths whose "(*)" takes every instance, and one
// single-instance memory counter.
const char* kList =
    "# processors and disks\n"
    "\\Processor(*)\\% Processor Time\n\\Processor(*)\\% User Time\n"
    "\\Processor(*)\\% InterruptTime\n\\Processor(*)\\% DPC Time\n"
    "\\PhysicalDisk(*)\\Disk Bytes/sec\n\\PhysicalDisk(*)\\Disk Transfers/sec\n"
    "\\Network Interface(*)\\Bytes Total Received/sec\n\\Memory\\Available Bytes\n";

// Without -CFG the built-in paths give exactly one data line, of type 81, whose column 3 is the
// COMPUTERNAME value in quotes; adding -V also prints each counter's explanation.
TEST(PerfCli, FixtureRootGivesOneServerRecordAndVerboseCounterInformation) {
  TempDir dir;
  // kPdhRootVariable points the counter layer at the cpu2/s1 fixture root instead of the live
  // /proc, and COMPUTERNAME fixes the machine-name column.
  const std::vector<std::string> env = {std::string(kPdhRootVariable) + "=" + Root("cpu2", "s1"),
                                        "COMPUTERNAME=TESTBOX"};
  testsupport::RunResult r = RunCli({"-PERFMON"}, dir.path(), env);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> data = DataLines(SplitLines(ReadFile(dir.file("dxcsv.del"))));
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(LineType(data[0]), 81u);
  EXPECT_EQ(Columns(data[0])[3], "\"TESTBOX\"");
  // The second run reuses the same directory and environment; only the output text is checked, so
  // the file it rewrites is not read again.
  r = RunCli({"-PERFMON", "-V"}, dir.path(), env);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Processor\\% Processor Time: Percentage of time the processor was not idle"),
            std::string::npos)
      << r.out;
  // Only the name and colon are matched, so any explanation text after them passes.
  EXPECT_NE(r.out.find("Memory\\Committed Bytes: "), std::string::npos);
}

// The numbers of the line of /proc/diskstats naming `disk`.
std::vector<double> DiskLine(const std::string& root, const std::string& disk) {
  std::istringstream in(ReadFile(root + "/proc/diskstats"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string major, minor, name;
    fields >> major >> minor >> name;
    // The line's first three fields are major, minor and name; the numbers after the name follow
    // the /proc/diskstats order, so index 2 is sectors read and index 6 is sectors written.
    if (name != disk) continue;
    std::vector<double> v;
    for (double x; fields >> x;) v.push_back(x);
    return v;
  }
  // An empty vector when no line names the disk; the caller's size assertion then fails instead of
  // indexing it.
  return {};
}

// std::stod stops at the space, so only the first number of /proc/uptime is taken: the seconds
// since boot.
double Uptime(const std::string& root) { return std::stod(ReadFile(root + "/proc/uptime")); }

class PerfInProcess : public snaptest::SnapFixture {
 protected:
  void SetUp() override {
    SnapFixture::SetUp();
    // The session counter state outlives a test, so it is reset both here and in TearDown;
    // otherwise another test's samples would feed the first call's rates.
    ResetPerfState(SessionPerf());
    setenv("COMPUTERNAME", "TESTBOX", 1);
  }
  void TearDown() override {
    ResetPerfState(SessionPerf());
    unsetenv(kPdhRootVariable);
    unsetenv("COMPUTERNAME");
    SnapFixture::TearDown();
  }
  // Data lines of a dbprobem call on `root`.
  std::vector<std::string> Call(const std::string& root) {
    // The root is set before every call; the session state kept between calls is what makes the
    // second call report rates against the first call's sample.
    setenv(kPdhRootVariable, root.c_str(), 1);
    testing::internal::CaptureStdout();
    const int rc = dbprobem("-PERFMON -CFG counters.txt");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
    // The data lines of dxcsv.del in the fixture's directory, reread whole after each call.
    return DataLines(SplitLines(ReadFile(dir().file("dxcsv.del"))));
  }
};

TEST_F(PerfInProcess, SecondCallAgreesWithTheDifferencesOfTheFixtureFiles) {
  for (const char* machine : {"cpu2", "cpu4", "cpu64"}) {
    SCOPED_TRACE(machine);
    // Each machine starts from an empty state, so its s1 call only takes the first sample and its
    // s2 call gives the rates checked below.
    ResetPerfState(SessionPerf());
    WriteFile(dir().file("counters.txt"), kList);
    Call(Root(machine, "s1"));
    const std::vector<std::string> data = Call(Root(machine, "s2"));
    ASSERT_FALSE(data.empty());
    double busySum = 0;
    int cpus = 0;
    std::map<std::string, double> diskBytes;
    std::vector<std::string> total;
    for (const std::string& line : data) {
      const std::vector<std::string> c = Columns(line);
      const unsigned type = LineType(line);
      if (type == 81) total = c;
      // Column 4 is the quoted instance name; the quotes are stripped to key the map by disk name,
      // and a disk line with an empty bytes column is left out.
      if (type == 84 && c[7] != "") diskBytes[c[4].substr(1, c[4].size() - 2)] = std::stod(c[7]);
      if (type != 82) continue;
      // Interrupt, DPC and user time are parts of processor time, within 0..100.
      const double irq = std::stod(c[5]), dpc = std::stod(c[6]), user = std::stod(c[7]),
                   busy = std::stod(c[8]);
      EXPECT_LE(irq + dpc + user, busy + 3) << line;  // each part is cut to a whole number
      EXPECT_GE(busy, 0);
      EXPECT_LE(busy, 100);
      busySum += busy;
      ++cpus;
    }
    ASSERT_GT(cpus, 0);
    // The server record has 3 leading columns and 31 counter columns.
    ASSERT_EQ(total.size(), 34u);
    // _Total is the mean of the processors (each cut to a whole number).
    EXPECT_NEAR(std::stod(total[8]), busySum / cpus, 1.0);
    // Disk bytes per second: sectors read and written between the samples.
    const double seconds = Uptime(Root(machine, "s2")) - Uptime(Root(machine, "s1"));
    for (const auto& d : diskBytes) {
      const std::vector<double> a = DiskLine(Root(machine, "s1"), d.first);
      const std::vector<double> b = DiskLine(Root(machine, "s2"), d.first);
      ASSERT_GE(b.size(), 11u);
      if (b[2] < a[2] || b[6] < a[6]) continue;  // went backwards: 0 with its status
      // For example 2000 sectors read and 2000 written over 10 seconds give 4000 * 512 / 10 =
      // 204800; the cast truncates as the record's whole-number column does.
      EXPECT_EQ(d.second, static_cast<int64_t>((b[2] - a[2] + b[6] - a[6]) * 512 / seconds))
          << d.first;
    }
    // At least one disk must have had a value, so the loop above did not pass vacuously.
    EXPECT_FALSE(diskBytes.empty());
  }
}

// Runs against the real /proc: every data line must have as many columns as the heading before it,
// the first data line must be of type 81, and there is one type-82 record per online processor.
TEST(PerfCli, LiveSystemGivesOneRecordPerProcessorAndColumnsMatchingTheHeadings) {
  TempDir dir;
  WriteFile(dir.file("counters.txt"), kList);
  testsupport::RunResult r = RunCli({"-PERFMON", "-CFG", "counters.txt"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = SplitLines(ReadFile(dir.file("dxcsv.del")));
  ASSERT_FALSE(lines.empty());
  size_t headingColumns = 0;
  int processors = 0;
  std::vector<unsigned> types;
  for (const std::string& line : lines) {
    // Lines starting with a quote are headings; each heading sets the column count expected of the
    // data lines after it.
    if (line[0] == '"') {
      headingColumns = Columns(line).size();
      continue;
    }
    EXPECT_EQ(Columns(line).size(), headingColumns) << line;
    types.push_back(LineType(line));
    if (types.back() == 82) ++processors;
  }
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), 81u);
  int online = 0;
  std::istringstream stat(ReadFile("/proc/stat"));
  for (std::string line; std::getline(stat, line);)
    if (line.compare(0, 3, "cpu") == 0 && line.size() > 3 && isdigit(line[3])) ++online;
  EXPECT_EQ(processors, online);
}

}  // namespace
