#include "output/line_writer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

LineWriter g_lineWriter;

namespace {
// Checks of an empty queue before the writer sleeps: the next line usually
// follows within a few microseconds, sooner than a sleep and a wake-up take.
constexpr int kSpins = 2000;
// A sleeping writer is woken once this much is queued, and otherwise looks
// for lines every kLookAfter: a run that formats lines slower than they are
// written wakes it once per batch rather than once per line, and no line
// waits longer than that to be written.
constexpr size_t kWakeBytes = 32 * 1024;
constexpr auto kLookAfter = std::chrono::milliseconds(1);
}  // namespace

bool LineWriter::Start(FILE* stream) {
  Stop();
  if (stream == nullptr) return false;
  if (!ring_) {
    ring_.reset(new (std::nothrow) char[kQueueBytes]);
    if (!ring_) return false;
  }
  head_.store(0, std::memory_order_relaxed);
  tail_.store(0, std::memory_order_relaxed);
  error_.store(0, std::memory_order_relaxed);
  written_.store(0, std::memory_order_relaxed);
  whole_.store(0, std::memory_order_relaxed);
  writerWaits_.store(false, std::memory_order_relaxed);
  producerWaits_.store(false, std::memory_order_relaxed);
  stopping_ = false;
  stream_ = stream;
  try {
    thread_ = std::thread(&LineWriter::Run, this);
  } catch (const std::system_error&) {
    stream_ = nullptr;
    return false;
  }
  return true;
}

void LineWriter::Push(const char* data, size_t n, bool flush) {
  const size_t need = kHeader + Padded(n);
  if (need > kQueueBytes / 2) {
    // Too large to queue: written here, after everything before it.
    Drain();
    if (error_.load(std::memory_order_acquire) == 0) WriteOut(data, n, flush);
    return;
  }
  uint64_t head = head_.load(std::memory_order_relaxed);
  size_t pos = static_cast<size_t>(head & (kQueueBytes - 1));
  const size_t toEnd = kQueueBytes - pos;  // a multiple of kHeader, never 0
  WaitForRoom(head, need > toEnd ? toEnd + need : need);
  char* ring = ring_.get();
  if (need > toEnd) {
    const PieceHeader wrap{0, kWrap};
    std::memcpy(ring + pos, &wrap, kHeader);
    head += toEnd;
    pos = 0;
  }
  const PieceHeader piece{static_cast<uint32_t>(n), flush ? kFlush : 0u};
  std::memcpy(ring + pos, &piece, kHeader);
  if (n != 0) std::memcpy(ring + pos + kHeader, data, n);
  head_.store(head + need, std::memory_order_seq_cst);
  if (writerWaits_.load(std::memory_order_seq_cst) &&
      head + need - tail_.load(std::memory_order_relaxed) >= kWakeBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    dataReady_.notify_one();
  }
}

void LineWriter::Drain() {
  if (stream_ == nullptr) return;
  WaitForRoom(head_.load(std::memory_order_relaxed), kQueueBytes);
}

int LineWriter::Stop() {
  if (stream_ == nullptr) return Error();
  Drain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  dataReady_.notify_one();
  thread_.join();
  stream_ = nullptr;
  return Error();
}

void LineWriter::WriteOut(const char* data, size_t n, bool flush) {
  errno = 0;
  const bool written = n == 0 || std::fwrite(data, n, 1, stream_) == 1;
  if (written && (!flush || std::fflush(stream_) == 0)) {
    const uint64_t total = written_.load(std::memory_order_relaxed) + n;
    written_.store(total, std::memory_order_relaxed);
    if (flush) whole_.store(total, std::memory_order_release);
    return;
  }
  error_.store(errno != 0 ? errno : EIO, std::memory_order_release);
  std::clearerr(stream_);
}

// Blocks the producer until `need` bytes are free behind `head`. Once it has
// to sleep it waits for a quarter of the queue at least, so it is woken once
// per batch of lines rather than once per line.
void LineWriter::WaitForRoom(uint64_t head, size_t need) {
  auto room = [&] {
    return kQueueBytes - static_cast<size_t>(head - tail_.load(std::memory_order_seq_cst));
  };
  if (room() >= need) return;
  const size_t wanted = need > kQueueBytes / 4 ? need : kQueueBytes / 4;
  std::unique_lock<std::mutex> lock(mutex_);
  // A sleeping writer may have less than a wake-up's worth queued.
  if (writerWaits_.load(std::memory_order_seq_cst)) dataReady_.notify_one();
  roomWanted_.store(wanted, std::memory_order_relaxed);
  producerWaits_.store(true, std::memory_order_seq_cst);
  while (room() < wanted) roomReady_.wait(lock);
  producerWaits_.store(false, std::memory_order_relaxed);
}

// Blocks the writer until the queue holds more than `tail`; false when the
// writer is stopping and everything is written.
bool LineWriter::WaitForData(uint64_t tail, uint64_t* head) {
  for (int i = 0; i < kSpins; ++i) {
    *head = head_.load(std::memory_order_acquire);
    if (*head != tail) return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  writerWaits_.store(true, std::memory_order_seq_cst);
  for (;;) {
    *head = head_.load(std::memory_order_seq_cst);
    if (*head != tail || stopping_) break;
    dataReady_.wait_for(lock, kLookAfter);
  }
  writerWaits_.store(false, std::memory_order_relaxed);
  return *head != tail;
}

void LineWriter::Run() {
  const char* ring = ring_.get();
  uint64_t tail = tail_.load(std::memory_order_relaxed);
  uint64_t head = tail;
  for (;;) {
    if (tail == head && !WaitForData(tail, &head)) return;
    const size_t pos = static_cast<size_t>(tail & (kQueueBytes - 1));
    PieceHeader piece;
    std::memcpy(&piece, ring + pos, kHeader);
    if ((piece.flags & kWrap) != 0) {
      tail += kQueueBytes - pos;
    } else {
      // After a failure the rest is dropped: nothing more reaches the file.
      if (error_.load(std::memory_order_relaxed) == 0) {
        WriteOut(ring + pos + kHeader, piece.length, (piece.flags & kFlush) != 0);
      }
      tail += kHeader + Padded(piece.length);
    }
    tail_.store(tail, std::memory_order_seq_cst);
    if (producerWaits_.load(std::memory_order_seq_cst) &&
        kQueueBytes - static_cast<size_t>(head - tail) >=
            roomWanted_.load(std::memory_order_relaxed)) {
      std::lock_guard<std::mutex> lock(mutex_);
      roomReady_.notify_one();
    }
  }
}
