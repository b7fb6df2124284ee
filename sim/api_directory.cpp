// Database directory calls of the client API: a scan of the system database
// directory opened by sqledosd_api, read by sqledgne_api, closed by sqledcls_api.
#include "sim/db2sim.h"
#include "sim/sim_sqlca.h"

extern "C" {

SQL_API_RC sqledosd_api(char* pDbPath, unsigned short* pHandle, unsigned short* pNumEntries,
                        struct sqlca* pSqlca) {
  if (!SimBeginCall("sqledosd_api", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  // Both output pointers are checked before the scan state is touched, so a refused call leaves
  // any open scan intact.
  if (pHandle == nullptr) return SimSetSqlca(pSqlca, kSqlBadParameter, {"pHandle"});
  if (pNumEntries == nullptr) return SimSetSqlca(pSqlca, kSqlBadParameter, {"pNumEntries"});
  if (pDbPath != nullptr && pDbPath[0] != '\0') {
    // Only the system database directory exists in the simulated instance.
    return SimSetSqlca(pSqlca, kSqlNoDirectory, {pDbPath});
  }
  // There is one scan slot, so a new open replaces any open scan, and the older handle is then
  // refused by sqledgne_api and sqledcls_api.
  SimDirScan& scan = g_db2sim.scan;
  scan.open = true;
  scan.handle = g_db2sim.nextScanHandle++;
  // When the counter wraps it skips 0, so a wrap never hands out 0 as a handle.
  if (g_db2sim.nextScanHandle == 0) g_db2sim.nextScanHandle = 1;
  scan.next = 0;
  scan.entries = g_db2sim.inst.directory;
  *pHandle = scan.handle;
  *pNumEntries = static_cast<unsigned short>(scan.entries.size() > 0xFFFF ? 0xFFFF
                                                                           : scan.entries.size());
  return kSqlOk;
}

SQL_API_RC sqledgne_api(unsigned short Handle, struct sqledinfo** ppDbDirEntry,
                        struct sqlca* pSqlca) {
  if (!SimBeginCall("sqledgne_api", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  SimDirScan& scan = g_db2sim.scan;
  if (!scan.open || Handle != scan.handle) return SimSetSqlca(pSqlca, kSqlBadParameter, {"Handle"});
  if (ppDbDirEntry == nullptr) return SimSetSqlca(pSqlca, kSqlBadParameter, {"ppDbDirEntry"});
  // At the end the entry pointer is nulled and the scan-end code is set, and every further call
  // answers the same.
  if (scan.next >= scan.entries.size()) {
    *ppDbDirEntry = nullptr;
    return SimSetSqlca(pSqlca, kSqlDirScanEnd);
  }
  *ppDbDirEntry = &scan.entries[scan.next++];
  return kSqlOk;
}

SQL_API_RC sqledcls_api(unsigned short Handle, struct sqlca* pSqlca) {
  if (!SimBeginCall("sqledcls_api", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  SimDirScan& scan = g_db2sim.scan;
  if (!scan.open || Handle != scan.handle) return SimSetSqlca(pSqlca, kSqlBadParameter, {"Handle"});
  // Resetting to a default scan also clears open, so the handle is refused from now on.
  scan = SimDirScan();
  return kSqlOk;
}

}  // extern "C"
