// The counter layer against the fixture roots (tests/data/perf): values of two
// samples checked against hand-computed figures, the first-sample figures
// since boot, counters that went backwards or vanished, path parsing,
// wildcard expansion, and the size protocols of expansion and counter
// information.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pdh/pdh.h"
#include "platform/pdh/pdh_sysroot.h"
#include "support/perf_fixture.h"
#include "support/test_support.h"

namespace {

using perftest::Columns;
using perftest::FakeFsStat;
using perftest::Root;
class PdhLayer : public ::testing::Test {
 protected:
  // Each test starts with COMPUTERNAME set to TESTBOX and FakeFsStat installed. The expansions and
  // counter information later expect the machine name \\TESTBOX, and a path naming another machine
  // is refused. Both are set before the query opens, so every counter in the test sees them.
  void SetUp() override {
    setenv("COMPUTERNAME", "TESTBOX", 1);
    PdhSetFsStat(FakeFsStat);
    ASSERT_EQ(PdhOpenQueryA(nullptr, 0, &query_), PDH_OK);
  }
  // Undoes everything SetUp and the tests changed, including the root variable that Collect and
  // several tests set, so the next test cannot read a previous test's root or hook.
  void TearDown() override {
    PdhCloseQuery(query_);
    PdhSetFsStat(nullptr);
    unsetenv(kPdhRootVariable);
    unsetenv("COMPUTERNAME");
  }
  // Uses EXPECT rather than ASSERT, so a refused path only marks the failure, tagged with the
  // path. The helper still returns the handle, which stays nullptr on refusal, and the test
  // carries on.
  PDH_HCOUNTER Add(const std::string& path) {
    PDH_HCOUNTER c = nullptr;
    EXPECT_EQ(PdhAddCounterA(query_, path.c_str(), 0, &c), PDH_OK) << path;
    return c;
  }
  // Each collection reads whatever root the variable names at the moment of the call. Calling this
  // twice with two sample names gives a counter its pair of readings, for example cpu2 s1 and then
  // s2.
  void Collect(const std::string& machine, const std::string& sample) {
    setenv(kPdhRootVariable, Root(machine, sample).c_str(), 1);
    ASSERT_EQ(PdhCollectQueryData(query_), PDH_OK);
  }
  // Opened in SetUp and closed in TearDown. The value test also closes and reopens it for every
  // case.
  PDH_HQUERY query_ = nullptr;
};

// One expected reading of one counter between two samples. The value is ignored when the status is
// PDH_NO_DATA. When the status is PDH_CALC_NEGATIVE_DENOMINATOR, the value must be 0.
struct ValueCase {
  const char* machine;
  const char* first;   // sample taken first
  const char* second;  // and second
  const char* path;
  double value;
  PDH_STATUS status;
};

// Derived figures: _Total is the mean of the processors, so (50 + 15) / 2 = 32.5, and idle is 100
// - 32.5 = 67.5. sda moves 40000 sectors of 512 bytes in 10 s, giving 2048000 bytes/s, and 1000 ms
// over 200 transfers gives 0.005 s each. Available MBytes is 2048000000 / 1048576 = 1953.125.
// Pages/sec is 50 reads + 20 writes = 70. On cpu4, the processors at 20, 30, 40 and 50 % average
// 35.
TEST_F(PdhLayer, ValuesOfTwoSamplesAgreeWithHandComputedFigures) {
  const ValueCase cases[] = {
      // Two processors: cpu0 50 % busy (user 30, irq 5, softirq 5), cpu1 15 %.
      {"cpu2", "s1", "s2", "\\Processor(0)\\% Processor Time", 50, PDH_OK},
      {"cpu2", "s1", "s2", "\\Processor(1)\\% Processor Time", 15, PDH_OK},
      {"cpu2", "s1", "s2", "\\Processor(_Total)\\% Processor Time", 32.5, PDH_OK},
      {"cpu2", "s1", "s2", "\\Processor(0)\\% User Time", 30, PDH_OK},
      {"cpu2", "s1", "s2", "\\Processor(0)\\% InterruptTime", 5, PDH_OK},
      {"cpu2", "s1", "s2", "\\Processor(0)\\% Interrupt Time", 5, PDH_OK},
      {"cpu2", "s1", "s2", "\\Processor(0)\\% DPC Time", 5, PDH_OK},
      {"cpu2", "s1", "s2", "\\Processor(_Total)\\% User Time", 20, PDH_OK},
      {"cpu2", "s1", "s2", "\\Processor(_Total)\\% Idle Time", 67.5, PDH_OK},
      // sda: 40000 sectors, 200 transfers, 1000 ms of transfers, 2000 ms busy in 10 s.
      {"cpu2", "s1", "s2", "\\PhysicalDisk(sda)\\Disk Bytes/sec", 2048000, PDH_OK},
      {"cpu2", "s1", "s2", "\\PhysicalDisk(sda)\\Disk Transfers/sec", 20, PDH_OK},
      {"cpu2", "s1", "s2", "\\PhysicalDisk(sda)\\Avg. Disk sec/Transfer", 0.005, PDH_OK},
      {"cpu2", "s1", "s2", "\\PhysicalDisk(sda)\\% Idle Time", 80, PDH_OK},
      {"cpu2", "s1", "s2", "\\PhysicalDisk(sda)\\% Disk Time", 20, PDH_OK},
      {"cpu2", "s1", "s2", "\\PhysicalDisk(sda)\\Current Disk Queue Length", 2, PDH_OK},
      {"cpu2", "s1", "s2", "\\PhysicalDisk(_Total)\\Disk Bytes/sec", 2048000, PDH_OK},
      {"cpu2", "s1", "s2", "\\LogicalDisk(/)\\Disk Bytes/sec", 1638400, PDH_OK},
      {"cpu2", "s1", "s2", "\\LogicalDisk(/)\\Disk Transfers/sec", 16, PDH_OK},
      {"cpu2", "s1", "s2", "\\LogicalDisk(/)\\% Idle Time", 90, PDH_OK},
      {"cpu2", "s1", "s2", "\\LogicalDisk(/)\\% Free Space", 25, PDH_OK},
      {"cpu2", "s1", "s2", "\\LogicalDisk(_Total)\\Free Megabytes", 25600, PDH_OK},
      {"cpu2", "s1", "s2", "\\Network Interface(eth0)\\Bytes Total Received/sec", 10000, PDH_OK},
      {"cpu2", "s1", "s2", "\\Network Interface(eth0)\\Bytes Total Sent/sec", 20000, PDH_OK},
      {"cpu2", "s1", "s2", "\\Network Interface(eth0)\\Packets Received/sec", 50, PDH_OK},
      {"cpu2", "s1", "s2", "\\Network Interface(eth0)\\Packets Sent/sec", 20, PDH_OK},
      {"cpu2", "s1", "s2", "\\Memory\\Available Bytes", 2048000000, PDH_OK},
      {"cpu2", "s1", "s2", "\\Memory\\Available MBytes", 1953.125, PDH_OK},
      {"cpu2", "s1", "s2", "\\Memory\\Committed Bytes", 1126400000, PDH_OK},
      {"cpu2", "s1", "s2", "\\Memory\\Page Reads/sec", 50, PDH_OK},
      {"cpu2", "s1", "s2", "\\Memory\\Page Writes/sec", 20, PDH_OK},
      {"cpu2", "s1", "s2", "\\Memory\\Pages/sec", 70, PDH_OK},
      {"cpu2", "s1", "s2", "\\Paging File(_Total)\\% Usage", 25, PDH_OK},
      {"cpu2", "s1", "s2", "\\System\\Processor Queue Length", 5, PDH_OK},
      // Samples less than a clock tick apart: figures since boot (1000 s).
      {"cpu2", "s1", "s1", "\\Processor(0)\\% Processor Time", 18, PDH_OK},
      {"cpu2", "s1", "s1", "\\Processor(_Total)\\% Processor Time", 25, PDH_OK},
      {"cpu2", "s1", "s1", "\\PhysicalDisk(sda)\\Disk Bytes/sec", 153600, PDH_OK},
      {"cpu2", "s1", "s1", "\\Network Interface(eth0)\\Bytes Total Received/sec", 1000, PDH_OK},
      // Four processors at 20..50 %; sdb added again (backwards); eth1 gone.
      {"cpu4", "s1", "s2", "\\Processor(0)\\% Processor Time", 20, PDH_OK},
      {"cpu4", "s1", "s2", "\\Processor(3)\\% Processor Time", 50, PDH_OK},
      {"cpu4", "s1", "s2", "\\Processor(_Total)\\% Processor Time", 35, PDH_OK},
      {"cpu4", "s1", "s2", "\\PhysicalDisk(sda)\\Disk Bytes/sec", 10240000, PDH_OK},
      {"cpu4", "s1", "s2", "\\PhysicalDisk(sdb)\\Disk Bytes/sec", 0, PDH_CALC_NEGATIVE_DENOMINATOR},
      {"cpu4", "s1", "s2", "\\PhysicalDisk(sdb)\\% Idle Time", 0, PDH_CALC_NEGATIVE_DENOMINATOR},
      {"cpu4", "s1", "s2", "\\PhysicalDisk(_Total)\\Disk Bytes/sec", 0,
       PDH_CALC_NEGATIVE_DENOMINATOR},
      {"cpu4", "s1", "s2", "\\Network Interface(eth0)\\Bytes Total Received/sec", 100, PDH_OK},
      {"cpu4", "s1", "s2", "\\Network Interface(eth1)\\Bytes Total Received/sec", 0, PDH_NO_DATA},
      {"cpu4", "s1", "s2", "\\Paging File(_Total)\\% Usage", 0, PDH_OK},  // no swap
      // Sixty-four processors, 32 disks, 16 interfaces.
      {"cpu64", "s1", "s2", "\\Processor(63)\\% Processor Time", 45, PDH_OK},
      {"cpu64", "s1", "s2", "\\Processor(_Total)\\% Processor Time", 45, PDH_OK},
      {"cpu64", "s1", "s2", "\\PhysicalDisk(sdaf)\\Disk Bytes/sec", 102400, PDH_OK},
      {"cpu64", "s1", "s2", "\\PhysicalDisk(_Total)\\Disk Bytes/sec", 3276800, PDH_OK},
      {"cpu64", "s1", "s2", "\\PhysicalDisk(_Total)\\% Idle Time", 95, PDH_OK},
      {"cpu64", "s1", "s2", "\\Network Interface(eth15)\\Bytes Total Received/sec", 1000, PDH_OK},
  };
  // A fresh query per case means no counter or earlier sample from the previous case takes part in
  // this one's difference.
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.machine) + " " + c.first + "/" + c.second + " " + c.path);
    PdhCloseQuery(query_);
    ASSERT_EQ(PdhOpenQueryA(nullptr, 0, &query_), PDH_OK);
    // The counter must exist before the first collection, or that sample is not recorded for it.
    PDH_HCOUNTER counter = Add(c.path);
    // Collecting the same sample twice (s1/s1) puts the two readings less than a clock tick apart.
    // The layer then answers with figures since boot rather than a difference.
    Collect(c.machine, c.first);
    Collect(c.machine, c.second);
    PDH_FMT_COUNTERVALUE v;
    // NOSCALE keeps the raw figure, so the expected values are the plain rates and percentages
    // shown in the table.
    EXPECT_EQ(PdhGetFormattedCounterValue(counter, PDH_FMT_DOUBLE | PDH_FMT_NOSCALE, nullptr, &v),
              c.status);
    if (c.status != PDH_NO_DATA) {
      // The tolerance grows with the value. It is about 2.05 for 2048000 and about 1e-6 for 0.005.
      EXPECT_NEAR(v.doubleValue, c.value, 1e-6 * (1 + c.value));
    }
    PDH_FMT_COUNTERVALUE large;
    // The status of the LARGE read is not checked. Its value must equal the double truncated
    // toward zero: 32.5 gives 32, 1953.125 gives 1953, and 0.005 gives 0.
    PdhGetFormattedCounterValue(counter, PDH_FMT_LARGE | PDH_FMT_NOSCALE, nullptr, &large);
    if (c.status != PDH_NO_DATA) {
      EXPECT_EQ(large.largeValue, static_cast<int64_t>(c.value));
    }
  }
}

