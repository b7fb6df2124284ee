// Whole output lines gathered into batches of up to 64 KiB, each written with
// one write call (a line longer than a batch is written alone), so the file
// receives whole lines only and far fewer write calls than lines.
//
// A batch goes out when the next line would not fit, when its first line has
// waited kMaxWait, on Flush (the source is about to wait for input, the run
// ends) and, in line-flush mode, after every line. A write that fails part way
// keeps the bytes it wrote: Whole() then ends at the last newline among them,
// where the owner cuts the file back to. After a failure nothing more is written.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class LineBatch {
 public:
  static constexpr size_t kBytes = 64 * 1024;
  static constexpr int64_t kMaxWaitNs = 100 * 1000 * 1000;  // 100 ms
  using WriteFn = ssize_t (*)(int fd, const void* data, size_t n);

  // Starts batching for `fd` (the counters start at 0); `lineFlush` writes
  // every line at once. `write` stands in for ::write (tests). False when
  // the batch buffer cannot be had: lines are then written one by one.
  bool Start(int fd, bool lineFlush, WriteFn write = nullptr);
  // Ends batching (call Flush first); Active() is false after it.
  void Stop() { fd_ = -1; }
  bool Active() const { return fd_ >= 0; }

  // Adds `n` bytes ending with a newline (one or more whole lines); false
  // once a write failed.
  bool Add(const char* data, size_t n);
  // The batch's free room, where a line may be built in place (Room() bytes
  // from Tail()); CommitTail then adds it without a copy. Nothing else may
  // be added between the two (a Flush may: the line then moves to the front).
  char* Tail() { return buf_.get() + len_; }
  size_t Room() const { return kBytes - len_; }
  // Adds the `n` bytes built at `at` (a Tail() handed out since, n <= the
  // Room() then), ending with a newline; false once a write failed.
  bool CommitTail(const char* at, size_t n);
  // Adds `n` bytes that do not end a line (a line too long to build in one
  // piece): the batch is written first, then these bytes at once.
  bool AddPiece(const char* data, size_t n);
  // Writes what the batch holds; false once a write failed.
  bool Flush();

  int Error() const { return error_; }            // errno of the failed write (0: none)
  uint64_t Written() const { return written_; }   // bytes that reached the file
  uint64_t Whole() const { return whole_; }       // of them, up to the last whole line
  size_t Pending() const { return len_; }         // bytes waiting in the batch

 private:
  bool WriteOut(const char* data, size_t n, bool endsLine);

  std::unique_ptr<char[]> buf_;
  size_t len_ = 0;
  int fd_ = -1;
  bool lineFlush_ = false;
  WriteFn write_ = nullptr;
  int64_t firstAt_ = 0;  // when the batch's first line arrived (monotonic ns)
  int error_ = 0;
  uint64_t written_ = 0;
  uint64_t whole_ = 0;
};
