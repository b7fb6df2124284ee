// Number conversions: every source data type into every target width.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "stream/stream_encoder.h"
#include "stream/v6in.h"

namespace {

// One case of the table: `encode` writes a single element (tag 900 throughout) into a fresh
// encoder, and the six fields hold what each setNum_* conversion must return for that element.
struct Row {
  const char* what;
  std::function<void(StreamEncoder&)> encode;
  int16_t i16;
  uint16_t u16;
  int32_t i32;
  uint32_t u32;
  int64_t i64;
  uint64_t u64;
};

// Negative sources widen to uint64 by two's complement, so -2 expects kU64Max - 1 and -5 expects
// kU64Max - 4.
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

const std::vector<Row>& Rows() {
  // The expected values are traced by hand; for example, 4000000000 as int32 is 4000000000 -
  // 4294967296 = -294967296, and as 16 bits it is 4000000000 mod 65536 = 10240.
  static const std::vector<Row> rows = {
      {"sqlint16 -2", [](StreamEncoder& e) { e.I16(900, -2); },
       -2, 65534, -2, 4294967294u, -2, kU64Max - 1},
      {"sqluint16 65535", [](StreamEncoder& e) { e.U16(900, 65535); },
       -1, 65535, 65535, 65535u, 65535, 65535},
      {"sqlint32 -5", [](StreamEncoder& e) { e.I32(900, -5); },
       -5, 65531, -5, 4294967291u, -5, kU64Max - 4},
      {"sqluint32 4000000000", [](StreamEncoder& e) { e.U32(900, 4000000000u); },
       10240, 10240, -294967296, 4000000000u, 4000000000, 4000000000u},
      {"sqluint64 5000000000", [](StreamEncoder& e) { e.U64(900, 5000000000ull); },
       -3584, 61952, 2147483647, 4294967295u, 5000000000, 5000000000u},
      {"sqluint64 100", [](StreamEncoder& e) { e.U64(900, 100); }, 100, 100, 100, 100u, 100, 100},
      {"sqlint64 -1", [](StreamEncoder& e) { e.I64(900, -1); },
       -1, 65535, -1, 4294967295u, -1, kU64Max},
      {"sqlint64 -5000000000", [](StreamEncoder& e) { e.I64(900, -5000000000ll); },
       3584, 3584, -705032704, 3589934592u, -5000000000, kU64Max - 5000000000ull + 1},
      {"sqlint64 3000000000", [](StreamEncoder& e) { e.I64(900, 3000000000ll); },
       24064, 24064, 2147483647, 3000000000u, 3000000000, 3000000000u},
      // Data types that are not converted: 0.
      {"char", [](StreamEncoder& e) { e.Char(900, "1234"); }, 0, 0, 0, 0, 0, 0},
      {"sqluint8", [](StreamEncoder& e) { e.U8(900, 7); }, 0, 0, 0, 0, 0, 0},
      {"sqlint8", [](StreamEncoder& e) { e.I8(900, -7); }, 0, 0, 0, 0, 0, 0},
      {"blob", [](StreamEncoder& e) { e.Blob(900, "\1\2\3\4\5\6\7\10", 8); }, 0, 0, 0, 0, 0, 0},
      {"group", [](StreamEncoder& e) { e.BeginGroup(900).U32(901, 5).EndGroup(); }, 0, 0, 0, 0, 0, 0},
      {"unknown type 77",
       [](StreamEncoder& e) { uint32_t v = 9; e.Element(77, 900, &v, 4); }, 0, 0, 0, 0, 0, 0},
      // Elements smaller than their type's width are never read past their data.
      {"sqlint16 of 1 byte", [](StreamEncoder& e) { e.Element(kTypeInt16, 900, "\xff", 1); },
       0, 0, 0, 0, 0, 0},
      {"sqluint32 of 2 bytes", [](StreamEncoder& e) { e.Element(kTypeUint32, 900, "\xff\xff", 2); },
       0, 0, 0, 0, 0, 0},
      {"sqlint64 of 4 bytes",
       [](StreamEncoder& e) { e.Element(kTypeInt64, 900, "\xff\xff\xff\xff", 4); }, 0, 0, 0, 0, 0, 0},
      {"sqluint64 of 0 bytes", [](StreamEncoder& e) { e.Element(kTypeUint64, 900, nullptr, 0); },
       0, 0, 0, 0, 0, 0},
  };
  // The table is built once on first call and shared by every later call.
  return rows;
}

TEST(V6Numbers, EverySourceIntoEveryTarget) {
  // Each row gets its own encoder, so no row's bytes follow another's in the buffer.
  for (const Row& r : Rows()) {
    StreamEncoder e;
    r.encode(e);
    // Exactly sized copy: a read past the element's data is caught by the sanitizer.
    std::vector<uint8_t> b = e.Take();
    b.shrink_to_fit();
    // Every conversion reads the one element at the start of the buffer and takes the source type
    // from its header.
    const uint8_t* el = b.data();
    // All six targets are checked against the same bytes, and `r.what` names the row that failed.
    EXPECT_EQ(setNum_sqlint16(el), r.i16) << r.what;
    EXPECT_EQ(setNum_sqluint16(el), r.u16) << r.what;
    EXPECT_EQ(setNum_sqlint32(el), r.i32) << r.what;
    EXPECT_EQ(setNum_sqluint32(el), r.u32) << r.what;
    EXPECT_EQ(setNum_sqlint64(el), r.i64) << r.what;
    EXPECT_EQ(setNum_sqluint64(el), r.u64) << r.what;
  }
}

TEST(V6Numbers, LongerElementsUseTheirLeadingBytes) {
  // A 16-bit element carrying 4 bytes is read as its 16-bit type says.
  StreamEncoder e;
  // The bytes are little-endian, so the 16-bit value is 0x1234. If the trailing 0xff bytes were
  // read as well, the result would be 0xffff1234.
  const uint8_t data[4] = {0x34, 0x12, 0xff, 0xff};
  e.Element(kTypeUint16, 900, data, 4);
  // bytes() reads the encoder's buffer in place, with no Take() as in the table test.
  EXPECT_EQ(setNum_sqluint32(e.bytes().data()), 0x1234u);
}

}  // namespace
