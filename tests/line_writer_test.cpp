// The output file's writer thread: the same write calls, in the same order,
// as the line printer makes without it (also when the queue is full at the
// ring's end), and a failed write ends the writing.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "output/line_writer.h"

namespace {

// A stream that records each write call it receives. Call number `failAt`
// (1-based; 0: never) fails with ENOSPC and the calls after it succeed again,
// as on a disk where space was freed: a writer that wrote on after a failure
// shows in the log. The first call takes `stallMs` milliseconds, so the queue
// fills up behind it.
struct CallLog {
  std::vector<std::string> calls;
  size_t failAt = 0;
  size_t attempts = 0;
  int stallMs = 0;
};

ssize_t LogWrite(void* cookie, const char* data, size_t n) {
  auto* log = static_cast<CallLog*>(cookie);
  if (++log->attempts == 1 && log->stallMs != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(log->stallMs));
  }
  if (log->attempts == log->failAt) {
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

// The writer's calls; with `stallMs`, its first write takes that long. A
// producer still blocked after ten seconds has hung: the test ends there.
std::vector<std::string> WriterCalls(const std::vector<Piece>& pieces, int stallMs = 0) {
  CallLog log;
  log.stallMs = stallMs;
  FILE* f = OpenLog(&log);
  LineWriter writer;
  EXPECT_TRUE(writer.Start(f));
  auto producer = std::async(std::launch::async, [&] {
    for (const Piece& p : pieces) writer.Push(p.bytes.data(), p.bytes.size(), p.flush);
    return writer.Stop();
  });
  if (producer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the producer hangs";
    std::fflush(stdout);
    std::_Exit(1);
  }
  EXPECT_EQ(producer.get(), 0);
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

// Back-pressure: the writer stalls on its first line while the producer
// fills the queue, then queues a piece whose size is the room left before the
// ring's end, less one header unit, exactly, or one unit more (it wraps and
// must wait for the lines it would overwrite); and a piece of just below, at
// and above half the queue that does not fit before the end. Every line
// arrives intact, in order, and the producer never hangs.
TEST(LineWriter, PiecesAtTheRingsEndUnderBackPressure) {
  constexpr size_t kQueue = LineWriter::kQueueBytes;
  constexpr size_t kToEnd = 64 * 1024;  // room left before the ring's end
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
  };
  auto fill = [&](size_t toEnd, unsigned seed) {
    // "a\n" (16 bytes queued) and two pieces leaving `toEnd` before the end.
    const size_t rest = kQueue - 16 - toEnd;
    return std::vector<Piece>{{"a\n", true},
                              {Bytes(LengthQueuedAs(rest / 2), seed), true},
                              {Bytes(LengthQueuedAs(rest - rest / 2), seed + 1), true}};
  };
  std::vector<Case> cases;
  for (long delta : {-8L, 0L, 8L}) {
    std::vector<Piece> p = fill(kToEnd, 10);
    p.push_back({Bytes(LengthQueuedAs(kToEnd + delta), 20), true});
    p.push_back({"b\n", true});
    cases.push_back({delta < 0 ? "a piece one unit short of the end"
                               : delta == 0 ? "a piece that exactly fits the end"
                                            : "a piece one unit past the end",
                     p});
  }
  for (long delta : {-8L, 0L, 8L}) {
    const size_t queued = kQueue / 2 + delta;
    std::vector<Piece> p = fill(queued - 8, 30);  // one unit too little room before the end
    p.push_back({Bytes(LengthQueuedAs(queued), 40), true});
    p.push_back({"b\n", true});
    cases.push_back({delta < 0 ? "below half the queue, near the end"
                               : delta == 0 ? "half the queue, near the end"
                                            : "above half the queue, near the end",
                     p});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(WriterCalls(c.pieces, 50), DirectCalls(c.pieces)) << c.what;
  }
}

TEST(LineWriter, AFailedWriteEndsTheWritingAndIsKept) {
  struct Case {
    size_t failAt;  // the write call that fails (0: none)
    size_t lines;   // lines written before it
    bool large;     // the large piece written too
  };
  // 10 lines and a piece too large to queue (written by the caller); nothing
  // after the failed call is written, although the calls after it would succeed.
  const Case cases[] = {{1, 0, false}, {2, 1, false}, {10, 9, false}, {11, 10, false}, {0, 10, true}};
  const std::string large = Bytes(LineWriter::kQueueBytes / 2, 7);
  for (const Case& c : cases) {
    CallLog log;
    log.failAt = c.failAt;
    FILE* f = OpenLog(&log);
    LineWriter writer;
    ASSERT_TRUE(writer.Start(f));
    for (int i = 0; i < 10; ++i) writer.Push("line\n", 5, true);
    writer.Push(large.data(), large.size(), true);
    const int expected = c.failAt != 0 ? ENOSPC : 0;
    EXPECT_EQ(writer.Stop(), expected) << c.failAt;
    EXPECT_EQ(writer.Error(), expected) << c.failAt;
    std::string written;
    for (const std::string& call : log.calls) written += call;
    std::string lines;
    for (size_t i = 0; i < c.lines; ++i) lines += "line\n";
    EXPECT_EQ(written, lines + (c.large ? large : std::string())) << c.failAt;
    std::fclose(f);
  }
}

}  // namespace
