// The monitor calls of the client API: snapshots (sqlmonss, db2GetSnapshot),
// monitor switches (sqlmon) and counter resets (sqlmrset).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/db2sim.h"
#include "sim/sim_snapshot.h"
#include "sim/sim_sqlca.h"

namespace {

// Copies a text into a fixed field, padded with `pad`.
void PutFixed(char* dst, size_t n, const std::string& s, char pad) {
  std::memset(dst, pad, n);
  std::memcpy(dst, s.data(), std::min(n, s.size()));
}

// Reads the one object of a request, laid out as the instance's release
// lays it out (object names of 128 bytes from version 9.5, of 36 before);
// false when the request is not usable.
bool ReadRequest(const void* p, SimSnapRequest* req, std::string* token) {
  if (p == nullptr) {
    *token = "sqlma";
    return false;
  }
  const bool longNames = SimServerMonVersion(g_db2sim.inst) >= SQLM_DBMON_VERSION9_5;
  sqlma_one ma;
  std::memcpy(&ma, p, longNames ? sizeof ma : sizeof(sqlma));
  if (ma.obj_num != 1) {
    // The instance answers one object per request, as dbprobe sends it.
    *token = "obj_num";
    return false;
  }
  req->objType = ma.obj_type;
  req->agentId = ma.agent_id;
  req->name.assign(ma.object, strnlen(ma.object, longNames ? SQLM_OBJECT_SZ_LONG : SQLM_OBJECT_SZ));
  while (!req->name.empty() && req->name.back() == ' ') req->name.pop_back();
  return true;
}

// Builds the stream (or takes the one kept from the same request's last
// answer) and copies it into the caller's buffer; the SQL code. A stream too
// large for the buffer is kept for the retry.
int32_t Answer(const SimSnapRequest& req, void* buffer, int64_t size, struct sqlca* ca,
               SimSnapSummary* sum, uint32_t* written) {
  SimKeptSnapshot& kept = g_db2sim.kept;
  if (!kept.valid || !(kept.req == req)) {
    kept = SimKeptSnapshot();
    SimAdvanceActivity(&g_db2sim.inst, g_db2sim.activityStep);
    std::string token;
    int32_t rc = SimBuildSnapshot(req, &kept.stream, &token, &kept.sum);
    if (rc != 0) {
      kept = SimKeptSnapshot();
      return SimSetSqlca(ca, rc, {token});
    }
    kept.req = req;
    kept.valid = true;
    ++g_db2sim.snapshotsBuilt;
  }
  *sum = kept.sum;
  if (buffer == nullptr || size < 0 || static_cast<uint64_t>(size) < kept.stream.size()) {
    return SimSetSqlca(ca, kSqlBufferFull);
  }
  std::memcpy(buffer, kept.stream.data(), kept.stream.size());
  *written = static_cast<uint32_t>(kept.stream.size());
  kept = SimKeptSnapshot();
  return kSqlOk;
}

}  // namespace

