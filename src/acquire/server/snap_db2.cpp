// DB2 client calls of the snapshot source.
#include "acquire/server/snap_db2.h"

#include <cstdio>
#include <cstring>

#include "acquire/mon_info.h"
#include "acquire/server/snap_check.h"
#include "acquire/server/snap_request.h"
#include "acquire/server/snap_state.h"
#include "acquire/server/snap_version.h"
#include "base/diag.h"
#include "base/status.h"
#include "platform/db2/db2_calls.h"

int DBAttach(const char* node, const char* user, const char* password) {
  RoutineTrace rt("DBAttach");
  sqlca ca{};
  sqleatin_api(const_cast<char*>(node), const_cast<char*>(user), const_cast<char*>(password),
               &ca);
  char source[512];
  std::snprintf(source, sizeof source, "Attach to %s user %s", node, user);
  // check_error has already reported the failure with "Attach to <node> user <user>" as its
  // source; 4 is answered on any failure.
  return rt.Exit(check_error(source, ca) != 0 ? 4 : 0);
}

int DBGetDBCfg(const SnapContext& cx, const char* database) {
  RoutineTrace rt("DBGetDBCfg");
  uint16_t values[2] = {0, 0};
  sqlfupd tokens[2];
  tokens[0].token = 102;
  tokens[0].ptrvalue = reinterpret_cast<char*>(&values[0]);
  tokens[1].token = 15;
  tokens[1].ptrvalue = reinterpret_cast<char*>(&values[1]);
  sqlca ca{};
  // Both tokens are asked for in one call; dbRelease is written only when check_error passes, so a
  // failure leaves the old values in place.
  sqlfxdb(const_cast<char*>(database), 2, tokens, &ca);
  if (check_error("Get Database Configuration", ca) != 0) return rt.Exit(kStatusSourceError);
  cx.snap.dbRelease[0] = values[0];
  cx.snap.dbRelease[1] = values[1];
  return rt.Exit(0);
}

int GetFirstSnapshot(const SnapContext& cx, void* buffer, uint32_t size) {
  RoutineTrace rt("GetFirstSnapshot");
  // Reset first, so outSize is non-zero only after a snapshot that passed check_error.
  cx.info.outSize = 0;
  sqlma_one request;
  FillSnapRequest(request, kSnapDb2, nullptr);
  sqlca ca{};
  sqlmonss(2, nullptr, SnapRequestOf(request), size, buffer, &cx.info.instanceInfo, &ca);
  int rc = 0;
  // This is tested before check_error, which passes only 0 and 100 and would report this warning
  // as an error.
  if (ca.sqlcode == 1606) {
    // Too small even for the instance: the caller grows the buffer and asks again.
    ReportWarningF("GetFirstSnapshot",
                   "SQL1606W Size of full Database System Monitor output buffer: %d",
                   static_cast<int>(size));
    rc = 3;
  } else if (check_error("check", ca) == 0) {
    cx.info.outSize = size;
  } else {
    rc = 4;
  }
  // This is set whatever the outcome: warning, success or error.
  cx.snap.firstSnapshotDone = true;
  return rt.Exit(rc);
}

// True when the error tokens of a -1610 name the version as what DB2 rejected.
static bool VersionRejected(const sqlca& ca) {
  if (ca.sqlcode != -1610) return false;
  // A negative length counts as 0, and a length past the field is cut to the field's size.
  size_t len = ca.sqlerrml < 0 ? 0 : static_cast<size_t>(ca.sqlerrml);
  if (len > sizeof ca.sqlerrmc) len = sizeof ca.sqlerrmc;
  static const char* const kTokens[] = {"data->iVersion", "version"};
  for (const char* token : kTokens) {
    // The tokens start with the whole word (an empty token list names nothing).
    size_t n = std::strlen(token);
    // The match is a prefix test. For example, sqlerrmc "data->iVersion" with sqlerrml 14 matches
    // the first token, while sqlerrml 0 matches neither.
    if (len >= n && std::strncmp(ca.sqlerrmc, token, n) == 0) return true;
  }
  return false;
}

