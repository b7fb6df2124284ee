// Database manager configuration: the base tokens, then one token list per
// level the manager's release knows.
#include <cstring>

#include "acquire/config/cfg_check.h"
#include "acquire/config/cfg_getters.h"
#include "acquire/config/cfg_state.h"
#include "acquire/config/cfg_values.h"
#include "base/diag.h"
#include "base/status.h"
#include "stream/raw_config.h"

namespace {

// Position of the release value (token 101) in the raw record.
constexpr size_t kReleasePos = 30;

// One level of the ladder: asked only while no call has failed (the trace
// runs either way). `rc` becomes 4 when the call fails.
void Level(CfgLevel level, const char* source, const char* done, unsigned char* raw, int& rc) {
  if (rc == 0) {
    sqlca ca;
    FetchCfgValues(DbmCfgTokens(level), nullptr, raw, ca);
    if (CfgCheckError(source, ca) != 0) rc = kStatusSourceError;
  }
  TraceF(2, "getDBMCfg", "%s", done);
}

}  // namespace

int getDBMCfg(const CfgWork& w) {
  unsigned char* const raw = w.Raw();
  RoutineTrace rt("getDBMCfg");
  StartRawRecord(raw, kRawDbmCfg);
  PutRawText(raw, kRawCfgNamePos, kRawDbmNameRoom, CfgInstanceName(w), SQLM_IDENT_SZ);
  sqlca ca;
  FetchCfgValues(DbmCfgTokens(kCfgBase), nullptr, raw, ca);
  int rc = CfgCheckError("Get Database Manager Configuration", ca) != 0 ? kStatusSourceError : kStatusOk;
  TraceF(2, "getDBMCfg", "base done");
  uint16_t value = 0;
  std::memcpy(&value, raw + kReleasePos, sizeof value);
  unsigned short release = static_cast<unsigned short>(value >> 8);
  TraceF(2, "getDBMCfg", "\"Database Manager Release %hu\"", release);
  if (release >= 6) Level(kCfgV52, "Get Database Manager Configuration (v5.2)", "v5.2 done", raw, rc);
  if (release >= 7) Level(kCfgV61, "Get Database Manager Configuration (v6.1)", "v6.1 done", raw, rc);
  if (release >= 8) Level(kCfgV71, "Get Database Manager Configuration (v7.1)", "v7.1 done", raw, rc);
  if (release >= 10) {
    Level(kCfgV81, "Get Database Manager Configuration (v8.1)", "v8.1 done", raw, rc);
    if (rc == 0) {
      FetchCfgValues(DbmCfgTokens(kCfgV82), nullptr, raw, ca);
      if (ca.sqlcode == kSqlBadCfgToken) {
        // A manager that does not know the v8.2 tokens: the ladder ends here.
        TraceF(2, "getDBMCfg", "v8.2 failed: SQL5060N");
        release = 0;
      } else if (CfgCheckError("Get Database Manager Configuration (v8.2)", ca) != 0) {
        rc = kStatusSourceError;
      }
    }
    TraceF(2, "getDBMCfg", "v8.2 done");
  }
  if (release >= 11) Level(kCfgV91, "Get Database Manager Configuration (v9.1)", "v9.1 done", raw, rc);
  return rt.Exit(rc);
}
