// Splitting a collected stream into records, in stream order.
#include <functional>

#include "stream_fixture.h"

namespace {

using streamtest::Handed;
using streamtest::StreamTest;

// Reduces the handed-out records to their type words, so a test can compare the whole order of
// records against one expected vector.
std::vector<uint32_t> Types(const std::vector<Handed>& h) {
  std::vector<uint32_t> t;
  for (const Handed& x : h) t.push_back(x.type);
  return t;
}

// The collected group 20 with data elements, groups 1, 13 and 5; group 5 holds
// data, a nested group 4, more data and a nested group 11.
std::vector<uint8_t> SixRecordStream() {
  // Group 20 stays open until the last EndGroup; groups 1 and 13 are closed before group 5 opens,
  // so they are siblings inside 20, while 4 and 11 are children of 5.
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 77).Char(305, "host1");
  e.BeginGroup(1).U32(380, 11).EndGroup();
  e.BeginGroup(13).Char(321, "SAMPLE").EndGroup();
  e.BeginGroup(5).U32(419, 3);
  e.BeginGroup(4).U32(302, 42).Char(313, "db2bp").EndGroup();
  e.U64(420, 9);  // locks waits of group 5, after its nested group 4
  e.BeginGroup(11).U32(552, 5).EndGroup();
  // The first of these closes group 5 and the second closes the collected group 20; Take then
  // returns the encoded bytes.
  e.EndGroup();
  e.EndGroup();
  return e.Take();
}

TEST_F(StreamTest, SixRecordsInStreamOrder) {
  const std::vector<Handed> h = HandOutAll(SixRecordStream());
  EXPECT_EQ(Types(h), (std::vector<uint32_t>{20, 1, 13, 5, 4, 11}));
  ASSERT_EQ(h.size(), 6u);
  // Each record's next-type word names the record handed out after it, and the last one, group 11,
  // carries 0. Group 4 is followed by 11 even though element 420 of group 5 lies between them in
  // the bytes.
  const uint32_t nexts[] = {1, 13, 5, 4, 11, 0};
  for (size_t i = 0; i < h.size(); ++i) {
    EXPECT_EQ(h[i].rc, 0) << i;
    EXPECT_EQ(h[i].nextType, nexts[i]) << i;
  }
}

// The same stream handed out in pieces, as a snapshot file too large for the
// buffer is: the collected group's own elements, then runs of whole groups,
// each wrapped in a collected header. Records and next-type words are those of
// the whole stream, for every way of cutting it.
TEST_F(StreamTest, StreamInPiecesHandsOutTheSameRecords) {
  // The collected group's own elements become a buffer of their own, closed with no child group,
  // and are handed out first.
  auto own = [] { StreamEncoder e; e.BeginGroup(20).U32(303, 77).Char(305, "host1").EndGroup(); return e.Take(); };
  auto g1 = [](StreamEncoder& e) { e.BeginGroup(1).U32(380, 11).EndGroup(); };
  auto g13 = [](StreamEncoder& e) { e.BeginGroup(13).Char(321, "SAMPLE").EndGroup(); };
  auto g5 = [](StreamEncoder& e) {
    e.BeginGroup(5).U32(419, 3).BeginGroup(4).U32(302, 42).Char(313, "db2bp").EndGroup();
    e.U64(420, 9).BeginGroup(11).U32(552, 5).EndGroup().EndGroup();
  };
  using Adder = std::function<void(StreamEncoder&)>;
  // One piece is one buffer: the groups it wraps, and the nextElement passed with it to
  // ContinueStream. The last piece of every cut passes 0.
  struct Piece { std::vector<Adder> groups; uint16_t nextElement; };
  // There are four cuts: one piece, a split after group 1, a split after group 13, and one piece
  // per group. A piece's nextElement is the type of the first group in the piece after it, so {g1}
  // passes 13 when {g13, g5} follows.
  const std::vector<std::vector<Piece>> cuts = {
      {{{g1, g13, g5}, 0}},
      {{{g1}, 13}, {{g13, g5}, 0}},
      {{{g1, g13}, 5}, {{g5}, 0}},
      {{{g1}, 13}, {{g13}, 5}, {{g5}, 0}},
  };
  for (size_t c = 0; c < cuts.size(); ++c) {
    std::vector<Handed> h;
    std::vector<std::vector<uint8_t>> buffers = {own()};
    // These are the ContinueStream arguments, one pair per buffer. Only the own-elements buffer
    // has false; each later piece has true with its nextElement.
    std::vector<std::pair<bool, uint16_t>> marks = {{false, 1}};
    for (const Piece& p : cuts[c]) {
      StreamEncoder e;
      e.BeginGroup(20);
      for (const Adder& add : p.groups) add(e);
      e.EndGroup();
      buffers.push_back(e.Take());
      marks.push_back({true, p.nextElement});
    }
    for (size_t i = 0; i < buffers.size(); ++i) {
      data_ = buffers[i];
      // Every buffer starts from a reset stream, and ContinueStream then supplies what the test
      // needs so that next types agree with the uncut stream.
      ResetStream();
      ContinueStream(marks[i].first, marks[i].second);
      // At most 100 reads per buffer, so a reader that never returns 2 ends the loop instead of
      // hanging the test.
      for (int guard = 0; guard < 100; ++guard) {
        const int16_t rc = ReadStream(record_.span(), data_.data(), data_.size());
        // A result of 2 means the buffer is used up; no record comes with it, so nothing is
        // collected.
        if (rc == 2) break;
        h.push_back({rc, Header()->type, Header()->next_type});
      }
    }
    EXPECT_EQ(Types(h), (std::vector<uint32_t>{20, 1, 13, 5, 4, 11})) << "cut " << c;
    std::vector<uint32_t> nexts;
    for (const Handed& x : h) nexts.push_back(x.nextType);
    EXPECT_EQ(nexts, (std::vector<uint32_t>{1, 13, 5, 4, 11, 0})) << "cut " << c;
  }
}