// The outcome is left only in `ca`; callers read sqlcode from it, for example 1606 to grow the
// buffer.
void Getv6Snapshot(const SnapContext& cx, sqlma_one& request, uint32_t size, void* buffer, sqlca& ca) {
  RoutineTrace rt("Getv6Snapshot");
  ca = sqlca{};
  // Data versions below 5 take the older sqlmonss call with version 4, and return without any
  // retry.
  if (cx.info.dataVersion < 5) {
    sqlmonss(4, nullptr, SnapRequestOf(request), size, buffer, &cx.info.instanceInfo, &ca);
    rt.Exit(ca.sqlcode);
    return;
  }
  sqlm_collected collected;
  std::memset(&collected, 0, sizeof collected);
  uint32_t outputFormat = 0;
  db2GetSnapshotData data;
  std::memset(&data, 0, sizeof data);
  data.piSqlmaData = SnapRequestOf(request);
  data.poCollectedData = &collected;
  data.poBuffer = buffer;
  data.iVersion = cx.snap.monVersion;
  data.iBufferSize = static_cast<int32_t>(size);
  data.iStoreResult = 0;
  data.iSnapshotClass = cx.info.sourceKind == SRC_HEALTH ? SQLM_CLASS_HEALTH : SQLM_CLASS_DEFAULT;
  // Version 7 and above also ask for all nodes and pass an output-format word.
  if (cx.info.dataVersion >= SQLM_DBMON_VERSION7) {
    data.iNodeNumber = SQLM_ALL_NODES;
    data.poOutputFormat = &outputFormat;
  }
  // The API level is fixed once from dataVersion; the retries below change only iVersion.
  uint32_t api = cx.info.dataVersion >= SQLM_DBMON_VERSION8 ? db2Version810 : db2Version601;
  db2GetSnapshot(api, &data, &ca);

  // Each rejection lowers monVersion by one and asks again, and the lowered value stays in cx.snap
  // for later calls. For example, 9 is rejected, 8 is tried, and so on; once a rejection comes at
  // 6 or below, it is reported and the loop stops.
  while (VersionRejected(ca)) {
    // Only sqlerrml bytes of sqlerrmc are meaningful, so they are copied into a buffer one byte
    // larger to end them with a NUL for the warning.
    char tokens[sizeof ca.sqlerrmc + 1];
    size_t len = ca.sqlerrml < 0 ? 0 : static_cast<size_t>(ca.sqlerrml);
    if (len > sizeof ca.sqlerrmc) len = sizeof ca.sqlerrmc;
    std::memcpy(tokens, ca.sqlerrmc, len);
    tokens[len] = '\0';
    ReportWarningF("Getv6Snapshot", "Unexpected version %s %s: %d (%d)", "SQL1610N", tokens,
                   static_cast<int>(cx.snap.db2Version), static_cast<int>(cx.snap.monVersion));
    if (cx.snap.monVersion <= SQLM_DBMON_VERSION6) break;
    cx.snap.monVersion -= 1;
    cx.snap.db2Version = ApiVersionForMonVersion(cx.snap.monVersion);
    TraceF(1, "Getv6Snapshot", "Trying with version: %d (%d)",
           static_cast<int>(cx.snap.db2Version), static_cast<int>(cx.snap.monVersion));
    data.iVersion = cx.snap.monVersion;
    ca = sqlca{};
    db2GetSnapshot(api, &data, &ca);
  }
  // Only a warning here; the caller decides from `ca` whether to grow the buffer.
  if (ca.sqlcode == 1606) {
    ReportWarningF("Getv6Snapshot", "SQL1606W Size of full Database System Monitor output buffer: %d",
                   static_cast<int>(size));
  }
  rt.Exit(ca.sqlcode);
}
