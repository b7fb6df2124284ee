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

void SnapSourceText(char* out, unsigned size) {
  bool health = g_monInfo.sourceKind == SRC_HEALTH;
  const char* db = g_sourceOptions.dbName;
  std::snprintf(out, size, "Snapshot %s%s%s%s", health ? "health " : "",
                health ? g_sourceOptions.health : g_sourceOptions.snapshot, db[0] != '\0' ? " on " : " ALL",
                db[0] != '\0' ? db : "");
}

int GetSnapshotLocal() {
  RoutineTrace rt(kRoutine);
  if (g_sourceOptions.cfgFile[0] != '\0') {
    // A mapped file's snapshot is walked where it lies in the file.
    const unsigned char* mapped = nullptr;
    int rc = InputSnap(g_sourceOptions.cfgFile, g_snap.buffer.get(), g_snap.bufferSize, &mapped);
    if (rc == 0) {
      g_snap.snapshotLength = g_snap.file.lastLength;
      g_snap.mappedSnapshot = mapped;
    }
    return rt.Exit(rc);
  }

  if (g_sourceOptions.snapType == 0) {
    int mon = g_sourceOptions.monType;
    if (mon == 0) {
      ReportErrorF(kRoutine, "No request to process in %s rc(%d)", kRoutine, 0);
      return rt.Exit(kStatusNotConverted);
    }
    int rc = DBSetRequestedMonSwitches(mon);
    return rt.Exit(rc == 0 ? -1 : rc);
  }

  char source[128];
  SnapSourceText(source, sizeof source);
  if (!g_snap.firstSnapshotDone) {
    ReportErrorF(kRoutine, "%s. Requires GetFirstSnapshot() run", kRoutine);
  }
  const char* db = g_sourceOptions.dbName;
  if (g_sourceOptions.snapType == kSnapReset) {
    int rc = db[0] != '\0' ? DBResetStat(db) : DBResetStatAll();
    return rt.Exit(rc == 0 ? -1 : 4);
  }

  sqlma request;
  FillSnapRequest(request, g_sourceOptions.snapType, db);
  g_snap.mappedSnapshot = nullptr;
  g_monInfo.outSize = 0;
  sqlca ca;
  Getv6Snapshot(request, g_snap.bufferSize, g_snap.buffer.get(), ca);
  if (check_error(source, ca) != 0) return rt.Exit(ca.sqlcode == 1606 ? 3 : 4);
  g_monInfo.outSize = g_snap.bufferSize;

  int rc = g_sourceOptions.saveSnapshots ? SaveSnapshot(g_snap.buffer.get(), g_snap.bufferSize) : 0;
  if (rc != 0) return rt.Exit(rc);
  g_snap.snapshotLength = g_monInfo.outSize;
  g_monInfo.sourceProgress += g_snap.snapshotLength;
  return rt.Exit(0);
}
