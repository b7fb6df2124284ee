/*
 * Checks HexDump's text layout by dumping bytes into a temporary stream and comparing what is read
 * back. Each row holds up to 16 bytes as four hex groups of four bytes, padded to one width,
 * followed by the bytes as characters, with unprintable ones shown as full stops. Further tests
 * check that rows keep one width and that a null stream or null data writes nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/hex_dump.h"

namespace {

// The dump of `bytes` as text, through a temporary stream.
std::string Dump(const std::vector<unsigned char>& bytes, size_t length) {
  FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return "";
  HexDump(f, bytes.data(), length);
  // The write left the position at the end, so without rewinding fread would return nothing.
  std::rewind(f);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Counts up from first, so Bytes(0x41, 5) is "ABCDE".
std::vector<unsigned char> Bytes(unsigned char first, size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(first + i);
  return v;
}

struct DumpCase {
  const char* what;
  std::vector<unsigned char> bytes;
  std::string expected;
};

}  // namespace

TEST(HexDump, RowsAsDescribed) {
  const DumpCase cases[] = {
      {"16 bytes: one full row", Bytes(0x41, 16),
       "41424344 45464748 494a4b4c 4d4e4f50  ABCDEFGHIJKLMNOP\n"},
      {"5 bytes: short row keeps the width", Bytes(0x41, 5),
       "41424344 45" + std::string(25, ' ') + " ABCDE\n"},
      {"17 bytes: second row holds one byte", Bytes(0x41, 17),
       "41424344 45464748 494a4b4c 4d4e4f50  ABCDEFGHIJKLMNOP\n"
       "51" + std::string(34, ' ') + " Q\n"},
      {"unprintable bytes show as full stops", {0x00, 0x7f, 0xc8, 0x20, 0x7e, 0x1f},
       "007fc820 7e1f" + std::string(23, ' ') + " ... ~.\n"},
      {"nothing for no bytes", {}, ""},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Dump(c.bytes, c.bytes.size()), c.expected);
  }
}

TEST(HexDump, EveryRowHasTheSameHexWidth) {
  const std::string out = Dump(Bytes(0, 40), 40);
  size_t start = 0;
  int rows = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(out[start + 36], ' ') << rows;  // 32 digits, 4 group blanks, separator
    start = end + 1;
    ++rows;
  }
  // 40 bytes make two full rows of 16 and a third of 8.
  EXPECT_EQ(rows, 3);
}

TEST(HexDump, NullStreamOrDataWritesNothing) {
  HexDump(nullptr, "abc", 3);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  HexDump(f, nullptr, 3);
  // A position of 0 means nothing was written.
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
}