TEST_F(StreamTest, OuterRecordKeepsElementsAfterItsNestedGroup) {
  const std::vector<uint8_t> s = SixRecordStream();
  data_ = s;
  ResetStream();
  // These four reads hand out groups 20, 1, 13 and 5, which leaves group 5's record in record_.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 0);
  auto* appl = Rec<dxm_appl>();
  ASSERT_EQ(appl->type, 5u);
  // Element 419 precedes the nested group 4 and element 420 follows it, yet both land in group 5's
  // record.
  EXPECT_EQ(appl->locks_held, 3u);
  EXPECT_EQ(appl->lock_waits, 9u);
  EXPECT_EQ(Mark(5, "lock_waits"), kMarkSet);
  ASSERT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 0);
  auto* info = Rec<dxm_appl_info>();
  EXPECT_EQ(info->type, 4u);
  EXPECT_EQ(info->agent_id, 42u);
  EXPECT_STREQ(Text(&dxm_appl_info::appl_name), "db2bp");
  // After group 4 comes group 11, the second child of group 5, not a sibling of 5.
  EXPECT_EQ(Header()->next_type, 11u);
  ASSERT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 0);
  EXPECT_EQ(Rec<dxm_lock_wait>()->lock_mode, 5u);
  EXPECT_EQ(Header()->next_type, 0u);
  // Past the end, until ResetStream.
  EXPECT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 2);
  EXPECT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 2);
}

TEST_F(StreamTest, CollectedWithOnlyDataIsOneRecord) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1).Char(306, "DB2").U16(307, 0).EndGroup();
  const std::vector<Handed> h = HandOutAll(e.Take());
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].type, 20u);
  EXPECT_EQ(h[0].nextType, 0u);
  // Text reads the named string field of the record left by the last read, the only one here.
  EXPECT_STREQ(Text(&dxm_collected::server_instance_name), "DB2");
}

TEST_F(StreamTest, FirstChildStartingARecordFollowsDirectly) {
  StreamEncoder e;
  // Group 5 is the first thing inside 20, and group 4 the first thing inside 5, with no element
  // before either.
  e.BeginGroup(20).BeginGroup(5).BeginGroup(4).U32(302, 8).EndGroup().U32(419, 2).EndGroup().EndGroup();
  const std::vector<Handed> h = HandOutAll(e.Take());
  EXPECT_EQ(Types(h), (std::vector<uint32_t>{20, 5, 4}));
  ResetStream();
  // The reset makes the split start again at the front, and the length to the next record header
  // is 8: only group 20's 8-byte header precedes group 5's.
  EXPECT_EQ(getLenToNextSnapHdr(data_.data(), static_cast<uint32_t>(data_.size())), 8);
}

TEST_F(StreamTest, SwitchGroupsNeverStartARecord) {
  StreamEncoder e;
  // Group 21 holds groups 22 to 27 and 38, and is closed by the second EndGroup on the next line
  // but one; group 13 then follows as a sibling of 21, so only 20 and 13 come out.
  e.BeginGroup(20).U32(303, 1).BeginGroup(21);
  for (uint16_t id = 22; id <= 27; ++id) e.BeginGroup(id).U32(344, 1).EndGroup();
  e.BeginGroup(38).U32(344, 1).EndGroup().EndGroup();
  e.BeginGroup(13).Char(321, "SAMPLE").EndGroup().EndGroup();
  const std::vector<Handed> h = HandOutAll(e.Take());
  EXPECT_EQ(Types(h), (std::vector<uint32_t>{20, 13}));
}

