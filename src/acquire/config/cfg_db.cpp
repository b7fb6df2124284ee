// Database configuration: the base tokens, then one token list per level the
// database's release knows. A warning lets the ladder go on; after an error
// every later level is bypassed.
#include <cctype>
#include <cstring>

#include "acquire/config/cfg_check.h"
#include "acquire/config/cfg_getters.h"
#include "acquire/config/cfg_values.h"
#include "acquire/config/cfg_state.h"
#include "base/diag.h"
#include "stream/raw_config.h"

namespace {

// Position of the release value (token 102) in the raw record.
constexpr size_t kReleasePos = 16;

// The state of one ladder run.
struct Ladder {
  const char* database;
  unsigned char* raw;
  int rc = 0;                 // 0, or the SQL code of the last failed call
  unsigned short release = 0; // 0 once SQL5060N has ended the ladder

  // One level for releases from `minRelease` on. `bypassed` is the trace of a
  // level skipped after an error (nullptr: none); `endsAt5060` says that
  // SQL5060N ends the ladder there instead of being an error.
  void Level(CfgLevel level, unsigned minRelease, const char* source, const char* done,
             const char* bypassed, bool endsAt5060) {
    if (rc < 0) {
      if (bypassed != nullptr) TraceF(2, "getDBCfg", "%s", bypassed);
      return;
    }
    if (release < minRelease) return;
    sqlca ca;
    FetchCfgValues(DbCfgTokens(level), database, raw, ca);
    if (endsAt5060 && ca.sqlcode == kSqlBadCfgToken) {
      TraceF(2, "getDBCfg", "v8.2 failed: SQL5060N");
      release = 0;
    } else if (CfgCheckError(source, ca) != 0) {
      rc = ca.sqlcode;
    }
    TraceF(2, "getDBCfg", "%s", done);
  }
};

// The database name as the raw record keeps it: upper case, blank padded to 8.
void PutDbName(unsigned char* raw, const char* database) {
  std::memset(raw + kRawCfgNamePos, ' ', kRawDbNameRoom);
  for (size_t i = 0; i < kRawDbNameRoom && database[i] != '\0'; ++i) {
    raw[kRawCfgNamePos + i] =
        static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(database[i])));
  }
}

}  // namespace

int getDBCfg(const CfgWork& w, const char* database) {
  unsigned char* const raw = w.Raw();
  RoutineTrace rt("getDBCfg", database);
  StartRawRecord(raw, kRawDbCfg);
  PutDbName(raw, database);
  Ladder l{database, raw};
  sqlca ca;
  FetchCfgValues(DbCfgTokens(kCfgBase), database, raw, ca);
  if (CfgCheckError("Get Database Configuration", ca) != 0) l.rc = ca.sqlcode;
  TraceF(2, "getDBCfg", "base done");
  uint16_t value = 0;
  std::memcpy(&value, raw + kReleasePos, sizeof value);
  l.release = static_cast<unsigned short>(value >> 8);
  TraceF(2, "getDBCfg", "\"Database Release %hu\"", l.release);
  l.Level(kCfgV52, 6, "Get Database Configuration (v5.2)", "v5.2 done", "v5.2 bypassed", false);
  l.Level(kCfgV61, 7, "Get Database Configuration (v6.1)", "v6.1 done", "v6.1 bypassed", false);
  l.Level(kCfgV71, 8, "Get Database Configuration (v7.1)", "v7.1 done", "v7.1 bypassed", false);
  l.Level(kCfgV72, 8, "Get Database Configuration (v7.2)", "v7.2 done", "v7.2 bypassed", true);
  l.Level(kCfgV81, 10, "Get Database Configuration (v8.2)", "v8.1 done", "v8.1 bypassed", false);
  l.Level(kCfgV82, 10, "Get Database Configuration (v8.2)", "v8.2 done", "v8.2 bypassed", true);
  l.Level(kCfgV91, 11, "Get Database Configuration (v9.1)", "v9.1 done", nullptr, false);
  return rt.Exit(l.rc);
}
