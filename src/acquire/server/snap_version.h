// The table that maps a server's product id to the monitor stream version and
// the DB2 API version used to ask it for snapshots.
#pragma once
#include "acquire/server/snap_state.h"
#include <cstdint>

// One row: product id prefix (7 characters compared), monitor version, API version.
struct SnapVersionRow {
  const char* productId;
  uint32_t monVersion;
  uint32_t apiVersion;
};

// The rows, oldest server first.
extern const SnapVersionRow kSnapVersionTable[];
extern const int kSnapVersionCount;

// The row whose product id matches the first 7 characters of `productId`, or
// null when the server is not in the table.
const SnapVersionRow* FindSnapVersion(const char* productId);

// The highest monitor data version of the table (the one the library asks
// the newest server it knows for); data of a later version may hold what this
// reader does not know.
uint32_t HighestKnownMonVersion();

// API version of the first row with monitor version `monVersion` (0 when none).
uint32_t ApiVersionForMonVersion(uint32_t monVersion);

// Sets monVersion, db2Version and the server product id from the instance
// summary of the first snapshot, and the data version of the monitor context.
void setDbVersion(const SnapContext& cx);
