// The fast decimal writer against the standard library's conversion, at
// every power of ten and the type limits, one below and one above each.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/decimal_text.h"

namespace {

// Formats v with the writer under test into a kRoom-sized buffer and builds the string from buf
// and the value WriteDecimal returns.
template <typename T>
std::string Fast(T v) {
  char buf[decimal_text::kRoom];
  return std::string(buf, decimal_text::WriteDecimal(buf, v));
}

template <typename T>
std::string Reference(T v) {
  // 32 bytes hold any 64-bit value with its sign (at most 20 digits and a minus), so to_chars
  // never runs out of room and .ptr marks the end of the text.
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

TEST(DecimalText, EveryDigitCountAndTypeLimitMatchesTheStandardConversion) {
  std::vector<uint64_t> limits = {0, 1, UINT16_MAX, UINT32_MAX, UINT64_MAX};
  // The bound UINT64_MAX / 10 stops p at 10^18 without overflowing p *= 10, so 10^19 is added on
  // its own on the next line.
  for (uint64_t p = 10; p <= UINT64_MAX / 10; p *= 10) limits.push_back(p);
  limits.push_back(10000000000000000000ull);
  for (const uint64_t limit : limits) {
    // Unsigned arithmetic wraps: for limit 0, limit - 1 is UINT64_MAX, and for UINT64_MAX, limit +
    // 1 is 0.
    for (const uint64_t v : {limit - 1, limit, limit + 1}) {
      SCOPED_TRACE(v);
      EXPECT_EQ(Fast(v), Reference(v));
      // The narrowing casts keep the low bits, so one v also yields negative values; for example,
      // UINT64_MAX becomes -1.
      EXPECT_EQ(Fast(static_cast<int64_t>(v)), Reference(static_cast<int64_t>(v)));
      EXPECT_EQ(Fast(static_cast<uint32_t>(v)), Reference(static_cast<uint32_t>(v)));
      EXPECT_EQ(Fast(static_cast<int32_t>(v)), Reference(static_cast<int32_t>(v)));
      EXPECT_EQ(Fast(static_cast<uint16_t>(v)), Reference(static_cast<uint16_t>(v)));
      EXPECT_EQ(Fast(static_cast<int16_t>(v)), Reference(static_cast<int16_t>(v)));
      // Taking v modulo 2^63 keeps it at most INT64_MAX, so the negation cannot overflow.
      EXPECT_EQ(Fast(0 - static_cast<int64_t>(v % (uint64_t{1} << 63))),
                Reference(0 - static_cast<int64_t>(v % (uint64_t{1} << 63))));
    }
  }
  // The modulo above never reaches -2^63, and it has no positive counterpart, so both minimums are
  // checked by hand.
  EXPECT_EQ(Fast(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Fast(std::numeric_limits<int32_t>::min()), "-2147483648");
}

}  // namespace
