// Opening the snapshot source and handing out its records.
#include "acquire/snapshot/snap_mon.h"

#include <cstring>

#include "acquire/server/snap_buffer.h"
#include "acquire/server/snap_db2.h"
#include "acquire/server/snap_file.h"
#include "acquire/snapshot/snap_local.h"
#include "acquire/server/snap_state.h"
#include "acquire/snapshot/snap_switches.h"
#include "acquire/server/snap_version.h"
#include "io/time_text.h"
#include "base/diag.h"
#include "base/status.h"
#include "acquire/source_options.h"
#include "stream/record.h"
#include "stream/record_strings.h"
#include "stream/stream_walker.h"

namespace {

// True when the run reads a snapshot file (the Configuration File option).
bool FileInput() { return CurrentSourceOptions().cfgFile[0] != '\0'; }

// Doubles the snapshot buffer after an answer that did not fit it, while its
// size (the Memory Size) may still grow: 0, or kStatusNoMemory.
int GrowSnapBuffer() {
  if (!SnapBufferMayGrow(static_cast<uint32_t>(CurrentSourceOptions().memorySize))) return kStatusNoMemory;
  return allocSnapshot(0) != 0 ? kStatusNoMemory : 0;
}

// The header words of the record (all zero when its room cannot hold them).
dxm_header HeaderOf(RecordView record) {
  dxm_header h{};
  if (record.Holds(sizeof h)) std::memcpy(&h, record.data, sizeof h);
  return h;
}

// Copies a record text into a fixed field of the instance summary (at most
// the field's size, NUL-padded as DB2 fills it).
void CopyIdent(char (&field)[SQLM_IDENT_SZ], const char* text) {
  size_t n = std::strlen(text);
  if (n > sizeof field) n = sizeof field;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, n);
}

// Takes the instance summary and the data version from the collected record
// of a snapshot (or of a health snapshot; both share these fields).
template <typename Collected, typename Field>
void TakeCollected(MonInfo* info, RecordView record) {
  Collected c;
  if (!record.Holds(sizeof c)) return;  // not initialised as this type: nothing to take
  std::memcpy(&c, record.data, sizeof c);
  auto set = [&c](Field f) { return c.status[static_cast<int>(f)] == kMarkSet; };
  if (set(Field::server_version)) {
    info->dataVersion = c.server_version;
    if (info->dataVersion > HighestKnownMonVersion()) {
      ReportWarning("Later version of Snapshot or Event Monitor data", "SnapHdrRead");
      ReportWarning("Some data from Snapshot or Event Monitor may be incorrectly processed",
                    "SnapHdrRead");
    }
  }
  sqlm_collected& sum = info->instanceInfo;
  sum.size = c.size;
  sum.server_db2_type = c.server_db2_type;
  sum.time_stamp.seconds = c.time_stamp.seconds;
  sum.time_stamp.microsec = static_cast<uint32_t>(c.time_stamp.microsec);
  CopyIdent(sum.server_prdid, RecordText(record, c.server_prdid));
  CopyIdent(sum.server_nname, RecordText(record, c.server_nname));
  CopyIdent(sum.server_instance_name, RecordText(record, c.server_instance_name));
  sum.node_number = c.node_number;
  sum.time_zone_disp = c.time_zone_disp;
  sum.server_version = c.server_version;
  char date[kTimeTextSize];
  FmtInterval(date, c.time_stamp.seconds);
  TraceF(1, "SnapHdrRead", "\"Date:%s\"", date);
}

// Converts the next group of the snapshot buffer, skipping groups the
// converters refuse: ReadStream's result (0, 2) or below 0.
int ReadGroups(MonInfo* info, RecordSpan record) {
  int rc = ReadStream(record, SnapshotBytes(), SessionSnap().snapshotLength);
  while (rc == 1) {
    uint32_t type = HeaderOf(record).type;
    ReportWarningF("SnapRecReadV6", "ERROR ignored: type %lu not processed",
                   static_cast<unsigned long>(type));
    CountRecordType(info, type);
    // Only a collected stream moves on to another group; a buffer that is a
    // single refused group would be handed out again and again.
    if (!CurrentStream().collected) return kStatusFileBufferSmall;
    rc = ReadStream(record, SnapshotBytes(), SessionSnap().snapshotLength);
  }
  return rc;
}

// True when the snapshot just read starts with a group, as every monitor
// stream does; otherwise it is reported and must not be walked (a refused
// header would leave the previous record in the buffer to be handed out again).
bool FreshSnapshotIsGroup() {
  uint16_t type = 0;
  if (SessionSnap().snapshotLength >= 8) std::memcpy(&type, SnapshotBytes() + 4, sizeof type);
  if (type == kTypeGroup) return true;
  ReportWarningF("SnapHdrRead", "Snapshot %u is no monitor data stream (element type %u); skipped",
                 SessionSnap().file.snapshotsRead, static_cast<unsigned>(type));
  return false;
}

}  // namespace

