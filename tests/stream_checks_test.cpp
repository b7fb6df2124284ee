// Validity checks of the walker: malformed sizes and headers, oversized
// children, buffers shorter than their headers claim, health renumbering, DUMP.
#include <functional>
#include <string>

#include "stream_fixture.h"

namespace {

using streamtest::Handed;
using streamtest::StreamTest;

struct Captured {
  std::string out, err;
};

template <typename F>
Captured Capture(F&& f) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  Captured c;
  c.err = testing::internal::GetCapturedStderr();
  c.out = testing::internal::GetCapturedStdout();
  return c;
}

bool Has(const std::string& s, const char* text) { return s.find(text) != std::string::npos; }

TEST_F(StreamTest, ChildSizeBeyondTheGroupEndsTheWalk) {
  // Group 4: agent_id, then a child claiming 100 bytes inside a group that has
  // only 8 more; more bytes follow in the buffer so the claim stays inside it.
  StreamEncoder e;
  e.BeginGroup(20).BeginGroup(4).U32(302, 5).U32(310, 1).Header(100, kTypeUint32, 311)
      .U32(999, 0).EndGroup();
  e.Blob(998, std::string(200, 'x').data(), 200).EndGroup();
  std::vector<Handed> h;
  Captured c = Capture([&] { h = HandOutAll(e.Take()); });
  ASSERT_GE(h.size(), 2u);
  EXPECT_EQ(h[1].type, 4u);
  (void)c;
  data_.clear();
  // Converting group 4 inside a larger buffer: the fields before the bad child
  // are kept, the walk ends at it.
  StreamEncoder g;
  g.BeginGroup(4).U32(302, 5).Header(100, kTypeUint32, 310).U32(999, 0).EndGroup();
  g.Blob(998, std::string(200, 'x').data(), 200);
  const std::vector<uint8_t> gb = g.Take();
  SetStreamBuffer(gb.data(), gb.size());
  InitRecord(record_.span(), 4);
  c = Capture([&] { ConvertGroup(*FindRecordDesc(4), record_.span(), gb.data()); });
  EXPECT_EQ(Rec<dxm_appl_info>()->agent_id, 5u);
  EXPECT_EQ(Mark(4, "appl_status"), kMarkUnset);
  EXPECT_TRUE(Has(c.out, "Invalid record. element size:100 for 12 left")) << c.out;

  // As a buffer of its own, the claim passes the end of the stream.
  c = Capture([&] { EXPECT_EQ(ConvertOne(gb), 0); });
  EXPECT_EQ(Rec<dxm_appl_info>()->agent_id, 5u);
  EXPECT_TRUE(Has(c.out, "Invalid record. element size:100 for 20 left")) << c.out;
}

TEST_F(StreamTest, HeaderThatIsNotAGroupIsReportedAndDumped) {
  StreamEncoder e;
  e.Char(4, "not a group");
  int16_t rc = 0;
  Captured c = Capture([&] { rc = ConvertOne(e.Take()); });
  EXPECT_TRUE(Has(c.out, "Invalid entry for 50")) << c.out;
  EXPECT_FALSE(c.err.empty());  // the 256-byte dump (cut at the buffer's end)
  (void)rc;
}

// A top element that is not a logical data group (a plain number or text
// whose id starts a record) has no record type: it is reported and refused,
// never converted as the previous record again, and the next group follows.
TEST_F(StreamTest, TopElementThatIsNotAGroupIsRefusedNotHandedOutAgain) {
  struct Row {
    const char* what;
    std::function<void(StreamEncoder&)> put;
    const char* message;
  };
  const Row rows[] = {
      {"a number with a record group's id", [](StreamEncoder& e) { e.U32(5, 7); },
       "element 5 of data type 56 is not a logical data group"},
      {"a text with a record group's id", [](StreamEncoder& e) { e.Char(13, "db"); },
       "element 13 of data type 50 is not a logical data group"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    StreamEncoder e;
    e.BeginGroup(20).U32(303, 1);
    e.BeginGroup(4).U32(302, 5).EndGroup();
    r.put(e);
    e.BeginGroup(13).Char(321, "AFTER").EndGroup().EndGroup();
    std::vector<Handed> h;
    Captured c = Capture([&] { h = HandOutAll(e.Take()); });
    ASSERT_EQ(h.size(), 4u) << c.out;
    EXPECT_EQ(h[1].type, 4u);
    EXPECT_EQ(h[2].rc, 1) << "the plain element is refused";
    EXPECT_EQ(h[3].rc, 0);
    EXPECT_EQ(h[3].type, 13u);
    EXPECT_TRUE(Has(c.out, r.message)) << c.out;
  }
}

TEST_F(StreamTest, OversizedFirstChildIsRejectedAndTheStreamGoesOn) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1);
  e.BeginGroup(4).Blob(999, std::vector<uint8_t>(kMaxChildSize + 1).data(), kMaxChildSize + 1).EndGroup();
  e.BeginGroup(13).Char(321, "AFTER").EndGroup().EndGroup();
  std::vector<Handed> h;
  Captured c = Capture([&] { h = HandOutAll(e.Take()); });
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[1].rc, 1);
  EXPECT_EQ(h[2].rc, 0);
  EXPECT_EQ(h[2].type, 13u);
  EXPECT_STREQ(Text(&dxm_dbase::db_name), "AFTER");
  EXPECT_TRUE(Has(c.out, "Invalid size 2097329 (002000b1)")) << c.out;

  // Exactly the limit is accepted.
  StreamEncoder ok;
  ok.BeginGroup(4).Blob(999, std::vector<uint8_t>(kMaxChildSize).data(), kMaxChildSize).EndGroup();
  EXPECT_EQ(ConvertOne(ok.Take()), 0);
}

