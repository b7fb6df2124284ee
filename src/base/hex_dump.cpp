/*
 * Formats bytes as hex-dump rows of 16, each built whole into a stack buffer by FormatHexDumpRow
 * and written by HexDump with one fwrite per row.
 */
#include "base/hex_dump.h"

namespace {
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kRowBytes = 16;
}  // namespace

size_t FormatHexDumpRow(char* line, const unsigned char* row, size_t count) {
  // Clamping keeps a longer count from overrunning the kHexDumpLineMax buffer.
  if (count > kRowBytes) count = kRowBytes;
  size_t n = 0;
  for (size_t i = 0; i < kRowBytes; ++i) {
    if (i < count) {
      line[n++] = kHexDigits[row[i] >> 4];
      line[n++] = kHexDigits[row[i] & 0x0f];
    } else {
      line[n++] = ' ';
      line[n++] = ' ';
    }
    // Blanks after bytes 3, 7, 11 and 15 give four groups.
    if (i % 4 == 3) line[n++] = ' ';
  }
  line[n++] = ' ';
  for (size_t i = 0; i < count; ++i) {
    const unsigned char c = row[i];
    line[n++] = (c >= 32 && c <= 126) ? static_cast<char>(c) : '.';
  }
  line[n++] = '\n';
  line[n] = '\0';
  return n;
}

void HexDump(FILE* out, const void* data, size_t length) {
  if (out == nullptr || data == nullptr) return;
  const auto* bytes = static_cast<const unsigned char*>(data);
  char line[kHexDumpLineMax];
  for (size_t pos = 0; pos < length; pos += kRowBytes) {
    // For 20 bytes, the second row has pos 16 and count 4.
    const size_t count = length - pos < kRowBytes ? length - pos : kRowBytes;
    const size_t n = FormatHexDumpRow(line, bytes + pos, count);
    std::fwrite(line, 1, n, out);
  }
}
