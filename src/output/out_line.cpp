/*
 * Builds each output line where it will go and hands it on whole. Begin builds the line in the
 * batch's free room when `out` is the output file, batching is on and no failure is noted, and
 * otherwise in `buf_`. A line that outgrows the batch's room is copied to `buf_` by LeaveBatch,
 * and one that outgrows `buf_` is written in pieces by Spill. End either commits the line in
 * place, adds it to the batch, or writes and flushes it. A held line stays in front of the next
 * line begun for the same stream.
 */
#include "output/out_line.h"

#include <cerrno>

#include "output/out_file.h"


// The output file's batch when `out` is the output file and batching is on.
static LineBatch* BatchOf(const FILE* out) {
  return out == CurrentOutput().stream && CurrentOutput().batch.Active() ? &CurrentOutput().batch : nullptr;
}

void OutLine::Begin(FILE* out) {
  // A held line meant for another stream is written to its own stream first, so it never joins a
  // line for `out`.
  if (held_ && out != out_) {
    LeaveBatch();
    Spill();
  }
  if (!held_) {
    len_ = 0;
    // With no stream, or after a failure, the line is built in `buf_` and only dropped.
    batch_ = out != nullptr && !OutputFailed() ? BatchOf(out) : nullptr;
    base_ = batch_ != nullptr ? batch_->Tail() : buf_;
    cap_ = batch_ != nullptr ? batch_->Room() : kCapacity;
  }
  held_ = false;
  out_ = out;
}

// Moves a line built in the batch's room to the line's own buffer.
void OutLine::LeaveBatch() {
  if (batch_ == nullptr) return;
  // Nothing in the batch is committed yet, so copying `len_` bytes keeps the line whole.
  std::memcpy(buf_, base_, len_);
  base_ = buf_;
  cap_ = kCapacity;
  batch_ = nullptr;
}

void OutLine::MakeRoom(size_t n) {
  LeaveBatch();
  if (n > kCapacity - len_) Spill();
}

void OutLine::Spill() {
  if (out_ != nullptr && !OutputFailed() && len_ != 0) {
    // Pieces pass `lineEnd` false, so `whole` stays at the last complete line and a later cut-back
    // drops the partial one.
    if (LineBatch* batch = BatchOf(out_)) {
      if (!batch->AddPiece(buf_, len_)) NoteOutputFailure(nullptr, batch->Error());
      len_ = 0;
      return;
    }
    errno = 0;
    if (std::fwrite(buf_, len_, 1, out_) != 1) {
      NoteOutputFailure(out_, errno);
    } else {
      NoteWritten(out_, len_, false);
    }
  }
  len_ = 0;
}

void OutLine::PutLong(const char* s, size_t n) {
  while (n > 0) {
    if (len_ == kCapacity) Spill();
    size_t chunk = kCapacity - len_ < n ? kCapacity - len_ : n;
    std::memcpy(buf_ + len_, s, chunk);
    len_ += chunk;
    s += chunk;
    n -= chunk;
  }
}

bool OutLine::End() {
  Put('\n');
  if (hold_) {
    hold_ = false;
    held_ = true;
    // Nothing is written yet; the result only says whether the output can still take the pair.
    return out_ != nullptr && !OutputFailed();
  }
  bool ok = out_ != nullptr && !OutputFailed();
  if (batch_ != nullptr) {
    // Built in place: the batch takes it as it lies.
    if (ok && !batch_->CommitTail(base_, len_)) {
      NoteOutputFailure(nullptr, batch_->Error());
      ok = false;
    }
    batch_ = nullptr;
    base_ = buf_;
    cap_ = kCapacity;
    len_ = 0;
    return ok;
  }
  LineBatch* batch = ok ? BatchOf(out_) : nullptr;
  if (batch != nullptr) {
    if (!batch->Add(buf_, len_)) {
      NoteOutputFailure(nullptr, batch->Error());
      ok = false;
    }
  } else if (ok) {
    errno = 0;
    // A flush after each line lets a reader of the stream see whole lines; `whole` then advances
    // to this line's end.
    if (std::fwrite(buf_, len_, 1, out_) != 1 || std::fflush(out_) != 0) {
      NoteOutputFailure(out_, errno);
      ok = false;
    } else {
      NoteWritten(out_, len_, true);
    }
  }
  len_ = 0;
  return ok;
}