// A buffer shorter than its outermost header claims: nothing past the real
// length is read (the buffer is exactly sized), and the groups wholly inside are converted.
TEST_F(StreamTest, ShortBufferIsNeverReadPastItsEnd) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1);
  e.BeginGroup(4).U32(302, 1).Char(313, "one").EndGroup();
  const size_t cutInside = e.Offset() + 12;
  e.BeginGroup(4).U32(302, 2).Char(313, "two").EndGroup();
  e.BeginGroup(4).U32(302, 3).EndGroup().EndGroup();
  const std::vector<uint8_t> whole = e.Take();
  for (size_t len = 0; len <= whole.size(); ++len) {
    std::vector<Handed> h;
    Capture([&] { h = HandOutAll(whole, len); });
    if (len == cutInside + 20) {
      ASSERT_GE(h.size(), 2u);
      EXPECT_EQ(h[1].type, 4u);
    }
  }
  std::vector<Handed> h;
  Captured c = Capture([&] { h = HandOutAll(whole, cutInside); });
  ASSERT_EQ(h.size(), 2u) << c.out;
  EXPECT_EQ(Rec<dxm_appl_info>()->agent_id, 1u);
  EXPECT_TRUE(Has(c.out, "Invalid record. element size:")) << c.out;
  // The cut group is not handed out: the stream ends.
  EXPECT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 2);
}

// Every prefix of a nested stream, and a stream with a lying inner size, walk
// safely (run under the sanitizers to catch any read past the buffer).
TEST_F(StreamTest, LyingInnerSizesStayInsideTheBuffer) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1).BeginGroup(5).U32(419, 2);
  const size_t inner = e.Offset();
  e.BeginGroup(4).U32(302, 1).Time(201, 5, 6).EndGroup().EndGroup().EndGroup();
  std::vector<uint8_t> b = e.Take();
  for (uint32_t claim : {0u, 4u, 16u, 32u, 40u, 48u, 1000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> bad = b;
    std::memcpy(bad.data() + inner, &claim, 4);
    Capture([&] { HandOutAll(bad); });
  }
}

TEST_F(StreamTest, HealthRunsRenumberTheirGroups) {
  CurrentStreamOptions().healthSource = true;
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1).BeginGroup(1).U32(55004, 4).Time(209, 50, 0).EndGroup();
  e.BeginGroup(13).Char(321, "X").EndGroup().BeginGroup(46).U32(55001, 1).EndGroup().EndGroup();
  std::vector<Handed> h;
  Captured c = Capture([&] { h = HandOutAll(e.Take()); });
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].type, 50020u);
  EXPECT_EQ(h[0].rc, 0);
  EXPECT_EQ(h[1].type, 50001u);
  EXPECT_EQ(h[1].rc, 0);
  EXPECT_EQ(h[2].type, 50013u);
  EXPECT_EQ(h[2].rc, 0);
  EXPECT_EQ(h[3].type, 46u);
  EXPECT_EQ(h[3].rc, 0);
  EXPECT_FALSE(Has(c.err, "unknown type")) << c.err;
}

TEST_F(StreamTest, HealthRenumberingOnlyInHealthRuns) {
  StreamEncoder e;
  e.BeginGroup(1).U32(380, 4).EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  EXPECT_EQ(Header()->type, 1u);
  EXPECT_EQ(Rec<dxm_db2>()->sort_heap_allocated, 4u);
}

TEST_F(StreamTest, DumpOptionPrintsTheInput) {
  CurrentStreamOptions().dumpInput = true;
  StreamEncoder e;
  e.BeginGroup(4).Char(313, "DUMPME").U32(302, 1).EndGroup();
  Captured c = Capture([&] { ConvertOne(e.Take()); });
  EXPECT_TRUE(Has(c.out, "DUMPME")) << c.out;
}

