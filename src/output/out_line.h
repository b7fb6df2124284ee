// One output line assembled in memory and handed on whole: to the output
// file's batch (line_batch.h), in whose free room it is normally built, or to
// another stream (standard output) in a single write followed by a flush, so
// a reader following the file sees whole lines.
// A line longer than the buffer (it cannot happen for records, whose texts fit
// in 32 KiB) is passed on in pieces. Write and flush failures go to
// NoteOutputFailure (reported once per run); after a failure nothing more is written.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/context_slot.h"

class LineBatch;

class OutLine {
 public:
  // Room for the longest record line: 32 KiB of text, every byte doubled, plus columns.
  static constexpr size_t kCapacity = 128 * 1024;

  OutLine() = default;
  OutLine(const OutLine&) = delete;
  OutLine& operator=(const OutLine&) = delete;

  // Starts a line for `out` (nullptr: the line is built and dropped). A line
  // held back by the previous End stays in front of it. A line for the
  // output file while it batches is built straight in the batch's free
  // room, so ending it copies nothing; one that outgrows that room moves to
  // the line's own buffer and goes to the batch as before.
  void Begin(FILE* out);

  // Makes the next End keep its finished line in memory, to go out in one write
  // with the line after it (a heading with its first data line): a reader
  // following the file still sees only whole lines, with one write instead of two.
  void HoldNextLine() { hold_ = true; }

  // Appends one byte.
  void Put(char c) {
    if (len_ == cap_) MakeRoom(1);
    base_[len_++] = c;
  }

  // Appends two bytes (a separator).
  void Put2(char a, char b) {
    if (cap_ - len_ < 2) MakeRoom(2);
    base_[len_] = a;
    base_[len_ + 1] = b;
    len_ += 2;
  }

  // Appends `n` bytes.
  void Put(const char* s, size_t n) {
    if (n > cap_ - len_) {
      LeaveBatch();
      if (n > kCapacity - len_) {
        PutLong(s, n);
        return;
      }
    }
    std::memcpy(base_ + len_, s, n);
    len_ += n;
  }

  // A place for up to `n` bytes (n <= 64) at the end of the line; Commit the
  // number actually written.
  char* Reserve(size_t n) {
    if (n > cap_ - len_) MakeRoom(n);
    return base_ + len_;
  }
  // Keeps `n` bytes written at Reserve's place.
  void Commit(size_t n) { len_ += n; }

  // The bytes assembled so far (after a spill: only those since the spill).
  const char* Data() const { return base_; }
  size_t Size() const { return len_; }

  // Ends the line with a newline, writes it (with any line held before it) and
  // flushes the stream; false when nothing could be written (no stream, or the
  // output failed). After HoldNextLine the line is only ended and kept.
  bool End();

 private:
  void MakeRoom(size_t n);
  void LeaveBatch();
  void Spill();
  void PutLong(const char* s, size_t n);

  FILE* out_ = nullptr;
  char* base_ = buf_;     // where the line is built: buf_, or the batch's free room
  size_t cap_ = kCapacity;
  LineBatch* batch_ = nullptr;  // the batch whose free room holds the line
  size_t len_ = 0;
  bool hold_ = false;  // the next End keeps its line
  bool held_ = false;  // the line starts with a finished line not yet written
  char buf_[kCapacity];
};

// The one line under construction of the call in progress, shared by the
// data-line and heading printers (a heading line is complete before its data
// line starts); a standby line outside a call (base/context_slot.h).
inline OutLine& CurrentLine() { return ContextSlot<OutLine>::Get(); }
