// The output file's whole-line batches: which write calls a sequence of lines
// makes at the 64 KiB boundary, and where the whole-line mark stands after a
// write that fails part way.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "output/line_batch.h"

namespace {

constexpr size_t kB = LineBatch::kBytes;

// A file that takes `accept` bytes (all when negative), then fails with ENOSPC.
struct FakeFile {
  std::vector<size_t> calls;  // bytes each write call took
  std::string bytes;
  long accept = -1;
};
FakeFile g_file;

ssize_t FakeWrite(int, const void* data, size_t n) {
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

// Three lines of 10 bytes in one batch, on a disk that fills up after
// `accept` bytes: the mark ends at the last newline written, and nothing is
// written after the failure.
TEST(LineBatch, AFailureMidBatchKeepsTheLastWholeLine) {
  struct Row {
    long accept;
    uint64_t whole;
  };
  const Row rows[] = {{0, 0}, {9, 0}, {10, 10}, {11, 10}, {19, 10}, {20, 20}, {21, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.accept);
    g_file = FakeFile();
    g_file.accept = r.accept;
    LineBatch batch;
    ASSERT_TRUE(batch.Start(3, false, FakeWrite));
    const std::string lines = Line(10) + Line(10) + Line(10);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(batch.Add(lines.data() + 10 * i, 10));
    EXPECT_FALSE(batch.Flush());
    EXPECT_EQ(batch.Error(), ENOSPC);
    EXPECT_EQ(batch.Written(), static_cast<uint64_t>(r.accept));
    EXPECT_EQ(batch.Whole(), r.whole);
    const size_t calls = g_file.calls.size();
    EXPECT_FALSE(batch.Add(lines.data(), 10));
    EXPECT_FALSE(batch.Flush());
    EXPECT_EQ(g_file.calls.size(), calls) << "written after the failure";
  }
}

}  // namespace
