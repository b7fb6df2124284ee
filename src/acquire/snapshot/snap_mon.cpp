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
bool FileInput(const SnapContext& cx) { return cx.options.cfgFile[0] != '\0'; }

// Doubles the snapshot buffer after an answer that did not fit it, while its
// size (the Memory Size) may still grow: 0, or kStatusNoMemory.
int GrowSnapBuffer(const SnapContext& cx) {
  if (!SnapBufferMayGrow(static_cast<uint32_t>(cx.options.memorySize))) return kStatusNoMemory;
  return allocSnapshot(cx, 0) != 0 ? kStatusNoMemory : 0;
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
int ReadGroups(const SnapContext& cx, RecordSpan record) {
  int rc = ReadStream(record, cx.snap.buffer.get(), cx.snap.snapshotLength);
  while (rc == 1) {
    uint32_t type = HeaderOf(record).type;
    ReportWarningF("SnapRecReadV6", "ERROR ignored: type %lu not processed",
                   static_cast<unsigned long>(type));
    CountRecordType(&cx.info, type);
    // Only a collected stream moves on to another group; a buffer that is a
    // single refused group would be handed out again and again.
    if (!cx.stream.collected) return kStatusFileBufferSmall;
    rc = ReadStream(record, cx.snap.buffer.get(), cx.snap.snapshotLength);
  }
  return rc;
}

// True when the snapshot just read starts with a group, as every monitor
// stream does; otherwise it is reported and must not be walked (a refused
// header would leave the previous record in the buffer to be handed out again).
bool FreshSnapshotIsGroup(const SnapContext& cx) {
  uint16_t type = 0;
  if (cx.snap.snapshotLength >= 8) std::memcpy(&type, cx.snap.buffer.get() + 4, sizeof type);
  if (type == kTypeGroup) return true;
  ReportWarningF("SnapHdrRead", "Snapshot %u is no monitor data stream (element type %u); skipped",
                 cx.snap.file.snapshotsRead, static_cast<unsigned>(type));
  return false;
}

}  // namespace

int initLocalSnapshot(const SnapContext& cx, unsigned char* buffer) {
  RoutineTrace rt("initLocalSnapshot");
  if (cx.options.nodeName[0] != '\0' || cx.options.userName[0] != '\0') {
    int rc = DBAttach(cx.options.nodeName, cx.options.userName, cx.options.password);
    if (rc != 0) return rt.Exit(rc);
  }
  if (cx.options.dbName[0] != '\0') {
    int rc = DBGetDBCfg(cx, cx.options.dbName);
    if (rc != 0) return rt.Exit(rc);
  }
  int rc = GetFirstSnapshot(cx, buffer, cx.snap.bufferSize);
  // A Memory Size too small for the instance snapshot grows like any other.
  while (rc == kStatusDb2BufferSmall) {
    if (GrowSnapBuffer(cx) != 0) return rt.Exit(kStatusNoMemory);
    rc = GetFirstSnapshot(cx, cx.snap.buffer.get(), cx.snap.bufferSize);
  }
  if (rc == 0) setDbVersion(cx);
  // A snapshot asked for together with monitor switches: the switches are
  // turned on first, so the snapshot already counts what they collect.
  if (rc == 0 && cx.options.snapType != 0 && cx.options.monType != 0) {
    rc = DBSetRequestedMonSwitches(cx.options.monType);
  }
  return rt.Exit(rc);
}

int OpenSnapMon(const SnapContext& cx) {
  RoutineTrace rt("OpenSnapMon");
  if (allocSnapshot(cx, cx.options.memorySize) > 0) return rt.Exit(kStatusNoMemory);
  if (!FileInput(cx)) return rt.Exit(initLocalSnapshot(cx, cx.snap.buffer.get()));
  TraceF(5, "OpenSnapMon", "file input. Bypass initSnapshot()");
  // Each run reads its file from the start, whatever an earlier run left, and
  // knows the data version only from what the file says.
  CloseSnapInput(cx, cx.options.cfgFile);
  cx.info.dataVersion = 0;
  return rt.Exit(0);
}

// Hands out the next record: the next group of the snapshot in the buffer
// or, from a snapshot file, of the file's next snapshot. `exhausted` says the
// snapshot in the buffer has no more groups.
static int NextRecord(const SnapContext& cx, RecordSpan record, bool exhausted) {
  for (;;) {
    // Once the stream is exhausted the record's next-type word is not looked
    // at again (it may name a group the walker could not reach).
    bool more = !exhausted && HeaderOf(record).next_type != 0;
    int rc;
    if (more) {
      rc = ReadGroups(cx, record);
    } else if (!FileInput(cx)) {
      return -1;
    } else {
      int in = GetSnapshotLocal(cx);
      while (in == kStatusFileBufferSmall) {
        if (GrowSnapBufferFor(cx, cx.snap.file.need) != 0) return kStatusNoMemory;
        in = GetSnapshotLocal(cx);
      }
      if (in == -1) return -1;
      if (in != 0) return in;
      if (!FreshSnapshotIsGroup(cx)) {
        exhausted = true;
        continue;
      }
      ResetStream();
      ContinueStream(cx.snap.file.pieceContinued, cx.snap.file.pieceNextElement);
      rc = ReadGroups(cx, record);
    }
    if (rc < 1) return rc;
    exhausted = true;  // 2: this snapshot has no more groups
  }
}

int SnapHdrRead(const SnapContext& cx, RecordSpan record) {
  RoutineTrace rt("SnapHdrRead");
  int rc = GetSnapshotLocal(cx);
  while (rc == kStatusDb2BufferSmall || (rc == kStatusFileBufferSmall && FileInput(cx))) {
    const int grown = rc == kStatusFileBufferSmall ? GrowSnapBufferFor(cx, cx.snap.file.need)
                                                   : GrowSnapBuffer(cx);
    if (grown != 0) return rt.Exit(kStatusNoMemory);
    rc = GetSnapshotLocal(cx);
  }
  if (rc == -1) return rt.Exit(-1);
  if (rc != 0) return rt.Exit(kStatusSourceError);

  if (!FreshSnapshotIsGroup(cx)) {
    if (!FileInput(cx)) return rt.Exit(kStatusSourceError);
    rc = NextRecord(cx, record, true);
  } else {
    ResetStream();
    ContinueStream(cx.snap.file.pieceContinued, cx.snap.file.pieceNextElement);
    rc = ReadGroups(cx, record);
    // A snapshot whose first group gives no record goes on to the next record
    // (or the next snapshot of a file) rather than handing out an unusable one.
    if (rc == 2) rc = NextRecord(cx, record, true);
  }
  if (rc != 0) return rt.Exit(rc);
  uint32_t type = HeaderOf(record).type;
  if (type == RecordTypeOf<dxm_collected>::value) {
    TakeCollected<dxm_collected, dxm_collected_field>(&cx.info, record);
  } else if (type == RecordTypeOf<dxm_health_collected>::value) {
    TakeCollected<dxm_health_collected, dxm_health_collected_field>(&cx.info, record);
  }
  return rt.Exit(0);
}

int SnapRecReadV6(const SnapContext& cx, RecordSpan record) {
  RoutineTrace rt("SnapRecReadV6");
  return rt.Exit(NextRecord(cx, record, false));
}
