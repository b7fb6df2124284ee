// The snapshot request: reset, monitor switches, or a snapshot that is saved.
#include "acquire/snapshot/snap_local.h"

#include <cstdio>

#include "acquire/mon_info.h"
#include "acquire/server/snap_check.h"
#include "acquire/server/snap_db2.h"
#include "acquire/server/snap_file.h"
#include "acquire/server/snap_request.h"
#include "acquire/snapshot/snap_reset.h"
#include "acquire/server/snap_state.h"
#include "acquire/snapshot/snap_switches.h"
#include "base/diag.h"
#include "base/status.h"
#include "acquire/source_options.h"

namespace {
constexpr const char* kRoutine = "getSnapshot.local";
}  // namespace

// With no database and no health request, a snapshot option of "applications" gives "Snapshot
// applications ALL". With a database X it gives "Snapshot applications on X".
void SnapSourceText(const SnapContext& cx, char* out, unsigned size) {
  bool health = cx.info.sourceKind == SRC_HEALTH;
  const char* db = cx.options.dbName;
  std::snprintf(out, size, "Snapshot %s%s%s%s", health ? "health " : "",
                health ? cx.options.health : cx.options.snapshot, db[0] != '\0' ? " on " : " ALL",
                db[0] != '\0' ? db : "");
}

int GetSnapshotLocal(const SnapContext& cx) {
  RoutineTrace rt(kRoutine);
  // With a Configuration File the next snapshot comes from that file and DB2 is not called. The
  // length is taken only when the read succeeded.
  if (cx.options.cfgFile[0] != '\0') {
    int rc = InputSnap(cx, cx.options.cfgFile, cx.snap.buffer.get(), cx.snap.bufferSize);
    if (rc == 0) cx.snap.snapshotLength = cx.snap.file.lastLength;
    return rt.Exit(rc);
  }

  // Snapshot type 0 means a monitor switch request. If the monitor type is 0 as well, there is
  // nothing to do.
  if (cx.options.snapType == 0) {
    int mon = cx.options.monType;
    if (mon == 0) {
      ReportErrorF(kRoutine, "No request to process in %s rc(%d)", kRoutine, 0);
      return rt.Exit(kStatusNotConverted);
    }
    int rc = DBSetRequestedMonSwitches(mon);
    // Success becomes -1, a command that produces no records.
    return rt.Exit(rc == 0 ? -1 : rc);
  }

  char source[128];
  SnapSourceText(cx, source, sizeof source);
  if (!cx.snap.firstSnapshotDone) {
    ReportErrorF(kRoutine, "%s. Requires GetFirstSnapshot(cx) run", kRoutine);
  }
  const char* db = cx.options.dbName;
  if (cx.options.snapType == kSnapReset) {
    int rc = db[0] != '\0' ? DBResetStat(db) : DBResetStatAll();
    // A successful reset also ends with -1, and any failure becomes 4.
    return rt.Exit(rc == 0 ? -1 : 4);
  }

  sqlma_one request;
  FillSnapRequest(request, cx.options.snapType, db);
  // Cleared first, so a failed call leaves an output size of 0.
  cx.info.outSize = 0;
  sqlca ca;
  Getv6Snapshot(cx, request, cx.snap.bufferSize, cx.snap.buffer.get(), ca);
  // SQL code 1606 becomes 3, which tells the caller to grow the buffer and call again. Every other
  // error becomes 4.
  if (check_error(source, ca) != 0) return rt.Exit(ca.sqlcode == 1606 ? 3 : 4);
  cx.info.outSize = cx.snap.bufferSize;

  // The snapshot is written out only when saving is switched on. A failed save ends the request
  // with its status.
  int rc = cx.options.saveSnapshots ? SaveSnapshot(cx, cx.snap.buffer.get(), cx.snap.bufferSize) : 0;
  if (rc != 0) return rt.Exit(rc);
  cx.snap.snapshotLength = cx.info.outSize;
  // Progress grows by the bytes of each snapshot taken.
  cx.info.sourceProgress += cx.snap.snapshotLength;
  return rt.Exit(0);
}