int initLocalSnapshot(unsigned char* buffer) {
  RoutineTrace rt("initLocalSnapshot");
  if (CurrentSourceOptions().nodeName[0] != '\0' || CurrentSourceOptions().userName[0] != '\0') {
    int rc = DBAttach(CurrentSourceOptions().nodeName, CurrentSourceOptions().userName, CurrentSourceOptions().password);
    if (rc != 0) return rt.Exit(rc);
  }
  if (CurrentSourceOptions().dbName[0] != '\0') {
    int rc = DBGetDBCfg(CurrentSourceOptions().dbName);
    if (rc != 0) return rt.Exit(rc);
  }
  int rc = GetFirstSnapshot(buffer, SessionSnap().bufferSize);
  // A Memory Size too small for the instance snapshot grows like any other.
  while (rc == kStatusDb2BufferSmall) {
    if (GrowSnapBuffer() != 0) return rt.Exit(kStatusNoMemory);
    rc = GetFirstSnapshot(SessionSnap().buffer.get(), SessionSnap().bufferSize);
  }
  if (rc == 0) setDbVersion();
  // A snapshot asked for together with monitor switches: the switches are
  // turned on first, so the snapshot already counts what they collect.
  if (rc == 0 && CurrentSourceOptions().snapType != 0 && CurrentSourceOptions().monType != 0) {
    rc = DBSetRequestedMonSwitches(CurrentSourceOptions().monType);
  }
  return rt.Exit(rc);
}

int OpenSnapMon() {
  RoutineTrace rt("OpenSnapMon");
  if (allocSnapshot(CurrentSourceOptions().memorySize) > 0) return rt.Exit(kStatusNoMemory);
  if (!FileInput()) return rt.Exit(initLocalSnapshot(SessionSnap().buffer.get()));
  TraceF(5, "OpenSnapMon", "file input. Bypass initSnapshot()");
  // Each run reads its file from the start, whatever an earlier run left, and
  // knows the data version only from what the file says.
  CloseSnapInput(CurrentSourceOptions().cfgFile);
  SessionMonInfo().dataVersion = 0;
  return rt.Exit(0);
}

// Hands out the next record: the next group of the snapshot in the buffer
// or, from a snapshot file, of the file's next snapshot. `exhausted` says the
// snapshot in the buffer has no more groups.
static int NextRecord(MonInfo* info, RecordSpan record, bool exhausted) {
  for (;;) {
    // Once the stream is exhausted the record's next-type word is not looked
    // at again (it may name a group the walker could not reach).
    bool more = !exhausted && HeaderOf(record).next_type != 0;
    int rc;
    if (more) {
      rc = ReadGroups(info, record);
    } else if (!FileInput()) {
      return -1;
    } else {
      int in = GetSnapshotLocal();
      while (in == kStatusFileBufferSmall) {
        if (GrowSnapBufferFor(SessionSnap().file.need) != 0) return kStatusNoMemory;
        in = GetSnapshotLocal();
      }
      if (in == -1) return -1;
      if (in != 0) return in;
      if (!FreshSnapshotIsGroup()) {
        exhausted = true;
        continue;
      }
      ResetStream();
      ContinueStream(SessionSnap().file.pieceContinued, SessionSnap().file.pieceNextElement);
      rc = ReadGroups(info, record);
    }
    if (rc < 1) return rc;
    exhausted = true;  // 2: this snapshot has no more groups
  }
}

int SnapHdrRead(MonInfo* info, RecordSpan record) {
  RoutineTrace rt("SnapHdrRead");
  int rc = GetSnapshotLocal();
  while (rc == kStatusDb2BufferSmall || (rc == kStatusFileBufferSmall && FileInput())) {
    const int grown = rc == kStatusFileBufferSmall ? GrowSnapBufferFor(SessionSnap().file.need)
                                                   : GrowSnapBuffer();
    if (grown != 0) return rt.Exit(kStatusNoMemory);
    rc = GetSnapshotLocal();
  }
  if (rc == -1) return rt.Exit(-1);
  if (rc != 0) return rt.Exit(kStatusSourceError);

  if (!FreshSnapshotIsGroup()) {
    if (!FileInput()) return rt.Exit(kStatusSourceError);
    rc = NextRecord(info, record, true);
  } else {
    ResetStream();
    ContinueStream(SessionSnap().file.pieceContinued, SessionSnap().file.pieceNextElement);
    rc = ReadGroups(info, record);
    // A snapshot whose first group gives no record goes on to the next record
    // (or the next snapshot of a file) rather than handing out an unusable one.
    if (rc == 2) rc = NextRecord(info, record, true);
  }
  if (rc != 0) return rt.Exit(rc);
  uint32_t type = HeaderOf(record).type;
  if (type == RecordTypeOf<dxm_collected>::value) {
    TakeCollected<dxm_collected, dxm_collected_field>(info, record);
  } else if (type == RecordTypeOf<dxm_health_collected>::value) {
    TakeCollected<dxm_health_collected, dxm_health_collected_field>(info, record);
  }
  return rt.Exit(0);
}

int SnapRecReadV6(MonInfo* info, RecordSpan record) {
  RoutineTrace rt("SnapRecReadV6");
  return rt.Exit(NextRecord(info, record, false));
}
