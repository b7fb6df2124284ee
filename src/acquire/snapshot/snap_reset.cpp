// Monitor counter reset.
#include "acquire/snapshot/snap_reset.h"

#include <cstdio>

#include "acquire/server/snap_check.h"
#include "platform/db2/db2_calls.h"
#include "base/diag.h"

int DBResetStatAll() {
  RoutineTrace rt("DBResetStatAll");
  sqlca ca{};
  char none[1] = {'\0'};
  // This all-databases reset passes 1 and an empty alias, where the one-database reset passes 0
  // and the alias.
  sqlmrset(2, nullptr, 1, none, &ca);
  return rt.Exit(check_error("Reset Monitor data for all databases", ca) != 0 ? 4 : 0);
}

int DBResetStat(const char* database) {
  RoutineTrace rt("DBResetStat");
  sqlca ca{};
  char alias[256];
  // A database name longer than 255 characters is cut short in the alias. The error report keeps
  // the full name.
  std::snprintf(alias, sizeof alias, "%s", database);
  sqlmrset(2, nullptr, 0, alias, &ca);
  char source[512];
  std::snprintf(source, sizeof source, "Reset Monitor data for database %s", database);
  return rt.Exit(check_error(source, ca) != 0 ? 4 : 0);
}
