// What a snapshot request code asks DB2 for: the monitor object type and the
// request block that names it.
#pragma once
#include <cstdint>

#include "platform/db2/db2api.h"

// Snapshot request codes (from the snapshot and health keyword tables).
enum SnapRequestCode : int {
  kSnapTerminate = 1, kSnapReset = 2, kSnapDatabase = 3, kSnapBufferpools = 4,
  kSnapTablespaces = 5, kSnapTables = 6, kSnapLocks = 7, kSnapDb2 = 8,
  kSnapApplications = 9, kSnapInitialise = 10, kSnapDcsDatabase = 11,
  kSnapDcsApplications = 12, kSnapRemoteDatabase = 13, kSnapRemoteApplications = 14,
};

// Monitor object type for a request code, without or with a database name.
uint32_t SnapObjectType(int code, bool haveDatabase);

// Fills `request` with one object for `code`; `database` may be null or empty.
void FillSnapRequest(sqlma_one& request, int code, const char* database);

// The request as the client calls take it.
inline sqlma* SnapRequestOf(sqlma_one& request) { return reinterpret_cast<sqlma*>(&request); }
