// The output file of the line printer ("dxcsv.del" in every main run) and the
// state that says whether writing to it still works.
//
// Contract with the main run:
//   openOutFile(options) returns 0 when the output is ready (the stream
//     is in CurrentOutput().stream) and kRunOutputFailed when it cannot be opened; the
//     failure is already reported, and the main run must then end with that
//     status WITHOUT opening or reading the source, so nothing is consumed and lost.
//   After every LinePrtEventRec the main run checks OutputFailed(); once true
//     (a write or flush failed, e.g. a full disk; reported once; lines go out in
//     batches of up to 64 KiB, so the failure shows within one batch) it stops reading
//     the source, calls closeOutFile and ends with kRunOutputFailed.
//   closeOutFile(options) returns kRunOutputFailed when the output failed at
//     any point of the run (the final close included), else 0. After a failure
//     a regular output file is cut back to the end of its last whole line, so
//     a full disk never leaves half a line behind.
// An empty Output File name writes to standard output, which is flushed, not closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/context_slot.h"
#include "base/status.h"
#include "output/line_batch.h"
#include "output/output_options.h"

struct OutputOptions;


// State of the output file for one call.
struct OutputState {
  uint16_t open = 0;       // 1 while the output file is open
  FILE* stream = nullptr;  // the output stream (null when none is open)
  bool failed = false;     // opening, writing or flushing failed in this run (reported)
  char name[256] = {};     // name of the output in use, for messages
  // Bytes the run's own thread handed to the stream without a failure, and
  // of those the bytes up to the end of the last line flushed whole: after a
  // failed write the file is cut back to `whole`.
  uint64_t written = 0;
  uint64_t whole = 0;
  // The output file's lines on their way to it, in whole-line batches (not
  // used for standard output, which the notes share).
  LineBatch batch;
};
// The output file state of the call in progress (a standby instance outside
// a call, see base/context_slot.h).
inline OutputState& CurrentOutput() { return ContextSlot<OutputState>::Get(); }

// Counts `n` bytes written to `stream` by the run's own thread; `lineEnd` when
// they end a line that was flushed.
inline void NoteWritten(const FILE* stream, size_t n, bool lineEnd) {
  OutputState& output = CurrentOutput();
  if (stream != output.stream) return;
  output.written += n;
  if (lineEnd) output.whole = output.written;
}

// True when DBPROBE_LINE_FLUSH is "1": every line of the output file is
// written at once, in a write call of its own.
bool LineFlushWanted();

// Writes the lines the output file's batch holds: called before the source
// waits for input and at the end of the run, so a reader following the file
// is never kept waiting for lines already made. A failure is noted as for
// any write (OutputFailed()).
void FlushPendingLines();

// Opens the options' Output File (mode "w") and keeps its stream in
// CurrentOutput().stream; 0 or kRunOutputFailed (see above).
int openOutFile(const OutputOptions& opts);

// Closes the output file opened by openOutFile; 0 or kRunOutputFailed.
int closeOutFile(const OutputOptions& opts);

// Drops what `stream` still buffers and, when it is a regular file longer
// than `whole` bytes, cuts it back to them (a failure to cut is reported).
void CutToWholeLines(FILE* stream, uint64_t whole);

// True once opening, writing or flushing the output failed in this run.
bool OutputFailed();

// Records a failed write or flush of `stream` with error number `err`: reported
// once per run, then OutputFailed() is true.
void NoteOutputFailure(FILE* stream, int err);
