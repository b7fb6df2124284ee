// The output file's writer thread: the same write calls, in the same order,
// as the line printer makes without it, and a failed write ends the writing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "output/line_writer.h"

namespace {

// A stream that records each write call it receives; from call number
// `failFrom` (1-based; 0: never) on, every call fails with ENOSPC.
struct CallLog {
  std::vector<std::string> calls;
  size_t failFrom = 0;
};

ssize_t LogWrite(void* cookie, const char* data, size_t n) {
  auto* log = static_cast<CallLog*>(cookie);
  if (log->failFrom != 0 && log->calls.size() + 1 >= log->failFrom) {
    errno = ENOSPC;
    return -1;
  }
  log->calls.emplace_back(data, n);
  return static_cast<ssize_t>(n);
}

FILE* OpenLog(CallLog* log) {
  cookie_io_functions_t io{};
  io.write = LogWrite;
  return fopencookie(log, "w", io);
}

struct Piece {
  std::string bytes;
  bool flush;
};

std::string Bytes(size_t n, unsigned seed) {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (seed + i * 7) % 26);
  return s;
}

// Lengths whose queued size (an 8-byte header and the bytes rounded up to 8)
// is `queued`.
size_t LengthQueuedAs(size_t queued) { return queued - 8; }

// Write calls made by writing each piece directly (fwrite, and fflush for a line).
std::vector<std::string> DirectCalls(const std::vector<Piece>& pieces) {
  CallLog log;
  FILE* f = OpenLog(&log);
  for (const Piece& p : pieces) {
    std::fwrite(p.bytes.data(), p.bytes.size(), 1, f);
    if (p.flush) std::fflush(f);
  }
  std::fclose(f);
  return log.calls;
}

std::vector<std::string> WriterCalls(const std::vector<Piece>& pieces) {
  CallLog log;
  FILE* f = OpenLog(&log);
  LineWriter writer;
  EXPECT_TRUE(writer.Start(f));
  for (const Piece& p : pieces) writer.Push(p.bytes.data(), p.bytes.size(), p.flush);
  EXPECT_EQ(writer.Stop(), 0);
  std::fclose(f);
  return log.calls;
}

TEST(LineWriter, MakesTheSameWriteCallsAsWritingDirectly) {
  constexpr size_t kHalf = LineWriter::kQueueBytes / 2;
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
  };
  // Lines of many lengths, so the queue wraps at every kind of offset.
  std::vector<Piece> varied;
  for (unsigned i = 0; i < 3000; ++i) varied.push_back({Bytes(1 + (i * 37) % 1500, i), i % 5 != 0});
  const Case cases[] = {
      {"largest queued piece, below half the queue",
       {{"a\n", true}, {Bytes(LengthQueuedAs(kHalf - 8), 1), true}, {"b\n", true}}},
      {"piece of exactly half the queue",
       {{"a\n", true}, {Bytes(LengthQueuedAs(kHalf), 2), true}, {"b\n", true}}},
      {"piece above half the queue, written by the caller after the queue",
       {{"a\n", true}, {Bytes(LengthQueuedAs(kHalf) + 1, 3), true}, {"b\n", true}}},
      {"an over-long line in pieces without flush",
       {{Bytes(100000, 4), false}, {Bytes(100000, 5), false}, {"end\n", true}}},
      {"lines of varied lengths over many wraps", varied},
      {"empty piece", {{"", false}, {"x\n", true}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriterCalls(c.pieces), DirectCalls(c.pieces)) << c.what;
  }
}

TEST(LineWriter, AFailedWriteEndsTheWritingAndIsKept) {
  struct Case {
    size_t failFrom;
    size_t written;
  };
  // 10 lines; the write call number failFrom fails.
  const Case cases[] = {{1, 0}, {2, 1}, {10, 9}, {11, 10}};
  for (const Case& c : cases) {
    CallLog log;
    log.failFrom = c.failFrom;
    FILE* f = OpenLog(&log);
    LineWriter writer;
    ASSERT_TRUE(writer.Start(f));
    for (int i = 0; i < 10; ++i) writer.Push("line\n", 5, true);
    const int expected = c.failFrom <= 10 ? ENOSPC : 0;
    EXPECT_EQ(writer.Stop(), expected) << c.failFrom;
    EXPECT_EQ(writer.Error(), expected) << c.failFrom;
    EXPECT_EQ(log.calls.size(), c.written) << c.failFrom;
    std::fclose(f);
  }
}

}  // namespace
