// The output file's whole-line batches: which write calls a sequence of lines
// makes at the 64 KiB boundary, and where the whole-line mark stands after a
// write that fails part way.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "output/line_batch.h"
#include "output/out_file.h"
#include "output/out_line.h"
#include "support/test_context.h"

namespace {

constexpr size_t kB = LineBatch::kBytes;

// A file that takes `accept` bytes (all when negative), then fails with
// ENOSPC; with `interrupt` every write call is first interrupted by a signal.
struct FakeFile {
  std::vector<size_t> calls;  // bytes each write call took
  std::string bytes;
  long accept = -1;
  bool interrupt = false;
  bool interrupted = false;  // the last call was interrupted
};
FakeFile g_file;

ssize_t FakeWrite(int, const void* data, size_t n) {
  if (g_file.interrupt && !g_file.interrupted) {
    g_file.interrupted = true;
    errno = EINTR;
    return -1;
  }
  g_file.interrupted = false;
  if (g_file.accept >= 0 && g_file.bytes.size() + n > static_cast<size_t>(g_file.accept)) {
    const size_t room = static_cast<size_t>(g_file.accept) - g_file.bytes.size();
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    n = room;  // a short write; the next call fails
  }
  g_file.calls.push_back(n);
  g_file.bytes.append(static_cast<const char*>(data), n);
  return static_cast<ssize_t>(n);
}

// A line of `n` bytes ending with a newline.
std::string Line(size_t n) {
  std::string s(n - 1, 'x');
  return s + '\n';
}

TEST(LineBatch, WriteCallsAtTheBatchBoundary) {
  struct Row {
    const char* what;
    std::vector<size_t> lines;
    std::vector<size_t> calls;
  };
  const Row rows[] = {
      {"a line one short of a batch", {kB - 1}, {kB - 1}},
      {"a line filling a batch", {kB}, {kB}},
      {"a line longer than a batch goes alone", {kB + 1}, {kB + 1}},
      {"two lines ending exactly at the batch's end", {100, kB - 100}, {kB}},
      {"two lines one byte over", {100, kB - 99}, {100, kB - 99}},
      {"a long line after a short one", {100, kB + 1}, {100, kB + 1}},
      {"many small lines", std::vector<size_t>(1000, 100), {655 * 100, 345 * 100}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    g_file = FakeFile();
    LineBatch batch;
    ASSERT_TRUE(batch.Start(3, false, FakeWrite));
    std::string all;
    for (size_t n : r.lines) {
      all += Line(n);
      EXPECT_TRUE(batch.Add(all.data() + all.size() - n, n));
    }
    EXPECT_TRUE(batch.Flush());
    EXPECT_EQ(g_file.calls, r.calls);
    EXPECT_EQ(g_file.bytes, all);
    EXPECT_EQ(batch.Whole(), all.size());
  }
}

TEST(LineBatch, LineFlushWritesEveryLineAtOnce) {
  g_file = FakeFile();
  LineBatch batch;
  ASSERT_TRUE(batch.Start(3, true, FakeWrite));
  for (size_t n : {10u, 20u, 30u}) EXPECT_TRUE(batch.Add(Line(n).data(), n));
  EXPECT_EQ(g_file.calls, (std::vector<size_t>{10, 20, 30}));
}

// Three lines of 10 bytes in one batch, and a short line then one longer
// than the line buffer (it goes out in pieces), on a disk that fills up
// after `accept` bytes, with and without every write interrupted by a
// signal first: the mark ends at the last newline written, an interrupted
// write is no failure, and nothing is written after a failure.
TEST(LineBatch, AFailureMidBatchKeepsTheLastWholeLine) {
  constexpr long kLong = OutLine::kCapacity + 100;
  constexpr long kPiece = OutLine::kCapacity;
  struct Row {
    bool longLine;  // 10 bytes, then kLong built by OutLine; else 3 x 10 added
    long accept;
    bool interrupt;
    uint64_t whole;
  };
  const Row rows[] = {
      {false, 0, false, 0},    {false, 9, false, 0},   {false, 10, false, 10}, {false, 11, false, 10},
      {false, 19, false, 10},  {false, 20, false, 20}, {false, 21, false, 20}, {false, -1, true, 30},
      {false, 21, true, 20},   {true, 10, false, 10},  {true, 10 + kPiece - 1, false, 10},
      {true, 10 + kPiece, false, 10}, {true, 10 + kPiece + 1, false, 10}, {true, 10 + kLong - 1, false, 10},
      {true, 10 + kLong, false, 10 + kLong}, {true, 10 + kPiece, true, 10}, {true, -1, true, 10 + kLong},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.longLine ? "long line, " : "short lines, ") + std::to_string(r.accept) +
                 (r.interrupt ? " interrupted" : ""));
    g_file = FakeFile();
    g_file.accept = r.accept;
    g_file.interrupt = r.interrupt;
    testsupport::TestContext context;
    LineBatch& batch = CurrentOutput().batch;
    ASSERT_TRUE(batch.Start(3, false, FakeWrite));
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    CurrentOutput().stream = stream;
    const std::string lines = r.longLine ? Line(10) + Line(kLong) : Line(10) + Line(10) + Line(10);
    testing::internal::CaptureStdout();  // the failure's report
    if (r.longLine) {
      OutLine& out = CurrentLine();
      for (size_t from : {size_t{0}, size_t{10}}) {
        const size_t n = from == 0 ? 10 : kLong;
        out.Begin(stream);
        out.Put(lines.data() + from, n - 1);
        out.End();
      }
    } else {
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(batch.Add(lines.data() + 10 * i, 10));
    }
    const bool fails = r.accept >= 0 && static_cast<size_t>(r.accept) < lines.size();
    EXPECT_EQ(batch.Flush(), !fails);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(batch.Error(), fails ? ENOSPC : 0);
    EXPECT_EQ(batch.Written(), fails ? static_cast<uint64_t>(r.accept) : lines.size());
    EXPECT_EQ(batch.Whole(), r.whole);
    EXPECT_TRUE(g_file.bytes == lines.substr(0, g_file.bytes.size()));
    if (fails) {
      const size_t calls = g_file.calls.size();
      EXPECT_FALSE(batch.Add(lines.data(), 10));
      EXPECT_FALSE(batch.Flush());
      EXPECT_EQ(g_file.calls.size(), calls) << "written after the failure";
    }
    batch.Stop();
    CurrentOutput().stream = nullptr;
    std::fclose(stream);
  }
}

