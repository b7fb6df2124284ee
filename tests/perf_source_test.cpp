// The performance counter source on the fixture roots (tests/data/perf): how
// counters are grouped into records, the counter list file, the expansion
// buffer, repeated runs in one process, the value texts, the severity of
// counter statuses and the record conversion.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "acquire/counters/perf_convert.h"
#include "acquire/counters/perf_mon.h"
#include "acquire/source_options.h"
#include "platform/pdh/pdh_sysroot.h"
#include "run/run_options.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"
#include "support/perf_fixture.h"
#include "support/snap_fixture.h"
#include "support/snap_run.h"
#include "support/test_context.h"

namespace {

using perftest::Columns;
using perftest::FakeFsStat;
using perftest::Root;
using snaptest::DataLines;
using snaptest::LineType;
using snaptest::RunSnapSource;
using snaptest::SourceRun;

// (type, instance) of every data line.
std::vector<std::pair<unsigned, std::string>> Groups(const SourceRun& run) {
  std::vector<std::pair<unsigned, std::string>> groups;
  // Column 4 is the instance, kept with its quotes, so the server record's empty instance reads
  // "\"\"".
  for (const std::string& l : DataLines(run.lines)) groups.emplace_back(LineType(l), Columns(l)[4]);
  return groups;
}

// Every test starts on the cpu2/s1 root with file-system statistics taken from FakeFsStat;
// TearDown removes that hook with nullptr and clears the session state and environment.
class PerfSource : public snaptest::SnapFixture {
 protected:
  void SetUp() override {
    SnapFixture::SetUp();
    ResetPerfState(SessionPerf());
    setenv("COMPUTERNAME", "TESTBOX", 1);
    PdhSetFsStat(FakeFsStat);
    Machine("cpu2", "s1");
  }
  void TearDown() override {
    ResetPerfState(SessionPerf());
    PdhSetFsStat(nullptr);
    unsetenv(kPdhRootVariable);
    unsetenv("COMPUTERNAME");
    SnapFixture::TearDown();
  }
  void Machine(const std::string& machine, const std::string& sample) {
    // Changing the root between runs changes only what the next sample reads; the session state
    // keeps the previous sample.
    setenv(kPdhRootVariable, Root(machine, sample).c_str(), 1);
  }
  // Names `lines` as the counter list file of the next run ("" lines: none).
  void CounterList(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    testsupport::WriteFile(dir().file("counters.txt"), text);
    // cfgFile is a fixed array, so snprintf bounds the copy; BuildSourceOptions must run after the
    // parameters change, or the next run uses the old options.
    std::snprintf(CurrentParms().cfgFile, sizeof CurrentParms().cfgFile, "%s", "counters.txt");
    BuildSourceOptions(CurrentParms());
  }
  // Runs only the performance counter source and collects its lines, output and status.
  SourceRun Run() { return RunSnapSource(SRC_PERF); }
};

// With no list only the server record is produced. Wildcard processors come as instances "1" then
// "0". Lines starting with "#" are skipped, even one holding a path, and so are empty lines. The
// record order is 81, 85, 84, 83, 82.
TEST_F(PerfSource, CountersAreGroupedIntoOneRecordPerTypeAndInstance) {
  using Groups_ = std::vector<std::pair<unsigned, std::string>>;
  struct Case {
    std::vector<std::string> list;  // empty: the built-in paths
    Groups_ groups;
  } cases[] = {
      {{}, {{81, "\"\""}}},
      {{"\\Processor(*)\\% Processor Time"}, {{81, "\"\""}, {82, "\"1\""}, {82, "\"0\""}}},
      {{"# processors", "\\Processor(*)\\% User Time", "", "\\PhysicalDisk(*)\\Disk Bytes/sec",
        "\\Network Interface(*)\\Packets Sent/sec", "#\\Memory\\Committed Bytes",
        "\\Memory\\Cache Bytes", "\\LogicalDisk(*)\\% Idle Time"},
       {{81, "\"\""}, {85, "\"eth0\""}, {85, "\"lo\""}, {84, "\"sda\""}, {83, "\"/\""},
        {82, "\"1\""}, {82, "\"0\""}}},
  };
  for (const Case& c : cases) {
    // Each case resets the session, so counters added by the previous case do not carry over.
    ResetPerfState(SessionPerf());
    if (c.list.empty()) {
      // An empty cfgFile selects the built-in paths.
      CurrentParms().cfgFile[0] = '\0';
      BuildSourceOptions(CurrentParms());
    } else {
      CounterList(c.list);
    }
    const SourceRun run = Run();
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(Groups(run), c.groups) << run.out;
  }
}

TEST_F(PerfSource, BuiltInPathsFillTheProcessorAndCommittedBytesOfOneServerRecord) {
  const SourceRun run = Run();
  const std::vector<std::string> data = DataLines(run.lines);
  ASSERT_EQ(data.size(), 1u) << run.out;
  const std::vector<std::string> cols = Columns(data[0]);
  // Three leading columns, then one for each of the 31 counter columns.
  ASSERT_EQ(cols.size(), 3u + 31u);
  EXPECT_EQ(cols[3], "\"TESTBOX\"");
  // Processor_Processor_Time_pct (since boot: 25 %) and Memory_Committed_Bytes.
  EXPECT_EQ(cols[8], "25");
  EXPECT_EQ(cols[18], "1048576000");
  // Counters that were not sampled leave their columns empty (the two
  // seconds-per-transfer columns among them).
  for (size_t i : {5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24})
    EXPECT_EQ(cols[i], "") << i;
  // Every other built-in counter reaches a column of its own.
  for (size_t i = 25; i < 34; ++i) EXPECT_NE(cols[i], "") << i;
}

TEST_F(PerfSource, RecordsOfTheSecondRunCarryTheRatesBetweenTheTwoSamples) {
  CounterList({"\\Processor(*)\\% Processor Time", "\\Processor(*)\\% User Time",
               "\\Processor(*)\\% InterruptTime", "\\Processor(*)\\% DPC Time",
               "\\PhysicalDisk(*)\\% Idle Time", "\\PhysicalDisk(*)\\Avg. Disk sec/Transfer",
               "\\PhysicalDisk(*)\\Disk Bytes/sec", "\\PhysicalDisk(*)\\Disk Transfers/sec"});
  // The first run only takes the s1 sample; the rates come from the second run on s2.
  Run();
  Machine("cpu2", "s2");
  const std::vector<std::string> data = DataLines(Run().lines);
  std::vector<std::vector<std::string>> byLine;
  for (const std::string& l : data) byLine.push_back(Columns(l));
  // Four records: 81, then sda (84), then processors "1" and "0" (82).
  ASSERT_EQ(byLine.size(), 4u);
  // 81 (_Total): processor 2.5 % irq, 2.5 % softirq, 20 % user, 32.5 % busy; sda alone.
  EXPECT_EQ(std::vector<std::string>(byLine[0].begin() + 5, byLine[0].begin() + 13),
            (std::vector<std::string>{"2", "2", "20", "32", "80", " 5.000000e-03", "2048000",
                                      "20"}));
  EXPECT_EQ(std::vector<std::string>(byLine[1].begin() + 4, byLine[1].end()),
            (std::vector<std::string>{"\"sda\"", "80", " 5.000000e-03", "2048000", "20", "", ""}));
  // The _Total values are the means of these two processors, truncated: irq (0+5)/2 = 2.5 gives
  // "2", user (10+30)/2 = 20, busy (15+50)/2 = 32.5 gives "32".
  EXPECT_EQ(std::vector<std::string>(byLine[2].begin() + 4, byLine[2].end()),
            (std::vector<std::string>{"\"1\"", "0", "0", "10", "15"}));
  EXPECT_EQ(std::vector<std::string>(byLine[3].begin() + 4, byLine[3].end()),
            (std::vector<std::string>{"\"0\"", "5", "5", "30", "50"}));
}

// On cpu64 the two counters give 65 records, the server record and one per processor, from a pool
// of more than 100 entries.
TEST_F(PerfSource, EveryRunSamplesAndWalksThePoolWholeEvenPastAHundredEntries) {
  Machine("cpu64", "s1");
  CounterList({"\\Processor(*)\\% Processor Time", "\\Processor(*)\\% User Time"});
  const SourceRun first = Run();
  ASSERT_EQ(DataLines(first.lines).size(), 65u) << first.out;
  ASSERT_GT(SessionPerf().pool.size(), 100u);
  // A run stopped after two records leaves the pass in its middle.
  {
    // Open and Next each return a record; the dispatch ends with its scope, so the next Run must
    // still sample anew and walk the whole pool from the start.
    SourceDispatch dispatch(testsupport::Sources());
    ASSERT_EQ(dispatch.Open().status, SourceStatus::kRecord);
    ASSERT_EQ(dispatch.Next().status, SourceStatus::kRecord);
  }
  Machine("cpu64", "s2");
  const SourceRun again = Run();
  const std::vector<std::string> data = DataLines(again.lines);
  ASSERT_EQ(data.size(), 65u);
  EXPECT_EQ(LineType(data[0]), 81u);
  // The last record is processor "0", the same descending instance order as on cpu2.
  EXPECT_EQ(Columns(data[64])[4], "\"0\"");
  EXPECT_EQ(Columns(data[64])[8], "45");  // the new sample's rate
}

TEST_F(PerfSource, CounterListLinesAtAndPastTheLimitAreReportedOnce) {
  const std::string head = "\\Processor(", tail = ")\\% User Time";
  // Each length counts the whole line: the head's 11 and the tail's 13 characters, plus the 'a'
  // padding. For 254 that is 230 letters.
  for (size_t length : {254u, 255u, 256u, 257u, 600u}) {
    SCOPED_TRACE(length);
    ResetPerfState(SessionPerf());
    CounterList({head + std::string(length - head.size() - tail.size(), 'a') + tail,
                 "\\Memory\\Committed Bytes"});
    const SourceRun run = Run();
    // In every case only the server record remains: the Memory counter lands there, and the padded
    // processor instance yields no record.
    EXPECT_EQ(Groups(run), (std::vector<std::pair<unsigned, std::string>>{{81, "\"\""}}));
    const bool tooLong = length > 255;
    EXPECT_EQ(run.out.find("line 1 of counters.txt is longer than 255 characters; skipped") !=
                  std::string::npos,
              tooLong)
        << run.out;
    EXPECT_EQ(run.out.find("The specified counter could not be found.") != std::string::npos,
              !tooLong);
    // The second line is valid, so nothing is ever reported about it.
    EXPECT_EQ(run.out.find("line 2"), std::string::npos);
  }
}

// The counter list as a whole is bounded: a list of the limit - 1 and the
// limit in bytes is read, one byte more (or /dev/zero, which never ends) is
// reported with its line and fails the run; a line holding a byte 0 is skipped.
TEST_F(PerfSource, CounterListSizeIsBounded) {
  const std::string counter = "\\Memory\\Committed Bytes\n";
  // The counter, then comment lines up to `bytes` bytes in all.
  auto list = [&](uint64_t bytes) {
    std::string text = counter;
    while (text.size() < bytes) {
      const size_t room = static_cast<size_t>(bytes - text.size());
      const size_t n = std::min<size_t>(200, room);
      text += n == 1 ? std::string("\n") : "#" + std::string(n - 2, 'x') + "\n";
    }
    return text;
  };
  const uint64_t limit = kCounterListMaxBytes;
  struct Row {
    const char* what;
    std::string text;  // "": /dev/zero is the list
    int status;
    const char* message;
  };
  const Row rows[] = {
      {"limit - 1", list(limit - 1), 0, nullptr},
      {"at the limit", list(limit), 0, nullptr},
      {"limit + 1", list(limit + 1), 8, "counter list counters.txt is larger than 1048576 bytes (at line 5244); not read"},
      {"/dev/zero", "", 8, "counter list /dev/zero is larger than 1048576 bytes (at line 1); not read"},
      {"a byte 0", std::string("\\Processor(_Total)\\% User Time") + '\0' + "x\n" + counter, 0,
       "line 1 of counters.txt holds a byte 0; skipped"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ResetPerfState(SessionPerf());
    testsupport::WriteFile(dir().file("counters.txt"), r.text);
    // An empty text selects /dev/zero as the list; counters.txt is still written but not named.
    std::snprintf(CurrentParms().cfgFile, sizeof CurrentParms().cfgFile, "%s", r.text.empty() ? "/dev/zero" : "counters.txt");
    BuildSourceOptions(CurrentParms());
    const SourceRun run = Run();
    EXPECT_EQ(run.status, r.status) << run.out;
    if (r.message != nullptr) {
      EXPECT_NE(run.out.find(r.message), std::string::npos) << run.out;
    }
    // Successful runs keep only the Memory counter. No output mentions "% User Time", so the line
    // holding the 0 byte was skipped whole rather than cut at the 0 and looked up.
    if (r.status == 0) {
      EXPECT_EQ(Groups(run), (std::vector<std::pair<unsigned, std::string>>{{81, "\"\""}})) << run.out;
      EXPECT_EQ(run.out.find("% User Time"), std::string::npos) << run.out;
    }
  }
}

// A counter list read the same whatever its line ends.
TEST_F(PerfSource, CounterListLineEndsOfEitherKindGiveTheSameCounters) {
  // "\r\r\n" is included too; all three give the same groups, so every carriage return before a
  // newline is dropped, and the doubled end still reads as an empty line.
  for (const char* end : {"\n", "\r\n", "\r\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    ResetPerfState(SessionPerf());
    testsupport::WriteFile(dir().file("counters.txt"), std::string("# comment") + end +
                                                           "\\Processor(*)\\% User Time" + end + end +
                                                           "\\Memory\\Committed Bytes" + end);
    std::snprintf(CurrentParms().cfgFile, sizeof CurrentParms().cfgFile, "%s", "counters.txt");
    BuildSourceOptions(CurrentParms());
    const SourceRun run = Run();
    EXPECT_EQ(Groups(run), (std::vector<std::pair<unsigned, std::string>>{
                               {81, "\"\""}, {82, "\"1\""}, {82, "\"0\""}}))
        << run.out;
  }
}

// A counter the layer samples but no record has a column for is said once,
// for all its instances; the records carry the others.
TEST_F(PerfSource, CounterWithoutAColumnIsReportedOnce) {
  // Processor % Idle Time is sampled but has no column; LogicalDisk % Free Space must not be
  // reported.
  CounterList({"\\Processor(*)\\% Idle Time", "\\LogicalDisk(*)\\% Free Space"});
  const SourceRun run = Run();
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string said = "Counter \\Processor\\% Idle Time has no column in any counter record";
  const size_t at = run.out.find(said);
  EXPECT_NE(at, std::string::npos) << run.out;
  // The second search starts one past the first hit, so a repeated message would be found.
  EXPECT_EQ(run.out.find(said, at + 1), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("% Free Space has no column"), std::string::npos) << run.out;
}

// A counter that went down between two samples (a wrapped counter) is 0 and
// reported to nobody: it is no failure of the counter source.
TEST_F(PerfSource, CounterThatWentDownIsZeroWithoutAReport) {
  // The root holds only proc/uptime and a proc/stat with the single line cpu0, whose first number
  // is the user time.
  testsupport::TempDir root;
  auto sample = [&](const char* uptime, const char* user) {
    mkdir(root.file("proc").c_str(), 0755);
    testsupport::WriteFile(root.file("proc/uptime"), std::string(uptime) + " 5.00\n");
    testsupport::WriteFile(root.file("proc/stat"), std::string("cpu0 ") + user + " 0 100 1000 0 0 0 0\n");
  };
  setenv(kPdhRootVariable, root.path().c_str(), 1);
  CounterList({"\\Processor(0)\\% User Time"});
  // The first sample has user 500 at uptime 100; the second has user 400 at 110, so the counter
  // went down by 100.
  sample("100.00", "500");
  Run();
  sample("110.00", "400");
  const SourceRun run = Run();
  const std::vector<std::string> data = DataLines(run.lines);
  ASSERT_EQ(data.size(), 1u) << run.out;
  EXPECT_EQ(Columns(data[0])[4], "\"0\"");
  EXPECT_EQ(Columns(data[0])[7], "0") << data[0];  // % User Time
  // The drop produces no PdhGetFormattedCounterValue error text and does not change the status.
  EXPECT_EQ(run.out.find("PdhGetFormattedCounterValue"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 0);
}

TEST_F(PerfSource, ExpansionBufferDoublesUpToItsLimit) {
  Machine("cpu64", "s1");
  const char* path = "\\\\TESTBOX\\Processor(*)\\% Processor Time";
  uint32_t need = 0;
  // With no buffer the call returns PDH_MORE_DATA and writes the needed size, which on cpu64 lies
  // between 2048 and 4096.
  ASSERT_EQ(PdhExpandCounterPathA(path, nullptr, &need), PDH_MORE_DATA);
  ASSERT_GT(need, 2048u);
  ASSERT_LT(need, 4096u);
  for (int delta : {-1, 0, 1}) {
    SCOPED_TRACE(delta);
    ResetPerfState(SessionPerf());
    // expandLimit caps how far the buffer may grow, and expandSize records the size last used. A
    // limit one below the need fails with status 4 and adds no counters; a limit at or above the
    // need adds all 65.
    SessionPerf().expandLimit = need + delta;
    // AddCountersWild is called outside a run, so the query it adds to is opened here by hand.
    ASSERT_EQ(PdhOpenQueryA(nullptr, 0, &SessionPerf().query), PDH_OK);
    testing::internal::CaptureStdout();
    const int rc = AddCountersWild(testsupport::PerfSide(), path);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, delta < 0 ? 4 : 0);
    EXPECT_EQ(SessionPerf().cibs.size(), delta < 0 ? 0u : 65u);
    EXPECT_EQ(SessionPerf().expandSize, need + delta);  // 1024, 2048, then the limit
    EXPECT_EQ(out.find("(0x800007d2) in PdhExpandCounterPath") != std::string::npos, delta < 0);
  }
  // After a reset the limit is back to the state's own value, and the doubling stops at 4096, the
  // first power of two at or above the need.
  ResetPerfState(SessionPerf());
  ASSERT_EQ(PdhOpenQueryA(nullptr, 0, &SessionPerf().query), PDH_OK);
  ASSERT_EQ(AddCountersWild(testsupport::PerfSide(), path), 0);
  EXPECT_EQ(SessionPerf().expandSize, 4096u);
}

TEST_F(PerfSource, FailuresToOpenKeepTheNextRunTrying) {
  CounterList({"\\Memory\\Committed Bytes"});
  std::snprintf(CurrentParms().cfgFile, sizeof CurrentParms().cfgFile, "%s", "absent.txt");
  BuildSourceOptions(CurrentParms());
  SourceRun run = Run();
  // A list file that cannot be opened fails the run with status 8.
  EXPECT_EQ(run.status, 8);
  EXPECT_NE(run.out.find("Error open file absent.txt"), std::string::npos) << run.out;
  // Naming a readable list again makes the next run succeed, so the failed open is not remembered.
  CounterList({"\\Memory\\Committed Bytes"});
  EXPECT_EQ(Groups(Run()).size(), 1u);
  // An Input File: no sample, no records.
  std::snprintf(CurrentParms().inputFile, sizeof CurrentParms().inputFile, "%s", "input.snp");
  BuildSourceOptions(CurrentParms());
  run = Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(DataLines(run.lines).empty());
}

// Whole doubles print without a fraction and others with "%f"; a value that "%f" rounds to a whole
// number also prints bare, so -3.0000001 gives "-3". Large and long values print as integers.
TEST(PerfFormat, ValuesBecomeTextsByFormat) {
  struct Case {
    uint32_t format;
    double d;
    int64_t large;
    const char* text;
  } cases[] = {
      {kCibFormatDouble, 12.0, 0, "12"},
      {kCibFormatDouble, 12.5, 0, "12.500000"},
      {kCibFormatDouble, 0.0, 0, "0"},
      {kCibFormatDouble, -3.0000001, 0, "-3"},  // "%f" gives -3.000000
      {kCibFormatLarge, 0, -9000000000LL, "-9000000000"},
      {PDH_FMT_LONG, 0, 7, "7"},
  };
  for (const Case& c : cases) {
    PDH_FMT_COUNTERVALUE v{};
    // Only the value member matching the format is set; the others stay zeroed from v{}.
    if (c.format == kCibFormatDouble) v.doubleValue = c.d;
    else if (c.format == kCibFormatLarge) v.largeValue = c.large;
    else v.longValue = static_cast<int32_t>(c.large);
    char text[kCibTextSize];
    fmtCounterData(text, sizeof text, v, c.format);
    EXPECT_STREQ(text, c.text);
  }
  // Four bytes hold three characters and the terminator, so "123456" is cut to "123".
  char small[4];
  PDH_FMT_COUNTERVALUE v{};
  v.doubleValue = 123456.0;
  fmtCounterData(small, sizeof small, v, kCibFormatDouble);
  EXPECT_STREQ(small, "123");  // cut, never past the buffer
}

// Statuses marked as errors return 8 and print "*** Error.", warnings return 4 and print "**
// Warning.". A status with neither mark returns 0 and prints only the status and the call, with
// nothing after the colon.
TEST(PerfError, SeverityComesFromTheTopBitsOfTheStatus) {
  struct Case {
    PDH_STATUS status;
    int result;
    const char* text;
  } cases[] = {
      {PDH_CSTATUS_NO_COUNTER, 8,
       "*** Error. (0xc0000bb9) in PdhAddCounter(\\X\\y): The specified counter could not be found."},
      {PDH_MORE_DATA, 4, "** Warning. (0x800007d2) in PdhAddCounter(\\X\\y): There is more data"},
      {0x40000001, 0, "(0x40000001) in PdhAddCounter(\\X\\y): \n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(pdhError("PdhAddCounter", c.status, "\\X\\y"), c.result);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
  }
}

TEST_F(PerfSource, ConversionFillsTheFieldsOfItsGroupOnly) {
  CounterList({"\\Processor(0)\\% Processor Time", "\\Processor(0)\\% User Time",
               "\\Processor(0)\\% InterruptTime", "\\Processor(0)\\% DPC Time",
               "\\Processor(_Total)\\% Idle Time", "\\Memory\\Committed Bytes"});
  const SourceRun run = Run();
  const std::vector<std::string> data = DataLines(run.lines);
  ASSERT_EQ(data.size(), 2u) << run.out;
  // 81: "_Total" % Idle Time has no element (nothing set); Committed Bytes is set.
  std::vector<std::string> server = Columns(data[0]);
  // Column 1 is the record size: the fixed part, then "TESTBOX" with its NUL (8 bytes), then the
  // empty instance's NUL (1 byte).
  EXPECT_EQ(std::stoul(server[1]), FindRecordDesc(81)->fixedSize + 8u + 1u);
  for (size_t i = 5; i < server.size(); ++i) {
    if (i == 18) {
      EXPECT_EQ(server[i], "1048576000");
    } else if (i != 10 && i != 14) {  // the two doubles print whatever their mark
      EXPECT_EQ(server[i], "") << i;
    }
  }
  // 82: machine and instance "0" with their NULs after the fixed part, all four values.
  std::vector<std::string> cpu = Columns(data[1]);
  // The instance "0" and its NUL take 2 bytes, after the 8 of the machine name.
  EXPECT_EQ(std::stoul(cpu[1]), FindRecordDesc(82)->fixedSize + 8u + 2u);
  // After machine and instance come processor 0's irq, dpc, user and busy percentages since boot:
  // 1, 2, 10 and 18.
  EXPECT_EQ(std::vector<std::string>(cpu.begin() + 3, cpu.end()),
            (std::vector<std::string>{"\"TESTBOX\"", "\"0\"", "1", "2", "10", "18"}));
  // A type without a converter.
  RecordBuffer buffer(4096);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // Type 90 has no converter: winin returns 1 and names the type on stderr; its stdout is captured
  // only to keep it out of the test output.
  EXPECT_EQ(winin(90, buffer.span(), nullptr), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown type 90"), std::string::npos);
  // Type 114 converts with a null third argument and returns 0.
  EXPECT_EQ(winin(114, buffer.span(), nullptr), 0);
}

}  // namespace
