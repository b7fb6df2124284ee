// Placeholder answers of the client API until the simulated instance answers
// them: every call reports that the database manager is not started.
#include <cstring>

#include "platform/db2/db2api.h"

namespace {

// Fills an sqlca with SQL1032N.
SQL_API_RC NotStarted(struct sqlca* ca) {
  if (ca == nullptr) return kSqlNotStarted;
  std::memset(ca, 0, sizeof *ca);
  std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
  ca->sqlcabc = sizeof *ca;
  ca->sqlcode = kSqlNotStarted;
  std::memcpy(ca->sqlstate, "57019", 5);
  return kSqlNotStarted;
}

}  // namespace

extern "C" {

SQL_API_RC sqlmonss(sqluint32, char*, struct sqlma*, sqluint32, void*, struct sqlm_collected*,
                    struct sqlca* ca) { return NotStarted(ca); }
SQL_API_RC db2GetSnapshot(db2Uint32, void*, struct sqlca* ca) { return NotStarted(ca); }
SQL_API_RC sqlmon(sqluint32, char*, struct sqlm_recording_group[], struct sqlca* ca) {
  return NotStarted(ca);
}
SQL_API_RC sqlmrset(sqluint32, char*, sqluint32, char*, struct sqlca* ca) { return NotStarted(ca); }
SQL_API_RC sqleatin_api(char*, char*, char*, struct sqlca* ca) { return NotStarted(ca); }
SQL_API_RC sqlfxsys(unsigned short, struct sqlfupd*, struct sqlca* ca) { return NotStarted(ca); }
SQL_API_RC sqlfxdb(char*, unsigned short, struct sqlfupd*, struct sqlca* ca) {
  return NotStarted(ca);
}
SQL_API_RC sqledosd_api(char*, unsigned short*, unsigned short*, struct sqlca* ca) {
  return NotStarted(ca);
}
SQL_API_RC sqledgne_api(unsigned short, struct sqledinfo**, struct sqlca* ca) {
  return NotStarted(ca);
}
SQL_API_RC sqledcls_api(unsigned short, struct sqlca* ca) { return NotStarted(ca); }
SQL_API_RC db2GetAlertCfg(db2Uint32, void*, struct sqlca* ca) { return NotStarted(ca); }
SQL_API_RC db2GetAlertCfgFree(db2Uint32, void*, struct sqlca* ca) { return NotStarted(ca); }
SQL_API_RC sqlaintp_api(char* buf, short size, short, const char*, struct sqlca*) {
  if (buf == nullptr) return -6;
  if (size <= 0) return -4;
  static const char kText[] = "SQL1032N  No start database manager command was issued.";
  size_t n = std::strlen(kText);
  if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size) - 1;
  std::memcpy(buf, kText, n);
  buf[n] = '\0';
  return static_cast<SQL_API_RC>(n);
}
SQL_API_RC sqlogstt(char* buf, short size, short, char*) {
  if (buf == nullptr) return -6;
  if (size <= 0) return -4;
  buf[0] = '\0';
  return -3;
}

}  // extern "C"