// The paths a wildcard expands to, in order.
std::vector<std::string> Expand(const char* path, PDH_STATUS* status) {
  // A first call with no buffer and size 0 is expected to answer PDH_MORE_DATA and store the
  // needed byte count. Any other answer is passed back through status with no paths.
  uint32_t size = 0;
  *status = PdhExpandCounterPathA(path, nullptr, &size);
  if (*status != PDH_MORE_DATA) return {};
  // The status of the second call is what the caller sees in the end.
  std::vector<char> buffer(size);
  *status = PdhExpandCounterPathA(path, buffer.data(), &size);
  std::vector<std::string> paths;
  // The buffer holds NUL-terminated paths one after another, ended by an empty string. The walk
  // stops at the first empty string, so a list with no paths yields none.
  for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1) paths.push_back(p);
  return paths;
}

// Instance lists are expected in the order the layer returns them. Object names and the machine
// name match regardless of case. An object without instances expands to its whole path with the
// machine prefix. A named instance is checked for existence, so Processor(7) is refused on a
// two-processor root.
TEST_F(PdhLayer, WildcardsExpandToTheLiveInstances) {
  struct Case {
    const char* machine;
    const char* path;
    PDH_STATUS status;
    std::vector<std::string> instances;  // the part in parentheses, or the whole path
  } cases[] = {
      {"cpu2", "\\Processor(*)\\% Processor Time", PDH_OK, {"0", "1", "_Total"}},
      {"cpu2", "\\\\testbox\\processor(*)\\% processor time", PDH_OK, {"0", "1", "_Total"}},
      {"cpu2", "\\PhysicalDisk(*)\\Disk Bytes/sec", PDH_OK, {"sda", "_Total"}},  // not loop0, sda1
      {"cpu2", "\\LogicalDisk(*)\\% Free Space", PDH_OK, {"/", "_Total"}},  // not proc, tmpfs
      {"cpu2", "\\Network Interface(*)\\Packets Sent/sec", PDH_OK, {"lo", "eth0"}},
      {"cpu2", "\\Paging File(*)\\% Usage", PDH_OK, {"_Total"}},
      {"cpu2", "\\Memory\\Committed Bytes", PDH_OK, {"\\\\TESTBOX\\Memory\\Committed Bytes"}},
      {"cpu2", "\\Processor(1)\\% User Time", PDH_OK, {"1"}},
      {"cpu2", "\\Processor(7)\\% User Time", PDH_CSTATUS_NO_COUNTER, {}},
      {"cpu2", "\\Processor(*)\\Bogus", PDH_CSTATUS_NO_COUNTER, {}},
      {"cpu2", "\\Bogus(*)\\% User Time", PDH_CSTATUS_NO_COUNTER, {}},
      {"cpu2", "\\Memory(*)\\Committed Bytes", PDH_CSTATUS_NO_COUNTER, {}},
      {"cpu2", "\\Processor\\% User Time", PDH_CSTATUS_NO_COUNTER, {}},
      {"cpu2", "\\Paging File(C)\\% Usage", PDH_CSTATUS_NO_COUNTER, {}},
      {"cpu2", "\\\\ELSEWHERE\\Memory\\Committed Bytes", PDH_CSTATUS_NO_MACHINE, {}},
      {"cpu2", "Processor(*)\\% User Time", PDH_CSTATUS_BAD_COUNTERNAME, {}},
      {"cpu2", "\\Processor(*\\% User Time", PDH_CSTATUS_BAD_COUNTERNAME, {}},
      {"cpu2", "\\Processor(*)\\", PDH_CSTATUS_BAD_COUNTERNAME, {}},
      {"cpu2", "\\\\\\Memory\\Committed Bytes", PDH_CSTATUS_BAD_COUNTERNAME, {}},
      {"cpu2", "", PDH_CSTATUS_BAD_COUNTERNAME, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Expansion reads a single root, so each case uses only sample s1 of its machine.
    setenv(kPdhRootVariable, Root(c.machine, "s1").c_str(), 1);
    PDH_STATUS status;
    std::vector<std::string> paths = Expand(c.path, &status);
    EXPECT_EQ(status, c.status);
    std::vector<std::string> got;
    for (const std::string& p : paths) {
      // The instance is what lies between the first '(' and the last ')'. A path with no '(' is
      // kept whole.
      const size_t open = p.find('('), close = p.rfind(')');
      got.push_back(open == std::string::npos ? p : p.substr(open + 1, close - open - 1));
      // The 10 characters are two backslashes, the 7 letters of TESTBOX and a backslash. Every
      // expanded path carries the upper-case machine name, even when the input spelled it in lower
      // case.
      EXPECT_EQ(p.compare(0, 10, "\\\\TESTBOX\\"), 0) << p;
    }
    EXPECT_EQ(got, c.instances);
  }
  setenv(kPdhRootVariable, Root("cpu64", "s1").c_str(), 1);
  PDH_STATUS status;
  // 64 processors plus _Total make 65, and 32 instances plus _Total make 33. Network interfaces
  // get no _Total, matching the cpu2 case that lists only lo and eth0.
  EXPECT_EQ(Expand("\\Processor(*)\\% Processor Time", &status).size(), 65u);
  EXPECT_EQ(Expand("\\PhysicalDisk(*)\\% Idle Time", &status).size(), 33u);
  EXPECT_EQ(Expand("\\LogicalDisk(*)\\% Idle Time", &status).size(), 33u);
  EXPECT_EQ(Expand("\\Network Interface(*)\\Packets/sec", &status).size(), 16u);
}

// Both size protocols are probed one byte short, exact and one byte over. Short must answer
// PDH_MORE_DATA, and at least the exact size must answer PDH_OK. In every case the size must come
// back as the true need.
TEST_F(PdhLayer, SizeProtocolsAnswerMoreDataBelowTheRoomNeeded) {
  setenv(kPdhRootVariable, Root("cpu2", "s1").c_str(), 1);
  const char* wild = "\\Processor(*)\\% Processor Time";
  uint32_t need = 0;
  ASSERT_EQ(PdhExpandCounterPathA(wild, nullptr, &need), PDH_MORE_DATA);
  PDH_HCOUNTER counter = Add("\\Processor(1)\\% DPC Time");
  uint32_t infoNeed = 0;
  ASSERT_EQ(PdhGetCounterInfoA(counter, true, &infoNeed, nullptr), PDH_MORE_DATA);
  for (int delta : {-1, 0, 1}) {
    SCOPED_TRACE(delta);
    // One spare 'x' beyond the need means a delta of +1 never lets the call write past the vector.
    std::vector<char> buffer(need + 1, 'x');
    uint32_t size = need + delta;
    EXPECT_EQ(PdhExpandCounterPathA(wild, buffer.data(), &size),
              delta < 0 ? PDH_MORE_DATA : PDH_OK);
    EXPECT_EQ(size, need);
    if (delta < 0) {
      // With too little room the call must leave the buffer untouched.
      EXPECT_EQ(buffer[0], 'x');  // nothing written
    }
    if (delta == 0) {
      // At exactly the needed size, the last byte is the NUL that ends the list.
      EXPECT_EQ(buffer[need - 1], '\0');
    }
    // uint64_t words align the structure, and infoNeed / 8 + 2 words always cover infoNeed + 1
    // bytes. For example, 100 needed bytes get 14 words, which is 112 bytes.
    std::vector<uint64_t> block(infoNeed / 8 + 2);
    auto* info = reinterpret_cast<PDH_COUNTER_INFO_A*>(block.data());
    size = infoNeed + delta;
    // Passing true asks for the explain text too. The infoNeed probe above was made the same way,
    // so both sizes include it.
    EXPECT_EQ(PdhGetCounterInfoA(counter, true, &size, info), delta < 0 ? PDH_MORE_DATA : PDH_OK);
    EXPECT_EQ(size, infoNeed);
    if (delta < 0) continue;
    EXPECT_STREQ(info->szMachineName, "\\\\TESTBOX");
    EXPECT_STREQ(info->szObjectName, "Processor");
    EXPECT_STREQ(info->szInstanceName, "1");
    EXPECT_STREQ(info->szCounterName, "% DPC Time");
    // The full path is returned as it was added, without the machine prefix.
    EXPECT_STREQ(info->szFullPath, "\\Processor(1)\\% DPC Time");
    ASSERT_NE(info->szExplainText, nullptr);
    EXPECT_NE(std::strstr(info->szExplainText, "softirq"), nullptr);
    // The explain text, with its NUL, must end inside the infoNeed bytes, so the strings live in
    // the caller's block after the structure.
    EXPECT_LE(info->szExplainText + std::strlen(info->szExplainText) + 1,
              reinterpret_cast<const char*>(info) + infoNeed);
  }
}

// Adding a counter is stricter than expanding. A wildcard is refused as a bad name and must be
// expanded first; an unknown counter, another machine and a path with no backslash are each
// refused.
TEST_F(PdhLayer, AddRefusesWhatItCannotSample) {
  struct Case {
    const char* path;
    PDH_STATUS status;
  } cases[] = {
      {"\\Processor(*)\\% User Time", PDH_CSTATUS_BAD_COUNTERNAME},  // expand it first
      {"\\Processor(0)\\% Nothing", PDH_CSTATUS_NO_COUNTER},
      {"\\\\OTHER\\Processor(0)\\% User Time", PDH_CSTATUS_NO_MACHINE},
      {"no backslash", PDH_CSTATUS_BAD_COUNTERNAME},
  };
  for (const Case& c : cases) {
    PDH_HCOUNTER counter = nullptr;
    EXPECT_EQ(PdhAddCounterA(query_, c.path, 0, &counter), c.status) << c.path;
  }
  // Paths at, below and above the longest the layer takes.
  for (size_t extra : {kPdhMaxPath - 1, kPdhMaxPath, kPdhMaxPath + 1}) {
    std::string path = "\\Processor(";
    // The padding is extra - 11 - 13, because the fixed parts "\Processor(" and ")\% User Time"
    // are 11 and 13 characters long.
    path += std::string(extra - path.size() - std::strlen(")\\% User Time"), 'a');
    path += ")\\% User Time";
    ASSERT_EQ(path.size(), extra);
    PDH_HCOUNTER counter = nullptr;
    // Up to kPdhMaxPath the path parses, but the long instance does not exist. One character more
    // and the path is refused before lookup.
    EXPECT_EQ(PdhAddCounterA(query_, path.c_str(), 0, &counter),
              extra > kPdhMaxPath ? PDH_CSTATUS_BAD_COUNTERNAME : PDH_CSTATUS_NO_COUNTER)
        << extra;  // an instance name this long is no instance
  }
  PDH_FMT_COUNTERVALUE v;
  EXPECT_EQ(PdhGetFormattedCounterValue(nullptr, PDH_FMT_DOUBLE, nullptr, &v), PDH_INVALID_HANDLE);
  EXPECT_EQ(PdhCollectQueryData(nullptr), PDH_INVALID_HANDLE);
  EXPECT_STREQ(PdhStatusText(PDH_CSTATUS_NO_COUNTER), "The specified counter could not be found.");
  // An unknown status gives an empty string, not a null pointer.
  EXPECT_STREQ(PdhStatusText(0x12345678), "");
}

// A root with the given files (relative path, contents).
void WriteRoot(const testsupport::TempDir& dir,
               const std::vector<std::pair<std::string, std::string>>& files) {
  // Creates each directory on the way to the file, searching only after "dir/" so the temporary
  // root itself is not recreated. For proc/self/mounts, this makes dir/proc and then
  // dir/proc/self. mkdir's result is ignored, so directories made for earlier files are simply
  // left in place.
  for (const auto& f : files) {
    const std::string path = dir.file(f.first);
    for (size_t i = dir.path().size() + 1; (i = path.find('/', i)) != std::string::npos; ++i)
      mkdir(path.substr(0, i).c_str(), 0755);
    testsupport::WriteFile(path, f.second);
  }
}

// Each bad line is skipped on its own while the rest of the file is still used. Collection as a
// whole succeeds, and only counters whose figures were lost read PDH_NO_DATA. The exception is the
// uptime clock, checked at the end.
TEST_F(PdhLayer, MissingTruncatedAndMalformedFilesAreReportedAndSkipped) {
  testsupport::TempDir dir;
  WriteRoot(dir, {{"proc/uptime", "100.00 5.00\n"},
                  {"proc/stat", "cpu0 1 2 3 4 5 6 7 8\ncpu1 x 2 3\ncpu2 1 2\ncpu3 1 2 3 4 5 6 7\n"},
                  {"proc/diskstats", "8 0 sda 1 0 2 3 4 0 5 6 0 7 8\n8 16 sdb 1 2\n8 32\n"},
                  {"sys/block/sda/device", ""},
                  {"sys/block/sdb/device", ""},
                  // /data's device has no diskstats line: its I/O figures are missing.
                  {"proc/self/mounts", "/dev/sda / ext4 rw 0 0\n/dev/sdz /data ext4 rw 0 0\n"},
                  {"proc/meminfo", "MemAvailable: lots kB\nCommitted_AS: 10 kB\n"},
                  {"proc/loadavg", "0.1 0.2 0.3 nothing\n"}});
  setenv(kPdhRootVariable, dir.path().c_str(), 1);
  struct Case {
    const char* path;
    PDH_STATUS status;
  } cases[] = {
      {"\\Processor(0)\\% User Time", PDH_OK},
      {"\\Processor(3)\\% User Time", PDH_OK},       // steal missing: read as 0
      {"\\Processor(1)\\% User Time", PDH_NO_DATA},  // malformed line skipped
      {"\\Processor(2)\\% User Time", PDH_NO_DATA},  // too few fields
      {"\\PhysicalDisk(sda)\\Disk Bytes/sec", PDH_OK},
      {"\\PhysicalDisk(sdb)\\Disk Bytes/sec", PDH_NO_DATA},
      {"\\LogicalDisk(/)\\Disk Bytes/sec", PDH_OK},
      {"\\LogicalDisk(/data)\\Disk Bytes/sec", PDH_NO_DATA},
      {"\\LogicalDisk(_Total)\\Disk Bytes/sec", PDH_NO_DATA},  // a member lacks the field
      {"\\LogicalDisk(_Total)\\Free Megabytes", PDH_OK},       // every member has it
      {"\\Memory\\Committed Bytes", PDH_OK},
      {"\\Memory\\Available Bytes", PDH_NO_DATA},       // malformed value
      {"\\Memory\\Page Reads/sec", PDH_NO_DATA},        // no /proc/vmstat
      {"\\System\\Processor Queue Length", PDH_NO_DATA},  // malformed loadavg
      {"\\Network Interface(eth0)\\Packets/sec", PDH_NO_DATA},  // no /proc/net/dev
  };
  std::vector<PDH_HCOUNTER> counters;
  // All counters are added before the single collection, so they share one sample.
  for (const Case& c : cases) counters.push_back(Add(c.path));
  // The layer reports file problems on standard output, so the text is captured for the checks
  // below.
  testing::internal::CaptureStdout();
  ASSERT_EQ(PdhCollectQueryData(query_), PDH_OK);
  const std::string out = testing::internal::GetCapturedStdout();
  for (size_t i = 0; i < counters.size(); ++i) {
    PDH_FMT_COUNTERVALUE v;
    // Only statuses are compared here. After one collection, rate counters such as Disk Bytes/sec
    // still answer PDH_OK, in keeping with the since-boot figures checked above.
    EXPECT_EQ(PdhGetFormattedCounterValue(counters[i], PDH_FMT_DOUBLE, nullptr, &v),
              cases[i].status)
        << cases[i].path;
  }
  // One report per file.
  EXPECT_NE(out.find("/proc/stat: 2 malformed line(s) skipped (the first is line 2)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("/proc/diskstats: 2 malformed line(s) skipped (the first is line 2)"),
            std::string::npos);
  EXPECT_NE(out.find("/proc/vmstat: No such file or directory"), std::string::npos);
  EXPECT_NE(out.find("/proc/net/dev: No such file or directory"), std::string::npos);
  EXPECT_NE(out.find("/proc/loadavg: 1 malformed"), std::string::npos);
  // Without its clock file no sample is taken.
  WriteRoot(dir, {{"proc/uptime", "soon\n"}});
  testing::internal::CaptureStdout();
  EXPECT_EQ(PdhCollectQueryData(query_), PDH_NO_DATA);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("uptime is malformed"), std::string::npos);
}

}  // namespace
