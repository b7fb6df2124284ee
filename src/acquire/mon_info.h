// The monitor context: one process-wide record that the main run hands by
// pointer to the source readers, the line printer, the record statistics and
// the row builder. It says which source this run reads, what version of
// monitor data that source delivers, how many records have been produced,
// and it owns the output record buffer every source writes the current
// record into.
//
// Lifetime: the monitor context lives in the session, for the process, and
// reaches the sources through their SourceContext. InitMonInfo runs once, on the
// first call that gets past the request check; later calls continue its
// counters. The record buffer and the kept header copies are made once and
// reused by later runs (see source_dispatch.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/diag.h"
#include "base/status.h"
#include "stream/record_sink.h"
#include "platform/db2/db2api.h"


// Source kinds: which reader serves the run. Chosen by the request check of
// the main run and stored in MonInfo::sourceKind.
enum SourceKind : int32_t {
  SRC_EVENT_PIPE = 0,   // event monitor writing into a named pipe
  SRC_EVENT_FILES = 1,  // numbered event monitor files in a directory
  SRC_SNAPSHOT = 2,     // DB2 snapshot, counter reset, monitor switches, snapshot file
  SRC_HEALTH = 3,       // DB2 health snapshot
  SRC_ALERT_CFG = 4,    // health alert configuration
  SRC_CONFIG = 5,       // configuration and database directory
  SRC_PERF = 6,         // performance counters
};

// Number of source kinds (valid kinds are 0 to kSourceKindCount - 1).
constexpr int kSourceKindCount = 7;

// Number of per-type slots and per-type selection marks.
constexpr int kTypeSlots = 100;

// Room for the event file name: a 255-character path, a separator, the
// 12-character file name "nnnnnnnn.evt" and the terminating NUL.
constexpr int kEvtFileNameSize = 272;

// Output record buffer size for the event and configuration kinds (0, 1, 5, 6).
constexpr uint32_t kEventOutSize = 0x2000B0;  // 2,097,328 bytes

// The summary of the monitored instance, as the first snapshot fills it:
// DB2's collected-data structure.
using MonInstanceInfo = sqlm_collected;

// A private copy of one record (dxMemcpy): the record's bytes, as long as its
// size word says, in storage aligned for any record structure.
struct RecordCopy {
  std::unique_ptr<unsigned char[]> bytes;  // null when there is no copy
  uint32_t size = 0;                       // length of the copy in bytes
  // The copied record, or nullptr.
  void* get() const { return bytes.get(); }
  explicit operator bool() const { return bytes != nullptr; }
};

// Releases the output record buffer: forgets its registration with the
// record model, then frees it.
struct RecordBufferRelease {
  void operator()(unsigned char* buffer) const;
};

// What a failure that did not stop the source lost.
enum class LossKind : uint8_t {
  kEventRecord,   // a record of the event data (cut, unreadable, damaged)
  kEventFile,     // a numbered event file that is there but cannot be read
  kSnapshotSave,  // a snapshot that could not be saved to the snapshot file
};
constexpr int kLossKinds = 3;

// Failures that did not stop the source: the run delivers every record it can,
// then ends with a failure. Each loss has been reported as an error when it is
// noted; the first report is kept for the run's closing summary.
struct DeferredFailure {
  ReadStatus status = ReadStatus::kOk;  // kOk: nothing was lost
  int32_t counts[kLossKinds] = {};      // losses of each kind
  char firstCause[kMsgBufSize] = {};    // the error reported for the first loss
  bool Any() const { return status != ReadStatus::kOk; }
};

// Notes one loss of `kind` with `status`; call it right after reporting the
// cause (the last error reported becomes the first cause when it is the
// first loss).
void NoteDeferredFailure(DeferredFailure* failure, LossKind kind, ReadStatus status);