TEST_F(StreamTest, EmptyGroupsKeepTheirDefaults) {
  StreamEncoder e;
  // Groups 4 and 5 are opened and closed with nothing in them; group 13 between them has one
  // element.
  e.BeginGroup(20).BeginGroup(4).EndGroup().BeginGroup(13).Char(321, "X").EndGroup().BeginGroup(5).EndGroup().EndGroup();
  const std::vector<Handed> h = HandOutAll(e.Take());
  EXPECT_EQ(Types(h), (std::vector<uint32_t>{20, 4, 13, 5}));
  // The last record is the empty group 5: every mark '-'.
  const RecordDesc* d = FindRecordDesc(5);
  // Every field of type 5 is checked, by the descriptor's own count, for the unset mark.
  for (int i = 0; i < d->fieldCount; ++i) EXPECT_EQ(Mark(5, i), kMarkUnset) << d->fields[i].name;

  // A single empty group converts to a record with defaults.
  StreamEncoder one;
  one.BeginGroup(4).EndGroup();
  // ConvertOne takes a buffer that is a single group and leaves its record in record_; 0 is its
  // success result.
  EXPECT_EQ(ConvertOne(one.Take()), 0);
  EXPECT_EQ(Header()->type, 4u);
  EXPECT_EQ(Mark(4, "agent_id"), kMarkUnset);
}

TEST_F(StreamTest, LastChildOfSizeZeroIsNotVisited) {
  StreamEncoder e;
  // The zero-length text is group 4's last child: it is skipped, so appl_name stays unset while
  // agent_id, before it, is stored.
  e.BeginGroup(4).U32(302, 5).Char(313, "").EndGroup();
  EXPECT_EQ(ConvertOne(e.Take()), 0);
  EXPECT_EQ(Rec<dxm_appl_info>()->agent_id, 5u);
  EXPECT_EQ(Mark(4, "appl_name"), kMarkUnset);
  // In any other place an empty text is stored.
  StreamEncoder f;
  f.BeginGroup(4).Char(313, "").U32(302, 5).EndGroup();
  EXPECT_EQ(ConvertOne(f.Take()), 0);
  EXPECT_EQ(Mark(4, "appl_name"), kMarkSet);
  EXPECT_STREQ(Text(&dxm_appl_info::appl_name), "");
}

TEST_F(StreamTest, SingleGroupBufferHasNoNextGroup) {
  StreamEncoder e;
  e.BeginGroup(103).Char(314, "*LOCAL.DB2.1").U32(509, 1).EndGroup();
  EXPECT_EQ(ConvertOne(e.Take()), 0);
  EXPECT_EQ(Header()->type, 103u);
  // With no group after this one, the next-type word is 0.
  EXPECT_EQ(Header()->next_type, 0u);
  EXPECT_STREQ(Text(&dxm_event_stmt::appl_id), "*LOCAL.DB2.1");
}

TEST_F(StreamTest, ManyApplicationsComeOutInOrder) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1);
  for (uint32_t i = 0; i < 50; ++i) {
    // Each pass adds group 5 with a nested group 4, two records, so the total is 1 + 50 × 2 = 101.
    e.BeginGroup(5).U32(419, i).BeginGroup(4).U32(302, i).EndGroup().EndGroup();
  }
  e.EndGroup();
  const std::vector<Handed> h = HandOutAll(e.Take());
  ASSERT_EQ(h.size(), 101u);
  // The last record converted is the fiftieth group 4, whose agent_id is the last loop index, 49.
  EXPECT_EQ(Rec<dxm_appl_info>()->agent_id, 49u);
  EXPECT_EQ(h.back().nextType, 0u);
}

}  // namespace

namespace {

using streamtest::StreamTest;

TEST_F(StreamTest, SplitterTakesTheRestWhenAnElementPassesTheLength) {
  StreamEncoder e;
  // The layout is group 5's header (8), then the blob's header (8) and its 16 data bytes, then
  // group 4's header at offset 32.
  e.BeginGroup(5).Blob(999, "0123456789abcdef", 16).BeginGroup(4).EndGroup().EndGroup();
  const std::vector<uint8_t> b = e.Take();
  SetStreamBuffer(b.data(), b.size());
  // Stdout is captured because the splitter reports the bad element there.
  testing::internal::CaptureStdout();
  // With a length of 20, the blob at offset 8 announces 16 bytes, ending at 32, past 20; the split
  // then takes all 20 bytes.
  EXPECT_EQ(getLenToNextSnapHdr(b.data(), 20), 20);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Next Hdr. Invalid Record. Size: 16"), std::string::npos) << out;
  // With the whole length the split stops at the nested group 4.
  EXPECT_EQ(getLenToNextSnapHdr(b.data(), static_cast<uint32_t>(b.size())), 8 + 24);
}

}  // namespace
