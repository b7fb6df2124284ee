// Hourly record statistics: the label line at the first record, a count line
// at the first record past each hour (of the record's own time, or the time
// it was read), and count lines too long for a message buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "output/record_stats.h"
#include "run/parms.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"
#include "support/test_context.h"

namespace {

class RecStatsTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  testsupport::TestContext context_;  // notes print directly; no record seen yet

  // A table event record at `seconds` (0: no time of its own).
  void* TableEvent(uint32_t seconds) {
    InitRecord(buf_.span(), 102);
    const RecordDesc* d = FindRecordDesc(102);
    for (uint16_t i = 0; i < d->fieldCount; ++i) {
      if (std::strcmp(d->fields[i].name, "event_time") != 0 || seconds == 0) continue;
      dxm_time t{seconds, 250000, 0};
      std::memcpy(buf_.bytes() + d->fields[i].offset, &t, sizeof t);
      buf_.bytes()[d->statusOffset + i] = kMarkSet;
    }
    return buf_.data();
  }

  // Feeds one record at `seconds` (read at `readAt`); what it printed.
  std::string Feed(int32_t recordCount, uint32_t seconds, uint32_t readAt = 0) {
    testing::internal::CaptureStdout();
    RecStats(TableEvent(seconds), recordCount, counts_, dxm_time{readAt, 0, 0});
    return testing::internal::GetCapturedStdout();
  }

  RecordBuffer buf_{4096};
  int32_t counts_[kStatSlots] = {};
};

TEST_F(RecStatsTest, LabelLineThenOneCountLinePerHourPassed) {
  const uint32_t t0 = 1700000000;  // 22:13:20 UTC
  std::string out = Feed(0, t0);
  ASSERT_EQ(out.rfind("22.13.20 ", 0), 0u) << out;
  EXPECT_EQ(out.size(), 498u + 1) << out;  // the label line and its newline
  counts_[2] = 7;
  counts_[5] = 9;                   // never shown
  EXPECT_EQ(Feed(1, t0 + 3600), "");  // the end of the hour itself
  out = Feed(2, t0 + 3601);
  ASSERT_EQ(out.rfind("23.13.20 ", 0), 0u) << out;  // the time of the record before
  EXPECT_EQ(out.substr(8, 10), "    0    7") << out;
  EXPECT_EQ(counts_[2], 0);  // counters start again
  // Two hours later: one line, and the hour moves on by one only, so the
  // next record writes another.
  EXPECT_NE(Feed(3, t0 + 3 * 3600 + 10), "");
  EXPECT_EQ(SessionRecStats().hourEnd, t0 + 3 * 3600);
  EXPECT_NE(Feed(4, t0 + 3 * 3600 + 20), "");
}

TEST_F(RecStatsTest, RecordWithoutItsOwnTimeCountsWhenItWasRead) {
  Feed(0, 0, 1000);
  EXPECT_EQ(SessionRecStats().hourEnd, 1000u + 3600);
}

TEST_F(RecStatsTest, CountLinesOfLargeCountsAreWrittenWhole) {
  Feed(0, 1700000000);
  for (int32_t& c : counts_) c = 123456;
  std::string out = Feed(1, 1700000000 + 7200);
  EXPECT_EQ(out.size(), 8 + 98 * 7 + 1u) << out;  // 98 counts of six digits and a blank
  EXPECT_EQ(out.find("overflowed"), std::string::npos) << out;
}

}  // namespace
