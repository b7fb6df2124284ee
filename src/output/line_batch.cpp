#include "output/line_batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

namespace {
// The coarse clock costs a few nanoseconds per line and is precise to a few
// milliseconds, far below the 100 ms a batch may wait.
int64_t NowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

bool LineBatch::Start(int fd, bool lineFlush, WriteFn write) {
  fd_ = -1;
  len_ = 0;
  error_ = 0;
  written_ = 0;
  whole_ = 0;
  if (!buf_) {
    buf_.reset(new (std::nothrow) char[kBytes]);
    if (!buf_) return false;
  }
  fd_ = fd;
  lineFlush_ = lineFlush;
  write_ = write != nullptr ? write : ::write;
  return true;
}

bool LineBatch::Add(const char* data, size_t n) {
  if (error_ != 0) return false;
  if (n > kBytes - len_) {
    if (!Flush()) return false;
    // A line larger than a batch goes out alone, in one write of its own.
    if (n > kBytes) return WriteOut(data, n, true);
  }
  if (len_ == 0) firstAt_ = NowNs();
  std::memcpy(buf_.get() + len_, data, n);
  len_ += n;
  if (lineFlush_ || len_ == kBytes || NowNs() - firstAt_ >= kMaxWaitNs) return Flush();
  return true;
}

bool LineBatch::CommitTail(const char* at, size_t n) {
  if (error_ != 0) return false;
  char* tail = buf_.get() + len_;
  if (at != tail) std::memmove(tail, at, n);  // a Flush came between: to the front
  if (len_ == 0) firstAt_ = NowNs();
  len_ += n;
  if (lineFlush_ || len_ == kBytes || NowNs() - firstAt_ >= kMaxWaitNs) return Flush();
  return true;
}

bool LineBatch::AddPiece(const char* data, size_t n) {
  if (!Flush()) return false;
  return WriteOut(data, n, false);
}

bool LineBatch::Flush() {
  if (error_ != 0) return false;
  if (len_ == 0) return true;
  const size_t n = len_;
  len_ = 0;
  return WriteOut(buf_.get(), n, true);
}

// Writes all `n` bytes (a short write goes on with the rest). When a write
// fails, the whole-line mark moves to the last newline among the bytes that
// did reach the file.
bool LineBatch::WriteOut(const char* data, size_t n, bool endsLine) {
  size_t done = 0;
  while (done < n) {
    const ssize_t k = write_(fd_, data + done, n - done);
    if (k > 0) {
      done += static_cast<size_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    error_ = k < 0 && errno != 0 ? errno : EIO;
    written_ += done;
    for (size_t i = done; i > 0; --i) {
      if (data[i - 1] == '\n') {
        whole_ = written_ - (done - i);
        break;
      }
    }
    return false;
  }
  written_ += n;
  if (endsLine) whole_ = written_;
  return true;
}