extern "C" {

SQL_API_RC sqlmonss(sqluint32 version, char* reserved, struct sqlma* sqlma_ptr,
                    sqluint32 buffer_length, void* buffer_area,
                    struct sqlm_collected* collected, struct sqlca* sqlca) {
  (void)version;  // every version gets the self-describing stream
  (void)reserved;
  if (!SimBeginCall("sqlmonss", sqlca)) return sqlca ? sqlca->sqlcode : kSqlNotStarted;
  SimSnapRequest req;
  std::string token;
  if (!ReadRequest(sqlma_ptr, &req, &token)) return SimSetSqlca(sqlca, kSqlBadMonParm, {token});
  req.version = std::min<uint32_t>(SQLM_DBMON_VERSION9, SimServerMonVersion(g_db2sim.inst));
  SimSnapSummary sum;
  uint32_t written = 0;
  int32_t rc = Answer(req, buffer_area, buffer_length, sqlca, &sum, &written);
  if (collected != nullptr && (rc == kSqlOk || rc == kSqlBufferFull)) {
    const SimInstance& in = g_db2sim.inst;
    std::memset(collected, 0, sizeof *collected);
    collected->size = written;
    collected->db2 = req.objType == SQLMA_DB2 ? 1 : 0;
    collected->databases = sum.databases;
    collected->applications = sum.applications;
    collected->server_db2_type = in.serverDb2Type;
    collected->time_stamp = Db2SimNow();
    std::memcpy(collected->group_states, g_db2sim.switches, sizeof g_db2sim.switches);
    PutFixed(collected->server_prdid, SQLM_IDENT_SZ, in.productId, '\0');
    PutFixed(collected->server_nname, SQLM_IDENT_SZ, in.nodeName, '\0');
    std::string inst = in.instanceName;
    if (inst.size() < 8) inst.resize(8, ' ');
    PutFixed(collected->server_instance_name, SQLM_IDENT_SZ, inst, '\0');
    collected->node_number = in.nodeNumber;
    collected->time_zone_disp = in.timeZoneDisp;
    collected->num_top_level_structs = sum.topLevel;
    collected->server_version = SimServerMonVersion(in);
  }
  return rc;
}

SQL_API_RC db2GetSnapshot(db2Uint32 versionNumber, void* pParmStruct, struct sqlca* pSqlca) {
  if (!SimBeginCall("db2GetSnapshot", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  if (pParmStruct == nullptr) return SimSetSqlca(pSqlca, kSqlBadParameter, {"pParmStruct"});
  if (versionNumber < db2Version601) return SimSetSqlca(pSqlca, kSqlBadParameter, {"versionNumber"});
  db2GetSnapshotData* d = static_cast<db2GetSnapshotData*>(pParmStruct);
  // Streams begin with version 6's data; the server serves up to its own version.
  if (d->iVersion > SimServerMonVersion(g_db2sim.inst) || d->iVersion < SQLM_DBMON_VERSION6) {
    return SimSetSqlca(pSqlca, kSqlBadMonParm, {"version"});
  }
  if (d->iSnapshotClass > SQLM_CLASS_HEALTH_WITH_DETAIL) {
    return SimSetSqlca(pSqlca, kSqlBadMonParm, {"iSnapshotClass"});
  }
  SimSnapRequest req;
  std::string token;
  if (!ReadRequest(d->piSqlmaData, &req, &token)) return SimSetSqlca(pSqlca, kSqlBadMonParm, {token});
  req.health = d->iSnapshotClass != SQLM_CLASS_DEFAULT;
  req.version = d->iVersion;
  SimSnapSummary sum;
  uint32_t written = 0;
  int32_t rc = Answer(req, d->poBuffer, d->iBufferSize, pSqlca, &sum, &written);
  // The collected summary belongs to streams below version 6 only; later
  // streams carry it in their collected group, and the area is left untouched.
  if (rc == kSqlOk && d->poOutputFormat != nullptr) *d->poOutputFormat = SQLM_STREAM_STATIC_FORMAT;
  return rc;
}

SQL_API_RC sqlmon(sqluint32 version, char* reserved, struct sqlm_recording_group group_states[],
                  struct sqlca* sqlca) {
  (void)version;
  (void)reserved;
  if (!SimBeginCall("sqlmon", sqlca)) return sqlca ? sqlca->sqlcode : kSqlNotStarted;
  if (group_states == nullptr) return SimSetSqlca(sqlca, kSqlBadMonParm, {"group_states"});
  for (int i = 0; i < SQLM_NUM_GROUPS; ++i) {
    uint32_t in = group_states[i].input_state;
    if (in != SQLM_ON && in != SQLM_OFF && in != SQLM_HOLD) {
      return SimSetSqlca(sqlca, kSqlBadMonParm, {"input_state"});
    }
  }
  g_db2sim.kept = SimKeptSnapshot();  // later snapshots show the new switches
  sqlm_timestamp now = Db2SimNow();
  for (int i = 0; i < SQLM_NUM_GROUPS; ++i) {
    sqlm_recording_group& s = g_db2sim.switches[i];
    uint32_t in = group_states[i].input_state;
    if (in == SQLM_ON && s.output_state != SQLM_ON) {
      s.output_state = SQLM_ON;
      s.start_time = now;
    } else if (in == SQLM_OFF) {
      s.output_state = SQLM_OFF;
      s.start_time = sqlm_timestamp{0, 0};
    }
    group_states[i].output_state = s.output_state;
    group_states[i].start_time = s.start_time;
  }
  return kSqlOk;
}

SQL_API_RC sqlmrset(sqluint32 version, char* reserved, sqluint32 reset_all, char* db_alias,
                    struct sqlca* sqlca) {
  (void)version;
  (void)reserved;
  if (!SimBeginCall("sqlmrset", sqlca)) return sqlca ? sqlca->sqlcode : kSqlNotStarted;
  std::string alias;
  if (reset_all == 0) {
    if (db_alias == nullptr || db_alias[0] == '\0') {
      return SimSetSqlca(sqlca, kSqlBadParameter, {"db_alias"});
    }
    alias.assign(db_alias, strnlen(db_alias, SQL_ALIAS_SZ + 1));
  }
  g_db2sim.kept = SimKeptSnapshot();  // later snapshots show the reset counters
  int32_t rc = SimResetCounters(alias);
  return rc == 0 ? kSqlOk : SimSetSqlca(sqlca, rc, {alias});
}

}  // extern "C"
