/*
 * Checks the byte layout StreamEncoder writes by reading it back with ReadElemHeader. Each element
 * is an 8-byte header (size, type, element id) followed by its payload, and groups nest their
 * children inside that payload. The tests cover number widths, back-patched group sizes, the time
 * group, appending to a caller's vector, tracking of unbalanced groups through ok(), and Take
 * emptying the encoder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stream/stream_element.h"
#include "stream/stream_encoder.h"

namespace {

// The caller must keep off plus the header length inside the buffer.
ElemHeader At(const std::vector<uint8_t>& b, size_t off) { return ReadElemHeader(b.data() + off); }

TEST(StreamEncoder, NumberElementsCarryTypeSizeAndValue) {
  struct Case {
    uint16_t type;
    uint32_t size;
  };
  StreamEncoder e;
  e.U8(900, 0xAB).I8(901, -2).I16(902, -3).U16(903, 65000).I32(904, -5).U32(905, 4000000000u)
      .U64(906, 5000000000ull).I64(907, -7);
  const Case expected[] = {{kTypeUint8, 1}, {kTypeInt8, 1},   {kTypeInt16, 2},  {kTypeUint16, 2},
                           {kTypeInt32, 4}, {kTypeUint32, 4}, {kTypeUint64, 8}, {kTypeInt64, 8}};
  const auto& b = e.bytes();
  size_t off = 0;
  uint16_t id = 900;
  // Each step skips a header and its payload, so the first U8 moves off from 0 to 9.
  for (const Case& c : expected) {
    ElemHeader h = At(b, off);
    EXPECT_EQ(h.type, c.type);
    EXPECT_EQ(h.size, c.size);
    EXPECT_EQ(h.element, id++);
    off += kElemHeaderSize + h.size;
  }
  // Landing exactly on the end shows that no padding or stray bytes were written.
  EXPECT_EQ(off, b.size());
  int64_t v64;
  std::memcpy(&v64, b.data() + b.size() - 8, 8);
  EXPECT_EQ(v64, -7);
}

TEST(StreamEncoder, NestedGroupSizesAreBackPatched) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1).BeginGroup(5).Char(313, "db2bp").EndGroup().EndGroup();
  ASSERT_TRUE(e.ok());
  const auto& b = e.bytes();
  // The outer payload is a 12-byte U32 plus the inner group (8 + 13). That puts the inner header
  // at 20 and the text at 36.
  ASSERT_EQ(b.size(), 8u + 12u + 8u + 13u);
  EXPECT_EQ(At(b, 0).size, 12u + 8u + 13u);
  EXPECT_EQ(At(b, 0).type, kTypeGroup);
  EXPECT_EQ(At(b, 20).element, 5);
  EXPECT_EQ(At(b, 20).size, 13u);
  EXPECT_EQ(std::memcmp(b.data() + 36, "db2bp", 5), 0);
}

TEST(StreamEncoder, TimeIsAGroupOfSecondsAndMicroseconds) {
  StreamEncoder e;
  e.Time(201, 1700000000u, 250);
  const auto& b = e.bytes();
  // This is an 8-byte header plus two 12-byte U32 children, so the microseconds sit in the last
  // four bytes.
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(At(b, 0).element, 201);
  EXPECT_EQ(At(b, 0).size, 24u);
  EXPECT_EQ(At(b, 8).element, kElemSeconds);
  EXPECT_EQ(At(b, 20).element, kElemMicrosec);
  uint32_t us;
  std::memcpy(&us, b.data() + 28, 4);
  EXPECT_EQ(us, 250u);
}

TEST(StreamEncoder, AppendsToCallersBufferAndFlagsUnbalancedGroups) {
  std::vector<uint8_t> out = {1, 2, 3};
  StreamEncoder e(&out);
  e.BeginGroup(13).Blob(999, "\x00\x01", 2).EndAll();
  // The three bytes already there stay in front, followed by an 8-byte group header and a blob
  // element of 8 + 2 bytes.
  EXPECT_EQ(out.size(), 3u + 8u + 10u);
  EXPECT_EQ(ReadElemHeader(out.data() + 3).size, 10u);
  EXPECT_TRUE(e.ok());
  // An EndGroup with no open group turns ok() false.
  e.EndGroup();
  EXPECT_FALSE(e.ok());
}

TEST(StreamEncoder, HeaderWritesAnyClaimedSize) {
  StreamEncoder e;
  // No payload follows, so the claimed size can describe bytes that do not exist.
  e.Header(1000, kTypeGroup, 20);
  EXPECT_EQ(e.bytes().size(), 8u);
  EXPECT_EQ(At(e.bytes(), 0).size, 1000u);
  std::vector<uint8_t> taken = e.Take();
  EXPECT_EQ(taken.size(), 8u);
  EXPECT_TRUE(e.bytes().empty());
}

}  // namespace
