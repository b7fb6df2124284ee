// Decimal text of integers, written straight into a caller's buffer: the
// output's number columns are most of its columns, and the general-purpose
// conversion (one 64-bit division per two digits, after a pass to count the
// digits) was a quarter of the CPU of printing event records. Values below
// 10^8 (nearly all counters) take one division by 10^4 and four independent
// pair lookups, assembled as one machine word.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace decimal_text {

// Room a caller gives WriteDecimal: 20 digits and a sign, and the word-wide
// store of the last eight digits may reach 7 bytes past the text's end.
constexpr size_t kRoom = 32;

// "00" to "99".
inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of `v` (< 100) as a 16-bit word, the first digit in the low byte.
[[gnu::always_inline]] inline uint64_t Pair(uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint16_t pair;
  std::memcpy(&pair, kPairs + 2 * v, sizeof pair);
  return pair;
#else
  return static_cast<uint64_t>(static_cast<unsigned char>(kPairs[2 * v])) |
         static_cast<uint64_t>(static_cast<unsigned char>(kPairs[2 * v + 1])) << 8;
#endif
}

// The eight digits of `v` (< 10^8), zero-filled, as the bytes of a word: the
// first digit in the lowest byte.
[[gnu::always_inline]] inline uint64_t EightDigits(uint32_t v) {
  const uint32_t hi = v / 10000;
  const uint32_t lo = v % 10000;
  return Pair(hi / 100) | Pair(hi % 100) << 16 | Pair(lo / 100) << 32 | Pair(lo % 100) << 48;
}

// Stores the eight bytes of `word`, lowest first, at `p`.
[[gnu::always_inline]] inline void StoreWord(char* p, uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &word, sizeof word);
#else
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(word >> (8 * i));
#endif
}

// Writes `v` (< 10^8) without leading zeros at `p` (room for 8 bytes);
// returns the text's end.
[[gnu::always_inline]] inline char* WriteBelow1e8(char* p, uint32_t v) {
  const uint64_t word = EightDigits(v);
  // Leading zero digits are the low bytes equal to '0'; the last digit always
  // stays (bit 56 stands in for it when every byte is a zero digit).
  const uint64_t diff = word ^ 0x3030303030303030ull;
  const int zeros = __builtin_ctzll(diff | (uint64_t{1} << 56)) / 8;
  StoreWord(p, word >> (8 * zeros));
  return p + (8 - zeros);
}

// WriteDecimal of a value of 10^8 or more (rare: kept out of the callers' loops).
[[gnu::noinline]] inline char* WriteAbove1e8(char* p, uint64_t v) {
  // Eight digits at a time from the right: at most three groups.
  const uint64_t top = v / 100000000u;
  const auto low8 = static_cast<uint32_t>(v % 100000000u);
  if (top < 100000000u) {
    p = WriteBelow1e8(p, static_cast<uint32_t>(top));
  } else {
    p = WriteBelow1e8(p, static_cast<uint32_t>(top / 100000000u));
    StoreWord(p, EightDigits(static_cast<uint32_t>(top % 100000000u)));
    p += 8;
  }
  StoreWord(p, EightDigits(low8));
  return p + 8;
}

// Writes the decimal text of `v` at `p`, which has kRoom bytes; returns the
// end of the text (nothing after it is meaningful).
[[gnu::always_inline]] inline char* WriteDecimal(char* p, uint64_t v) {
  if (v < 100000000u) return WriteBelow1e8(p, static_cast<uint32_t>(v));
  return WriteAbove1e8(p, v);
}

[[gnu::always_inline]] inline char* WriteDecimal(char* p, int64_t v) {
  if (v >= 0) return WriteDecimal(p, static_cast<uint64_t>(v));
  *p = '-';
  return WriteDecimal(p + 1, uint64_t{0} - static_cast<uint64_t>(v));
}

[[gnu::always_inline]] inline char* WriteDecimal(char* p, uint32_t v) { return WriteDecimal(p, uint64_t{v}); }
[[gnu::always_inline]] inline char* WriteDecimal(char* p, int32_t v) { return WriteDecimal(p, int64_t{v}); }
[[gnu::always_inline]] inline char* WriteDecimal(char* p, uint16_t v) { return WriteBelow1e8(p, v); }
[[gnu::always_inline]] inline char* WriteDecimal(char* p, int16_t v) { return WriteDecimal(p, int64_t{v}); }

}  // namespace decimal_text