// The monitor context: what the run, the sources and the consumers of records
// share. The event source's file, pipe, file name and byte order are kept by
// the event source itself (EvtReader).
struct MonInfo {
  // The open output file (set by openOutFile, written by the line printer).
  FILE* outFile = nullptr;
  // Event file directory or pipe name: the run options' Path (request check).
  const char* sourceName = nullptr;
  // Version of the monitor data being read: 5 and above means the
  // self-describing stream, below 5 the fixed version 5 event records.
  // Set by the snapshot reader (server version, stream version) and the
  // event reader (log header version).
  uint32_t dataVersion = 0;
  // Records produced so far (every record a reader completed); see CountRecord.
  // It runs on across the runs of a process.
  int32_t recordCount = 0;
  // recordCount when the current run opened its source: positions within the
  // run (the event header order) count from here.
  int32_t runStartCount = 0;
  // Per type slot: the record type that first used the slot (see TypeSlot).
  int32_t typeSeen[kTypeSlots] = {};
  // Per type slot: number of records counted in the slot.
  int32_t typeCount[kTypeSlots] = {};
  // Output record buffer size wanted for this run, in bytes. The snapshot
  // reader also sets it to its snapshot length after each snapshot. The
  // buffer actually held is recordBufferSize, never smaller than a record
  // can grow.
  uint32_t outSize = 0;
  // Per record type 0..99: 1 when records of that type are processed.
  // InitMonInfo sets every mark to 1; the main run then copies the run
  // options' type marks over them.
  int32_t selectType[kTypeSlots] = {};
  // Summary of the monitored instance (snapshot reader).
  MonInstanceInfo instanceInfo = {};
  // The source kind of this run (SourceKind); set by the request check.
  int32_t sourceKind = SRC_EVENT_FILES;

  // --- Record buffer and dispatch state (owned by source_dispatch.cpp) ---

  // The output record buffer: allocated by the first SourceDispatch::Open of the process,
  // zeroed, aligned for any record, grown (never shrunk) when a later run
  // needs more. Every reader writes the current record at its start, within
  // the buffer's size, which the dispatch hands to the reader with it.
  std::unique_ptr<unsigned char[], RecordBufferRelease> recordBuffer;
  // Its size in bytes (0 until allocated).
  uint32_t recordBufferSize = 0;

  // First Database Header (108), Start Monitor (109) and Connection Header
  // (110) records the dispatch handed out; kept for the life of the process.
  RecordCopy keptDbHeader;
  RecordCopy keptStartMonitor;
  RecordCopy keptConnHeader;
  // Copy of the event log header record (the first record of kinds 0 and 1),
  // replaced by every event run.
  RecordCopy keptLogHeader;

  // Progress word of the source: a reader adds to it whenever it consumes
  // input (a record, bytes of a file, a group of a stream). The dispatch uses it
  // to tell a reader that fails while moving on (the failed record is
  // skipped) from one that fails in place (the run ends).
  uint64_t sourceProgress = 0;
  // Failures that did not stop the source (a snapshot that could not be
  // saved, damaged event data): the run delivers every record, then ends with
  // a failure. Reset by SourceDispatch::Open.
  DeferredFailure deferred;
};

// Resets the context for the first run of the process: record counter 0,
// every selection mark 1, per-type counters cleared (ResetEvtRecStat), and
// outSize by source kind: kEventOutSize for kinds 0, 1, 5 and 6, the run
// options' Memory Size (`memorySize`, bytes) for kinds 2, 3 and 4,
// unchanged for any other kind. Set sourceKind before calling it.
void InitMonInfo(MonInfo* info, int32_t memorySize);

// Zeroes the per-type record counters (typeCount).
void ResetEvtRecStat(MonInfo* info);

// Slot of a record type in typeSeen/typeCount: 0..99 as is, 100..199 minus
// 100; -1 for other types (not counted).
int TypeSlot(uint32_t type);

// Counts one record type in its slot (typeSeen set on the slot's first use).
// Does not touch recordCount; a reader that drops a record it could not
// convert counts it with this.
void CountRecordType(MonInfo* info, uint32_t type);

// Bookkeeping of one completed record: record statistics when `options` ask
// for them, recordCount + 1, the record's type counted in its slot. The
// dispatcher calls it for every record a reader produces; readers never call it.
struct SourceOptions;
void CountRecord(MonInfo* info, const void* record, const SourceOptions* options = nullptr);

// Where `record` stands in the run for the line printer: the record counter
// and the count of its type (0 for types without a counter).
PrintPosition PrintPositionOf(const MonInfo* info, const void* record);
