// The system database directory: one raw record (type 97) per entry of a
// scan that getDBDirFirst opens and getDBDirNext closes at its end.
#include <cstring>

#include "acquire/config/cfg_check.h"
#include "acquire/config/cfg_getters.h"
#include "acquire/config/cfg_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "stream/raw_config.h"
#include "platform/db2/db2_calls.h"

namespace {

// An entry is laid out whole after the record's length and type words: its
// fixed-width fields land at the positions of the raw directory record.
constexpr size_t kEntryPos = 8;
static_assert(kEntryPos + sizeof(sqledinfo) == 1596, "a directory entry fills the raw record");

// Reads the scan's next entry into the raw record: 0, or 4 after a reported
// failure (a failed call, or no entry where DB2 said it gave one).
int ReadEntry(CfgDirScan& scan, unsigned char* raw, const char* source) {
  sqledinfo* entry = nullptr;
  sqlca ca{};
  sqledgne_api(scan.handle, &entry, &ca);
  if (CfgCheckError(source, ca) != 0) return kStatusSourceError;
  if (entry == nullptr) {
    ReportErrorF("getDBDirNext", "%s: DB2 returned no directory entry", source);
    return kStatusSourceError;
  }
  StartRawRecord(raw, kRawDbDir);
  std::memcpy(raw + kEntryPos, entry, sizeof *entry);
  return 0;
}

// Closes the scan: 0, or 4 after a reported failure.
int CloseScan(CfgDirScan& scan) {
  sqlca ca{};
  sqledcls_api(scan.handle, &ca);
  scan = CfgDirScan();
  return CfgCheckError("Close Database Directory", ca) != 0 ? kStatusSourceError : kStatusOk;
}

}  // namespace

int getDBDirFirst(const CfgWork& w) {
  unsigned char* const raw = w.Raw();
  RoutineTrace rt("getDBDirFirst");
  if (w.cfg.scan.open) CloseScan(w.cfg.scan);  // left open by a run that ended early
  TraceF(8, "getDBDirFirst", "Open the database directory");
  StartRawRecord(raw, kRawDbDir);
  w.cfg.scan = CfgDirScan();
  sqlca ca{};
  unsigned short handle = 0, count = 0;
  sqledosd_api(nullptr, &handle, &count, &ca);
  if (CfgCheckError("Open Database Directory", ca) != 0) return rt.Exit(kStatusSourceError);
  w.cfg.scan.open = true;
  w.cfg.scan.handle = handle;
  w.cfg.scan.count = count;
  TraceF(8, "getDBDirFirst", "Read the database directory");
  if (w.cfg.scan.index < w.cfg.scan.count) {
    if (ReadEntry(w.cfg.scan, raw, "Read (Open) Database Directory") == 0) return rt.Exit(0);
    CloseScan(w.cfg.scan);
    return rt.Exit(kStatusSourceError);
  }
  // No entries: the record stays empty.
  return rt.Exit(CloseScan(w.cfg.scan));
}

int getDBDirNext(const CfgWork& w) {
  unsigned char* const raw = w.Raw();
  RoutineTrace rt("getDBDirNext");
  if (!w.cfg.scan.open) return rt.Exit(kStatusEnd);
  w.cfg.scan.index += 1;
  int rc = kStatusEnd;
  if (w.cfg.scan.index < w.cfg.scan.count) {
    rc = ReadEntry(w.cfg.scan, raw, "Read Database Directory");
    if (rc == 0) return rt.Exit(0);
  }
  // The end of the directory, or an entry that could not be read: the scan
  // is closed either way, and a failed read stays the run's failure rather
  // than passing for the directory's end.
  CloseScan(w.cfg.scan);
  return rt.Exit(rc);
}