// Lines built by the line printer's OutLine straight in the batch's free
// room make the same write calls and bytes as the same lines added to a batch
// one by one: at the room's end (a line that fits exactly, one byte over, a
// heading held with its data line across the end, a line longer than a
// batch) and with the batch written out while a line is being built.
TEST(LineBatch, LinesBuiltInTheBatchWriteAsLinesAddedToIt) {
  struct Row {
    const char* what;
    std::vector<size_t> lines;
    int heldLine;   // this line is held and goes out with the next one (-1: none)
    int flushedIn;  // the batch is written out while this line is built (-1: never)
  };
  const Row rows[] = {
      {"a line filling the room", {100, kB - 100, 50}, -1, -1},
      {"a line one byte over the room", {100, kB - 99, 50}, -1, -1},
      {"a line one byte short of the room", {100, kB - 101, 50}, -1, -1},
      {"a heading and its line across the room's end", {kB - 250, 100, 200}, 1, -1},
      {"a line longer than a batch", {100, kB + 1, 50}, -1, -1},
      {"many small lines", std::vector<size_t>(1000, 100), -1, -1},
      {"the batch written out while a line is built", {100, 200, 300}, -1, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> texts;
    for (size_t i = 0; i < r.lines.size(); ++i) {
      texts.push_back(std::string(r.lines[i] - 1, static_cast<char>('a' + i % 26)) + '\n');
    }
    // The reference: each line (a held one with the next) added whole.
    g_file = FakeFile();
    LineBatch reference;
    ASSERT_TRUE(reference.Start(3, false, FakeWrite));
    for (size_t i = 0; i < texts.size(); ++i) {
      if (static_cast<int>(i) == r.flushedIn) {
        EXPECT_TRUE(reference.Flush());
      }
      if (static_cast<int>(i) == r.heldLine) continue;
      const std::string line = static_cast<int>(i) == r.heldLine + 1 && r.heldLine >= 0
                                   ? texts[i - 1] + texts[i] : texts[i];
      EXPECT_TRUE(reference.Add(line.data(), line.size()));
    }
    EXPECT_TRUE(reference.Flush());
    const FakeFile want = g_file;

    g_file = FakeFile();
    testsupport::TestContext context;
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    CurrentOutput().stream = stream;
    ASSERT_TRUE(CurrentOutput().batch.Start(3, false, FakeWrite));
    OutLine& out = CurrentLine();
    for (size_t i = 0; i < texts.size(); ++i) {
      if (static_cast<int>(i) == r.heldLine) out.HoldNextLine();
      out.Begin(stream);
      const std::string& t = texts[i];
      const size_t half = (t.size() - 1) / 2;
      out.Put(t.data(), half);
      if (static_cast<int>(i) == r.flushedIn) {
        EXPECT_TRUE(CurrentOutput().batch.Flush());
      }
      for (size_t k = half; k + 1 < t.size(); ++k) out.Put(t[k]);
      EXPECT_TRUE(out.End());
    }
    EXPECT_TRUE(CurrentOutput().batch.Flush());
    EXPECT_EQ(g_file.calls, want.calls);
    EXPECT_TRUE(g_file.bytes == want.bytes);
    CurrentOutput().batch.Stop();
    CurrentOutput().stream = nullptr;
    std::fclose(stream);
  }
}

}  // namespace
