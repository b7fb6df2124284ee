// Writes finished output lines on a thread of its own, so that formatting the
// next records overlaps the write calls of the lines before them.
//
// Each queued piece goes out with exactly the calls the line printer would have
// made itself: one fwrite, followed by an fflush for a finished line, in the
// order queued. A reader following the file still sees only whole lines. The
// queue holds at most kQueueBytes of lines not yet written, so a run never
// gets further than that ahead of its output; a piece too large for the queue
// is written by the caller once the queue has drained.
//
// The first failed write or flush stops all writing; Error() reports its error
// number to the producing thread, which reports it (the writer thread prints
// nothing).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

class LineWriter {
 public:
  static constexpr size_t kQueueBytes = 256 * 1024;  // a power of two

  LineWriter() = default;
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter() { Stop(); }

  // Starts writing to `stream` on a new thread; false (nothing started) when
  // the thread cannot be made: the caller then writes itself.
  bool Start(FILE* stream);

  // True while a thread writes to `stream`.
  bool Active(const FILE* stream) const { return stream_ != nullptr && stream == stream_; }

  // Queues `n` bytes for one fwrite, followed by an fflush when `flush`.
  // Blocks while the queue is too full to take them.
  void Push(const char* data, size_t n, bool flush);

  // Waits until everything queued has been written (or dropped after a failure).
  void Drain();

  // Drains the queue and ends the thread; returns Error(). Safe to call when
  // nothing was started.
  int Stop();

  // Error number of the first failed write or flush (EIO when the call set
  // none); 0 while every write succeeded.
  int Error() const { return error_.load(std::memory_order_acquire); }

  // Bytes written since Start up to the end of the last piece that was
  // flushed after a successful write: where the last whole line ends.
  uint64_t WholeBytes() const { return whole_.load(std::memory_order_acquire); }

 private:
  struct PieceHeader {
    uint32_t length;
    uint32_t flags;
  };
  static constexpr uint32_t kFlush = 1;  // fflush after the fwrite
  static constexpr uint32_t kWrap = 2;   // no piece here: go on at the ring's start
  static constexpr size_t kHeader = sizeof(PieceHeader);
  static constexpr size_t Padded(size_t n) { return (n + kHeader - 1) & ~(kHeader - 1); }

  void Run();
  void WriteOut(const char* data, size_t n, bool flush);
  void WaitForRoom(uint64_t head, size_t need);
  bool WaitForData(uint64_t tail, uint64_t* head);

  FILE* stream_ = nullptr;
  std::unique_ptr<char[]> ring_;
  std::thread thread_;
  std::atomic<uint64_t> head_{0};  // bytes queued so far (producer)
  std::atomic<uint64_t> tail_{0};  // bytes written or dropped so far (writer)
  std::atomic<int> error_{0};
  std::atomic<uint64_t> written_{0};  // bytes written by WriteOut
  std::atomic<uint64_t> whole_{0};    // of them, up to the last flushed line end
  std::atomic<bool> writerWaits_{false};
  std::atomic<bool> producerWaits_{false};
  std::atomic<size_t> roomWanted_{0};  // free bytes the sleeping producer waits for
  bool stopping_ = false;  // guarded by mutex_
  std::mutex mutex_;
  std::condition_variable dataReady_;
  std::condition_variable roomReady_;
};

// The writer of the output file (dxcsv.del) of the current run.
extern LineWriter g_lineWriter;
