// The walker's process-wide state and its resets.
#include <cstdio>

#include "stream/stream_bounds.h"
#include "stream/stream_walker.h"

StreamCursor g_stream;

void ResetStream() {
  g_stream.collected = false;
  g_stream.position = nullptr;
}

void SetStreamBuffer(const void* buffer, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  g_stream.bufferStart = p;
  g_stream.bufferEnd = p != nullptr ? p + length : nullptr;
}

void DumpStreamBytes(FILE* out, const uint8_t* p, size_t n) {
  const size_t left = BytesLeft(p);
  if (n > left) n = left;
  if (n == 0) return;
  DumpBytes(out, p, n);
}

void DumpBytes(FILE* out, const uint8_t* p, size_t n) {
  // Interim dump until the shared hex dump lands: 16 bytes a line, hex and characters.
  for (size_t off = 0; off < n; off += 16) {
    std::fprintf(out, "%08zx ", off);
    for (size_t i = off; i < off + 16; ++i) {
      if (i < n) std::fprintf(out, " %02x", p[i]); else std::fputs("   ", out);
    }
    std::fputs("  ", out);
    for (size_t i = off; i < off + 16 && i < n; ++i) std::fputc(p[i] >= 32 && p[i] < 127 ? p[i] : '.', out);
    std::fputc('\n', out);
  }
}
