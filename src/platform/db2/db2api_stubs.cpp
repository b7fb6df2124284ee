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

}  // extern "C"
