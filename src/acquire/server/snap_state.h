// What the snapshot source keeps between calls: the snapshot buffer, the
// versions learnt from the server and the snapshot file being read; and what
// a run hands the snapshot side with it (SnapContext).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// The snapshot file being read back as input (the Configuration File option).
struct SnapFileState {
  std::FILE* in = nullptr;        // the open input stream (standard input for "-")
  bool opened = false;            // the input file is open for this run
  bool headerPending = true;      // the next read starts with a snapshot's size word
  uint32_t sizeWord = 0;          // size word of the pending snapshot
  uint64_t total = 0;             // its whole length: size word + 8
  uint64_t offset = 0;            // file offset where the pending snapshot starts
  // The pending snapshot read ahead from an input that is not a regular file
  // (a pipe, standard input), whose size word cannot be checked against a file
  // size: the snapshot buffer grows only once the data has actually arrived.
  std::vector<unsigned char> staged;
  // The input is a regular file: its snapshots are read at their offsets
  // (pread), not through `in`'s stream.
  bool regular = false;
  // A snapshot larger than both the buffer and the read window is handed out
  // in pieces (the collected group's own elements first, then runs of whole
  // groups), so memory does not grow with the file.
  bool pieced = false;            // the pending snapshot is handed out in pieces
  bool firstPieceGiven = false;   // its first piece (the collected group's own elements) is out
  uint64_t end = 0;               // file offset where the pending snapshot ends
  uint64_t pieceAt = 0;           // file offset of the next group to hand out
  unsigned char pieceHead[4] = {};  // type and element of the snapshot's header
  bool pieceContinued = false;    // the piece read last continues the stream
  uint16_t pieceNextElement = 0;  // element of the group after it (0: the last piece)
  uint64_t need = 0;              // bytes the buffer must hold for the pending read
  uint32_t lastLength = 0;        // length of the snapshot (or piece) read last
  int failed = 0;                 // status of a failure that ended reading the file (0: none)
  uint32_t snapshotsRead = 0;     // snapshots read from files by this process
  uint32_t snapshotsWritten = 0;  // snapshots saved by this process
};

// Everything the snapshot source keeps between calls.
struct SnapState {
  std::unique_ptr<unsigned char[]> buffer;  // the snapshot buffer; empty until allocSnapshot
  uint32_t bufferSize = 0;                  // its size in bytes
  uint32_t snapshotLength = 0;              // bytes of the snapshot held in the buffer
  bool firstSnapshotDone = false;           // GetFirstSnapshot has run
  uint32_t monVersion = 0;                  // monitor stream version asked of DB2 (5 to 8)
  uint32_t db2Version = 0;                  // DB2 API version that goes with it
  char serverProductId[9] = {};             // the server's product id from the first snapshot
  uint16_t dbRelease[2] = {};               // database configuration tokens 102 and 15, as last read
  SnapFileState file;
};

struct SourceOptions;
struct MonInfo;
struct StreamCursor;

// What the snapshot side (the snapshot source, and the configuration source
// reading a snapshot file) works on in one run: the run's source options (the
// snapshot buffer's growth updates its Memory Size), the monitor context, the
// state kept between calls and the run's stream walker.
struct SnapContext {
  SourceOptions& options;
  MonInfo& info;
  SnapState& snap;
  StreamCursor& stream;
};

// Releases the buffer, closes an input file and forgets the server's versions
// (a fresh process, as far as snapshots go).
void ResetSnapState(const SnapContext& cx);
