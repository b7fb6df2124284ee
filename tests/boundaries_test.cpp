// Limits, rooms and lengths at each side of their edge: option value lengths,
// message texts, the snapshot buffer's request and growth limit, time
// elements of every short length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "acquire/snap_buffer.h"
#include "acquire/snap_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "output/time_text.h"
#include "run/parms.h"
#include "stream_fixture.h"
#include "support/snap_fixture.h"

namespace {

// Captures what `fn` writes to standard output.
template <typename Fn>
std::string Stdout(Fn fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

TEST(Boundaries, TextOptionValueLengths) {
  struct Option {
    const char* name;
    size_t max;
  };
  const Option options[] = {{"-DB", 8}, {"-NODE", 8}, {"-USER", 128}, {"-PW", 128}, {"-CFG", 255}};
  for (const Option& o : options) {
    for (size_t len : {o.max - 1, o.max, o.max + 1}) {
      std::string value(len, 'v');
      std::vector<char*> args = {g_parms.programName, const_cast<char*>(o.name),
                                 const_cast<char*>(value.c_str()), nullptr};
      ResetParmsDefault(&g_parms);
      int16_t rc = 0;
      Stdout([&] { rc = parms(3, args.data(), &g_parms); });
      EXPECT_EQ(rc, len <= o.max ? kParseOk : kParseTooLong) << o.name << " " << len;
    }
  }
  ResetParmsDefault(&g_parms);
}

TEST(Boundaries, MessageTextsFitTheirBufferUpTo511Characters) {
  for (size_t len : {510u, 511u, 512u}) {
    std::string text(len, 'm');
    std::string out = Stdout([&] { ReportNoteF("rtn", "%s", text.c_str()); });
    const bool reported = out.find("overflowed maximum (512)") != std::string::npos;
    EXPECT_EQ(reported, len > 511) << len;
    EXPECT_NE(out.find(std::string(len > 511 ? 511 : len, 'm') + "\n"), std::string::npos) << len;
  }
}

class SnapBufferBoundaries : public snaptest::SnapFixture {};

TEST_F(SnapBufferBoundaries, RequestAgainstTheBufferSize) {
  for (uint32_t delta : {0u, 1u, 2u}) {  // request = size - 1, size, size + 1
    ResetSnapState();
    g_sourceOptions.memorySize = 4096;
    ASSERT_EQ(allocSnapshot(4096), 0);
    const int32_t request = static_cast<int32_t>(4096 + delta) - 1;
    Stdout([&] { EXPECT_EQ(allocSnapshot(request), 0); });
    EXPECT_EQ(g_snap.bufferSize, request <= 4096 ? 4096u : 8192u) << request;
  }
}

TEST(Boundaries, GrowthLimitOfTheSnapshotBuffer) {
  constexpr uint32_t kMB = 1024 * 1024;
  const struct {
    uint32_t size;
    bool mayGrow;
  } cases[] = {{128 * kMB, true}, {129 * kMB - 1, true}, {129 * kMB, false}};
  for (const auto& c : cases) EXPECT_EQ(SnapBufferMayGrow(c.size), c.mayGrow) << c.size;
}

using streamtest::StreamTest;

// A time's seconds child of every length around its four bytes.
TEST_F(StreamTest, TimeChildrenShorterOrLongerThanAWord) {
  const uint8_t bytes[5] = {0x10, 0x20, 0x30, 0x40, 0x50};
  for (size_t n = 1; n <= 5; ++n) {
    StreamEncoder e;
    e.BeginGroup(4).BeginGroup(201).Element(kTypeUint32, 300, bytes, n).U32(301, 7).EndGroup()
        .EndGroup();
    ASSERT_EQ(ConvertOne(e.Take()), 0) << n;
    const dxm_time t = Rec<dxm_appl_info>()->status_change_time;
    EXPECT_EQ(t.seconds, n >= 4 ? 0x40302010u : 0u) << n;
    EXPECT_EQ(t.microsec, 7) << n;
  }
}

// A zone whose summer time starts at 02:07 local, inside a 15-minute block of
// the time text cache: the seconds around the change print as the C library
// says, also after a second of the same block was cached.
TEST(Boundaries, ZoneChangeInsideACachedBlock) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "XST-1XDT,M3.5.0/2:07,M10.5.0/3", 1);
  tzset();
  // 2026-03-29 02:07 XST is 01:07 UTC.
  const uint32_t change = 1774746420u;
  char buf[kTimeTextSize];
  FmtTimestamp(buf, change - 300, 0);  // the block before the change, cached
  FmtTimestamp(buf, change - 100, 0);  // the block of the change
  for (uint32_t t : {change - 1, change, change + 1}) {
    std::tm tm{};
    time_t tt = t;
    localtime_r(&tt, &tm);
    char want[64];
    std::strftime(want, sizeof want, "%Y-%m-%d-%H.%M.%S.000000", &tm);
    EXPECT_STREQ(FmtTimestamp(buf, t, 0), want) << t;
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
