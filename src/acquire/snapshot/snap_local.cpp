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
  bool health = SessionMonInfo().sourceKind == SRC_HEALTH;
  const char* db = CurrentSourceOptions().dbName;
  std::snprintf(out, size, "Snapshot %s%s%s%s", health ? "health " : "",
                health ? CurrentSourceOptions().health : CurrentSourceOptions().snapshot, db[0] != '\0' ? " on " : " ALL",
                db[0] != '\0' ? db : "");
}

int GetSnapshotLocal() {
  RoutineTrace rt(kRoutine);
  if (CurrentSourceOptions().cfgFile[0] != '\0') {
    int rc = InputSnap(CurrentSourceOptions().cfgFile, SessionSnap().buffer.get(), SessionSnap().bufferSize);
    if (rc == 0) SessionSnap().snapshotLength = SessionSnap().file.lastLength;
    return rt.Exit(rc);
  }

  if (CurrentSourceOptions().snapType == 0) {
    int mon = CurrentSourceOptions().monType;
    if (mon == 0) {
      ReportErrorF(kRoutine, "No request to process in %s rc(%d)", kRoutine, 0);
      return rt.Exit(kStatusNotConverted);
    }
    int rc = DBSetRequestedMonSwitches(mon);
    return rt.Exit(rc == 0 ? -1 : rc);
  }

  char source[128];
  SnapSourceText(source, sizeof source);
  if (!SessionSnap().firstSnapshotDone) {
    ReportErrorF(kRoutine, "%s. Requires GetFirstSnapshot() run", kRoutine);
  }
  const char* db = CurrentSourceOptions().dbName;
  if (CurrentSourceOptions().snapType == kSnapReset) {
    int rc = db[0] != '\0' ? DBResetStat(db) : DBResetStatAll();
    return rt.Exit(rc == 0 ? -1 : 4);
  }

  sqlma_one request;
  FillSnapRequest(request, CurrentSourceOptions().snapType, db);
  SessionMonInfo().outSize = 0;
  sqlca ca;
  Getv6Snapshot(request, SessionSnap().bufferSize, SessionSnap().buffer.get(), ca);
  if (check_error(source, ca) != 0) return rt.Exit(ca.sqlcode == 1606 ? 3 : 4);
  SessionMonInfo().outSize = SessionSnap().bufferSize;

  int rc = CurrentSourceOptions().saveSnapshots ? SaveSnapshot(SessionSnap().buffer.get(), SessionSnap().bufferSize) : 0;
  if (rc != 0) return rt.Exit(rc);
  SessionSnap().snapshotLength = SessionMonInfo().outSize;
  SessionMonInfo().sourceProgress += SessionSnap().snapshotLength;
  return rt.Exit(0);
}
