// Snapshots of the simulated instance: the self-describing stream DB2 returns
// for one request object, built from the instance's monitor groups.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_model.h"

class StreamEncoder;

// What a snapshot asks for.
struct SimSnapRequest {
  uint32_t objType = 0;     // SQLMA_ object type
  std::string name;         // database (or DCS database) alias, or application id
  uint32_t agentId = 0;     // application handle for SQLMA_AGENT_ID
  bool health = false;      // health snapshot class
  uint32_t version = 8;     // monitor stream version the stream is written in

  bool operator==(const SimSnapRequest& o) const {
    return objType == o.objType && name == o.name && agentId == o.agentId &&
           health == o.health && version == o.version;
  }
};

// What a snapshot produced besides the stream.
struct SimSnapSummary {
  uint32_t databases = 0;       // database groups written
  uint32_t applications = 0;    // application groups written
  uint32_t topLevel = 0;        // groups directly inside the collected group
};

// Builds the stream for `req` into *out. Returns 0, or the SQL code that
// answers the request instead (with *token the error token).
int32_t SimBuildSnapshot(const SimSnapRequest& req, std::vector<uint8_t>* out,
                         std::string* token, SimSnapSummary* summary);

// Resets the counters of every database (alias empty) or of one database:
// 64-bit counters become 0 and the reset time becomes now. Returns 0 or SQL1013N.
int32_t SimResetCounters(const std::string& alias);

// Writes one value in the data type DB2 sends it in.
void SimPutValue(StreamEncoder& enc, const SimValue& v);
