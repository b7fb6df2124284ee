// State of the event monitor source (event files and the named pipe): the
// event buffer every raw record is assembled in and the file window, kept for
// the process; the file or pipe being read, kept by one run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "acquire/mon_info.h"
#include "acquire/source_options.h"
#include "base/status.h"
#include "platform/pipe/named_pipe.h"

// Size of the event buffer: every raw record, header first, is read into it;
// a longer record keeps this many bytes and the rest is skipped.
constexpr uint32_t kEvtBufferSize = 0x2000B0;  // 2,097,328 bytes

// Length of the event log header prefix: byte order, length, data version.
constexpr uint32_t kLogPrefixSize = 12;

// Length of a record header: the size word and the type (or element) word(s).
constexpr uint32_t kEvtRecHeaderSize = 8;

// Read-ahead of an event file: records are read with read() in large pieces
// into the file window and converted where they lie there. The window holds
// a whole event buffer's worth beyond the read-ahead, so any record that fits
// the event buffer lies in it in one piece.
constexpr size_t kEvtReadAhead = 256 * 1024;
constexpr size_t kEvtWindowSize = kEvtBufferSize + kEvtReadAhead;

// What the event source keeps between calls: the event buffer and the file
// window, allocated once and reused by every later event run.
struct EvtState {
  std::unique_ptr<uint8_t[]> buffer;  // the event buffer
  std::unique_ptr<uint8_t[]> window;  // the file window (null: plain reads, no window)
};

struct StreamCursor;

// What one event run reads: the reader state of the event source for one
// call, owned by its EventSource, with what the run handed the source.
struct EvtReader {
  EvtReader(MonInfo* runInfo, EvtState& keptState, const SourceOptions& runOptions,
            StreamCursor& runStream)
      : info(runInfo), kept(keptState), options(runOptions), stream(runStream) {}
  MonInfo* info;                      // the run's kind, data version, progress and deferred status
  EvtState& kept;                     // the event buffer and file window kept between calls
  const SourceOptions& options;       // the run's source options
  StreamCursor& stream;               // the run's stream walker
  const char* sourceName = "";        // event file directory or pipe name (the run's Path)
  FILE* file = nullptr;               // the event file being read; nullptr when none
  char fileName[kEvtFileNameSize] = {};  // its name (the pipe's name for the pipe)
  uint16_t swapBytes = 0;             // 1 when the event log was written in the other byte order
  size_t winPos = 0;                  // next unread byte of the window
  size_t winEnd = 0;                  // end of the bytes read into the window
  uint32_t fileNumber = 0;            // sequence number of the event file being read
  uint64_t offset = 0;                // bytes read from the current file or the pipe
  int64_t fileSize = -1;              // size of the current file (-1: not known)
  uint32_t recordsRead = 0;           // records framed in this run, the log header first
  bool invalidLog = false;            // the log had no valid byte-order word: a bare stream
  bool endOfData = false;             // the last failed LogRead met the end of the data
  long partialBytes = 0;              // bytes a failed pipe read delivered before the end
  bool recordLossNoted = false;       // the record being read was counted as lost
  NamedPipe pipe;                     // the named pipe (pipe source)
};

// True for the pipe source kind.
inline bool IsPipeSource(const EvtReader* run) { return run->info->sourceKind == SRC_EVENT_PIPE; }

// What an event run lost: a record, or a whole numbered file.
enum class EvtLoss : uint8_t { kRecord, kFile };

// Marks the run's event data as damaged: a record lost to a read error, a cut
// or a bad length, or a numbered file that could not be read. Called right
// after the loss is reported (that report is the cause the run's closing
// summary names when it is the first). A record is counted once however many
// reports it takes. Reading goes on as far as the framing allows; the run then
// ends with the source failure.
inline void NoteEvtDamage(EvtReader* run, EvtLoss loss = EvtLoss::kRecord) {
  if (loss == EvtLoss::kRecord) {
    if (run->recordLossNoted) return;
    run->recordLossNoted = true;
  }
  NoteDeferredFailure(&run->info->deferred,
                      loss == EvtLoss::kRecord ? LossKind::kEventRecord : LossKind::kEventFile,
                      ReadStatus::kSourceError);
}
