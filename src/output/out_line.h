// One output line assembled in memory and handed on whole: to the output
// file's batch (line_batch.h), or to another stream (standard output) in a
// single write followed by a flush, so a reader following the file sees whole lines.
// A line longer than the buffer (it cannot happen for records, whose texts fit
// in 32 KiB) is passed on in pieces. Write and flush failures go to
// NoteOutputFailure (reported once per run); after a failure nothing more is written.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/context_slot.h"

class OutLine {
 public:
  // Room for the longest record line: 32 KiB of text, every byte doubled, plus columns.
  static constexpr size_t kCapacity = 128 * 1024;

  // Starts a line for `out` (nullptr: the line is built and dropped). A line
  // held back by the previous End stays in front of it.
  void Begin(FILE* out) {
    if (held_ && out != out_) Spill();
    if (!held_) len_ = 0;
    held_ = false;
    out_ = out;
  }

  // Makes the next End keep its finished line in memory, to go out in one write
  // with the line after it (a heading with its first data line): a reader
  // following the file still sees only whole lines, with one write instead of two.
  void HoldNextLine() { hold_ = true; }

  // Appends one byte.
  void Put(char c) {
    if (len_ == kCapacity) Spill();
    buf_[len_++] = c;
  }

  // Appends two bytes (a separator).
  void Put2(char a, char b) {
    if (kCapacity - len_ < 2) Spill();
    buf_[len_] = a;
    buf_[len_ + 1] = b;
    len_ += 2;
  }

  // Appends `n` bytes.
  void Put(const char* s, size_t n) {
    if (n > kCapacity - len_) {
      PutLong(s, n);
      return;
    }
    std::memcpy(buf_ + len_, s, n);
    len_ += n;
  }

  // A place for up to `n` bytes (n <= 64) at the end of the line; Commit the
  // number actually written.
  char* Reserve(size_t n) {
    if (n > kCapacity - len_) Spill();
    return buf_ + len_;
  }
  // Keeps `n` bytes written at Reserve's place.
  void Commit(size_t n) { len_ += n; }

  // The bytes assembled so far (after a spill: only those since the spill).
  const char* Data() const { return buf_; }
  size_t Size() const { return len_; }

  // Ends the line with a newline, writes it (with any line held before it) and
  // flushes the stream; false when nothing could be written (no stream, or the
  // output failed). After HoldNextLine the line is only ended and kept.
  bool End();

 private:
  void Spill();
  void PutLong(const char* s, size_t n);

  FILE* out_ = nullptr;
  size_t len_ = 0;
  bool hold_ = false;  // the next End keeps its line
  bool held_ = false;  // the buffer starts with a finished line not yet written
  char buf_[kCapacity];
};

// The one line under construction of the call in progress, shared by the
// data-line and heading printers (a heading line is complete before its data
// line starts); a standby line outside a call (base/context_slot.h).
inline OutLine& CurrentLine() { return ContextSlot<OutLine>::Get(); }
