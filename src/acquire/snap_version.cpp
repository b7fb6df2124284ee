// Server product id to monitor and API versions.
#include "acquire/snap_version.h"

#include <cstring>

#include "acquire/mon_info.h"
#include "acquire/snap_state.h"
#include "base/diag.h"

const SnapVersionRow kSnapVersionTable[] = {
    {"SQL0601", 5, 6010000}, {"SQL0701", 6, 7010000}, {"SQL0702", 6, 7010000},
    {"SQL0801", 7, 8010000}, {"SQL0802", 7, 8020000}, {"SQL0901", 8, 9010000},
};
// Used by setDbVersion to reach the last row when it falls back.
const int kSnapVersionCount = sizeof(kSnapVersionTable) / sizeof(kSnapVersionTable[0]);

const SnapVersionRow* FindSnapVersion(const char* productId) {
  for (const SnapVersionRow& row : kSnapVersionTable) {
    // Only 7 characters are compared. `productId` must be terminated or hold at least 7
    // characters.
    if (std::strncmp(productId, row.productId, 7) == 0) return &row;
  }
  return nullptr;
}

uint32_t ApiVersionForMonVersion(uint32_t monVersion) {
  for (const SnapVersionRow& row : kSnapVersionTable) {
    // With this table, monitor version 7 gives 8010000 from the SQL0801 row, never the 8020000 of
    // SQL0802.
    if (row.monVersion == monVersion) return row.apiVersion;
  }
  return 0;
}

// Copies at most `n` characters of a fixed field into a terminated text.
static void CopyFixed(char* out, const char* field, size_t n) {
  // Stops at the first NUL or after n characters, whichever comes first.
  size_t len = 0;
  while (len < n && field[len] != '\0') ++len;
  std::memcpy(out, field, len);
  out[len] = '\0';
}

void setDbVersion() {
  RoutineTrace rt("setDbVersion");
  const sqlm_collected& info = g_monInfo.instanceInfo;
  char instance[9];
  char product[9];
  CopyFixed(instance, info.server_instance_name, 8);
  CopyFixed(product, info.server_prdid, 8);
  g_snap.monVersion = info.server_version;
  std::memcpy(g_snap.serverProductId, product, sizeof product);

  const SnapVersionRow* row = FindSnapVersion(product);
  // An unknown product id is only warned about. The versions then come from the last, newest row.
  if (row == nullptr) {
    ReportWarningF("setDbVersion", "%s Unexpected ProductId: %s", "setDbVersion", product);
    row = &kSnapVersionTable[kSnapVersionCount - 1];
  }
  g_snap.db2Version = row->apiVersion;
  g_snap.monVersion = row->monVersion;
  // The monitor context takes the table's monitor version, not the server_version the summary
  // reported.
  g_monInfo.dataVersion = g_snap.monVersion;
  TraceF(1, "setDbVersion", "Server Version: %s, %d (%d), Instance: %s", product,
         static_cast<int>(g_snap.db2Version), static_cast<int>(g_snap.monVersion), instance);
  rt.Exit(0);
}
