// Server product id to monitor and API versions.
#include "acquire/server/snap_version.h"

#include <algorithm>
#include <cstring>

#include "acquire/mon_info.h"
#include "acquire/server/snap_state.h"
#include "base/diag.h"
#include "platform/db2/db2api.h"

// Rows are searched from the top and the first match wins. The last row is the fallback for an
// unknown product id, so it must stay the newest server.
const SnapVersionRow kSnapVersionTable[] = {
    {"SQL0601", SQLM_DBMON_VERSION6, db2Version601}, {"SQL0701", SQLM_DBMON_VERSION7, db2Version710},
    {"SQL0702", SQLM_DBMON_VERSION7, db2Version710}, {"SQL0801", SQLM_DBMON_VERSION8, db2Version810},
    {"SQL0802", SQLM_DBMON_VERSION8, db2Version820}, {"SQL0901", SQLM_DBMON_VERSION9, db2Version910},
};
const int kSnapVersionCount = sizeof(kSnapVersionTable) / sizeof(kSnapVersionTable[0]);

const SnapVersionRow* FindSnapVersion(const char* productId) {
  for (const SnapVersionRow& row : kSnapVersionTable) {
    // Only the first 7 characters are compared, so a product id such as "SQL08021" matches the
    // "SQL0802" row.
    if (std::strncmp(productId, row.productId, 7) == 0) return &row;
  }
  return nullptr;
}

uint32_t HighestKnownMonVersion() {
  uint32_t highest = 0;
  // Scans every row rather than taking the last one, so the result does not depend on the row
  // order.
  for (const SnapVersionRow& row : kSnapVersionTable) highest = std::max(highest, row.monVersion);
  return highest;
}

uint32_t ApiVersionForMonVersion(uint32_t monVersion) {
  for (const SnapVersionRow& row : kSnapVersionTable) {
    // Several rows can share one monitor version, and the first of them decides the API version.
    if (row.monVersion == monVersion) return row.apiVersion;
  }
  return 0;
}

// Copies at most `n` characters of a fixed field into a terminated text.
static void CopyFixed(char* out, const char* field, size_t n) {
  // `out` needs room for n + 1 bytes. An 8-character field with no NUL gives 8 characters plus the
  // terminator.
  size_t len = 0;
  while (len < n && field[len] != '\0') ++len;
  std::memcpy(out, field, len);
  out[len] = '\0';
}

void setDbVersion(const SnapContext& cx) {
  RoutineTrace rt("setDbVersion");
  const sqlm_collected& info = cx.info.instanceInfo;
  char instance[9];
  char product[9];
  CopyFixed(instance, info.server_instance_name, 8);
  CopyFixed(product, info.server_prdid, 8);
  cx.snap.monVersion = info.server_version;
  std::memcpy(cx.snap.serverProductId, product, sizeof product);

  const SnapVersionRow* row = FindSnapVersion(product);
  // An unknown product id only raises a warning. The versions then come from the last row.
  if (row == nullptr) {
    ReportWarningF("setDbVersion", "%s Unexpected ProductId: %s", "setDbVersion", product);
    row = &kSnapVersionTable[kSnapVersionCount - 1];
  }
  cx.snap.db2Version = row->apiVersion;
  cx.snap.monVersion = row->monVersion;
  // The data version the rest of the run reads is the table's monitor version, not the number the
  // server reported.
  cx.info.dataVersion = cx.snap.monVersion;
  TraceF(1, "setDbVersion", "Server Version: %s, %d (%d), Instance: %s", product,
         static_cast<int>(cx.snap.db2Version), static_cast<int>(cx.snap.monVersion), instance);
  rt.Exit(0);
}
