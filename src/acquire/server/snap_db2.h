// The snapshot source's calls to the DB2 client: attach, database
// configuration, the first (instance) snapshot and the versioned snapshot.
#pragma once
#include "acquire/server/snap_state.h"
#include <cstdint>

#include "platform/db2/db2api.h"

// Attaches to the instance; 0 or 4.
int DBAttach(const char* node, const char* user, const char* password);

// Reads database configuration tokens 102 and 15 into the monitor context; 0 or 4.
int DBGetDBCfg(const SnapContext& cx, const char* database);

// Takes the instance snapshot that fills the instance summary; 0, 3 when the
// buffer is too small for it (grow and call again), or 4.
int GetFirstSnapshot(const SnapContext& cx, void* buffer, uint32_t size);

// Asks DB2 for the snapshot `request` into `buffer`, stepping the monitor
// version down (8, 7, 6, 5) while DB2 rejects it. The sqlca holds the result.
void Getv6Snapshot(const SnapContext& cx, sqlma_one& request, uint32_t size, void* buffer, sqlca& ca);