TEST_F(StreamTest, TraceLinesAppearAtTheirLevels) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1).BeginGroup(4).U32(302, 1).EndGroup().EndGroup();
  const std::vector<uint8_t> b = e.Take();
  SetDebugLevel(2);
  Captured quiet = Capture([&] { HandOutAll(b); });
  EXPECT_FALSE(Has(quiet.out, "Hdr:Collected")) << quiet.out;
  SetDebugLevel(5);
  Captured loud = Capture([&] { HandOutAll(b); });
  EXPECT_TRUE(Has(loud.out, "(3)dbprobe.ReadStream Hdr:Collected. Total size=")) << loud.out;
  EXPECT_TRUE(Has(loud.out, "(4)dbprobe.ReadStream Type:20, length:")) << loud.out;
  EXPECT_TRUE(Has(loud.out, "next-Type: 4")) << loud.out;
  SetDebugLevel(9);
  Captured all = Capture([&] { HandOutAll(b); });
  EXPECT_TRUE(Has(all.out, "dbprobe.ElemFirst(")) << all.out;
  EXPECT_TRUE(Has(all.out, "dbprobe.ElemNext(Size ")) << all.out;
  EXPECT_TRUE(Has(all.out, "(9)dbprobe.ElemNext Input Hdr: size:4, type:56, element:303")) << all.out;
  EXPECT_TRUE(Has(all.out, "(8)dbprobe.ElemFirst Header. size=")) << all.out;
  EXPECT_FALSE(all.err.empty());  // the level-9 dump of each group
}

TEST_F(StreamTest, CursorRefusesNullAndOutsidePointers) {
  uint32_t counter = 10;
  Captured c = Capture([&] {
    EXPECT_EQ(ElemFirst(nullptr, counter), nullptr);
    EXPECT_EQ(ElemNext(nullptr, counter), nullptr);
    SetStreamBuffer(nullptr, 0);
    uint8_t stray[16] = {};
    EXPECT_EQ(ElemFirst(stray, counter), nullptr);
  });
  EXPECT_TRUE(Has(c.out, "invalid entry (NULL)")) << c.out;
}

TEST_F(StreamTest, CounterRulesOfTheCursor) {
  StreamEncoder e;
  e.BeginGroup(4).U32(302, 1).U32(310, 2).EndGroup();
  const std::vector<uint8_t> b = e.Take();
  SetStreamBuffer(b.data(), b.size());
  // The converters' convention: the group's size; the last child is reached
  // when the counter equals its size.
  uint32_t counter = 24;
  const uint8_t* c1 = ElemFirst(b.data(), counter);
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(counter, 16u);
  const uint8_t* c2 = ElemNext(c1, counter);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(counter, 4u);
  EXPECT_EQ(ElemNext(c2, counter), nullptr);
  EXPECT_EQ(counter, 0u);
  // A counter of no more than the header yields no child and never wraps.
  counter = 0;
  EXPECT_EQ(ElemFirst(b.data(), counter), nullptr);
  EXPECT_EQ(counter, 0u);
  // A zero counter for ElemNext is reported.
  Captured c = Capture([&] { EXPECT_EQ(ElemNext(c1, counter), nullptr); });
  EXPECT_TRUE(Has(c.out, "Invalid entry. Zero bytes left. element size:4 for 0 left")) << c.out;
}

}  // namespace

namespace {

using streamtest::StreamTest;

// Every answer leaves the next-type word saying whether more follows, so a
// reader that loops on it always ends.
TEST_F(StreamTest, EveryAnswerLeavesTheNextTypeWordUsable) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1);
  e.BeginGroup(4).Blob(999, std::vector<uint8_t>(kMaxChildSize + 1).data(), kMaxChildSize + 1).EndGroup();
  e.BeginGroup(13).Char(321, "AFTER").EndGroup().EndGroup();
  data_ = e.Take();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ResetStream();
  EXPECT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 0);
  EXPECT_EQ(Header()->next_type, 4u);
  EXPECT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 1);
  EXPECT_EQ(Header()->next_type, 13u);
  EXPECT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 0);
  EXPECT_EQ(Header()->next_type, 0u);
  Rec<dxm_header>()->next_type = 99;
  EXPECT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 2);
  EXPECT_EQ(Header()->next_type, 0u);
  ResetStream();
  Rec<dxm_header>()->next_type = 99;
  EXPECT_EQ(ReadStream(record_.span(), data_.data(), 4), 1);
  EXPECT_EQ(Header()->next_type, 0u);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
}

}  // namespace

namespace {

using streamtest::StreamTest;

TEST_F(StreamTest, RecordBufferTooSmallIsRefused) {
  StreamEncoder e;
  e.BeginGroup(5).U64(420, 7).EndGroup();
  data_ = e.Take();
  RecordBuffer small(64);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ResetStream();
  EXPECT_EQ(ReadStream(small.span(), data_.data(), data_.size()), 1);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
}

}  // namespace
