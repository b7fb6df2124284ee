// Snapshot streams of the simulated instance. A snapshot is one collected
// group (20) that wraps the groups of the request's object type, nested the
// way DB2 nests them:
//   instance:     db2 (1) { values, switch list (21) { 22..27, 38, node }, fcm, memory pools }
//   databases:    dbase (13) { values, memory pools, storage paths }
//   applications: appl (5) { values, appl_info (4), agent (10), stmt (33)*, lock_wait (11)* }
//   tables:       table_list (28) { db values, table (15)* }
//   table spaces: tablespace_list (29) { db values, tablespace (17) { values,
//                   container (42)*, range (43) { range container (44)* }*, nodeinfo (45)* } }
//   locks:        db_lock_list (32) { db values, appl_lock_list (31) { appl values,
//                   lock (16)*, lock_wait (11)* }* }
//   buffer pools: bufferpool (18) { values, bufferpool_nodeinfo (48)* }
//   DCS:          dcs_dbase (12); dcs_appl (7) { dcs_appl_info (6), dcs_stmt (8)* }
//   remote:       dbase_remote (34)
// A health snapshot sends the instance, database and table-space groups with
// their identifying values and their health indicators (46, with history 47).
#include "sim/sim_snapshot.h"

#include <algorithm>
#include <cctype>

#include "sim/db2sim.h"
#include "stream/stream_encoder.h"

namespace {

// Element ids that identify a database in the groups that carry them.
const uint16_t kDbIdentity[] = {kElInputDbAlias, kElDbName, kElDbPath};
constexpr uint16_t kElHiValue = 55002;
constexpr uint16_t kElDcsDbName = 337;
constexpr uint16_t kElTablespaceName = 557;
constexpr uint16_t kElContainerName = 726;

// Writes the values of g, then `extra` values of `from` that g lacks and its
// record knows (identity values a group repeats from its database or application).
void PutValues(StreamEncoder& enc, const SimGroup& g, const SimGroup* from = nullptr,
               const uint16_t* extra = nullptr, size_t extraCount = 0) {
  for (const SimValue& v : g.values) SimPutValue(enc, v);
  if (from == nullptr) return;
  const RecordDesc* d = SimGroupDesc(g.element);
  for (size_t i = 0; i < extraCount; ++i) {
    if (g.Find(extra[i]) != nullptr) continue;
    const SimValue* v = from->Find(extra[i]);
    if (v == nullptr || d == nullptr) continue;
    bool known = false;
    for (uint16_t k = 0; k < d->fieldCount; ++k) known |= d->fields[k].element == extra[i];
    if (known) SimPutValue(enc, *v);
  }
}

// Writes a whole group with every nested group whose id is in `keep` (recursively).
void PutGroup(StreamEncoder& enc, const SimGroup& g, std::initializer_list<uint16_t> keep) {
  enc.BeginGroup(g.element);
  PutValues(enc, g);
  for (const SimGroup& c : g.children) {
    if (std::find(keep.begin(), keep.end(), c.element) != keep.end()) PutGroup(enc, c, keep);
  }
  enc.EndGroup();
}

// Writes a wrapper group (28, 29, 31, 32) whose values are taken from the
// groups `sources` (first found wins), in the wrapper's field order.
void BeginWrapper(StreamEncoder& enc, uint16_t wrapper,
                  std::initializer_list<const SimGroup*> sources) {
  enc.BeginGroup(wrapper);
  const RecordDesc* d = SimGroupDesc(wrapper);
  if (d == nullptr) return;
  for (uint16_t i = 0; i < d->fieldCount; ++i) {
    uint16_t id = static_cast<uint16_t>(d->fields[i].element);
    for (const SimGroup* s : sources) {
      const SimValue* v = s ? s->Find(id) : nullptr;
      if (v == nullptr) continue;
      SimValue copy = *v;
      copy.kind = d->fields[i].storage;
      SimPutValue(enc, copy);
      break;
    }
  }
}

// Case-insensitive comparison with trailing blanks ignored.
bool SameName(std::string a, std::string b) {
  auto norm = [](std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  norm(a);
  norm(b);
  return a == b;
}

// The first nested group of g with id `id`, or nullptr.
const SimGroup* Child(const SimGroup& g, uint16_t id) {
  for (const SimGroup& c : g.children) {
    if (c.element == id) return &c;
  }
  return nullptr;
}

// The top-level groups of the instance with id `id` (databases, DCS databases).
std::vector<const SimGroup*> TopGroups(uint16_t id) {
  std::vector<const SimGroup*> out;
  for (const SimGroup& g : g_db2sim.inst.top) {
    if (g.element == id) out.push_back(&g);
  }
  return out;
}

// The databases a request addresses: all, or the one named (none: SQL1013N).
bool SelectDatabases(const SimSnapRequest& req, bool named, std::vector<const SimGroup*>* out) {
  for (const SimGroup* db : TopGroups(kGrpDbase)) {
    if (!named || SameName(db->Text(kElInputDbAlias), req.name) ||
        SameName(db->Text(kElDbName), req.name)) {
      out->push_back(db);
    }
  }
  return !named || !out->empty();
}

// The switch list: one entry group per switch with its state and set time,
// then the node number.
void PutSwitchList(StreamEncoder& enc) {
  enc.BeginGroup(kGrpSwitchList);
  for (int i = 0; i < SQLM_NUM_GROUPS; ++i) {
    const sqlm_recording_group& s = g_db2sim.switches[i];
    enc.BeginGroup(i == SQLM_TIMESTAMP_SW ? static_cast<uint16_t>(kGrpTimestampSw)
                                         : static_cast<uint16_t>(kGrpUowSw + i));
    enc.U32(kElOutputState, s.output_state);
    enc.Time(kElSwitchSetTime, s.start_time.seconds, static_cast<int32_t>(s.start_time.microsec));
    enc.EndGroup();
  }
  enc.U16(kElNodeNumber, g_db2sim.inst.nodeNumber);
  enc.EndGroup();
}

// The collected group's own values.
void PutCollectedValues(StreamEncoder& enc, const SimSnapRequest& req) {
  const SimInstance& in = g_db2sim.inst;
  sqlm_timestamp now = Db2SimNow();
  std::string inst = in.instanceName;
  if (inst.size() < 8) inst.resize(8, ' ');
  enc.U32(kElServerDb2Type, in.serverDb2Type)
      .Time(kElTimeStamp, now.seconds, static_cast<int32_t>(now.microsec))
      .Char(kElServerPrdid, in.productId)
      .Char(kElServerNname, in.nodeName)
      .Char(kElServerInstanceName, inst)
      .U16(kElNodeNumber, in.nodeNumber)
      .I32(kElTimeZoneDisp, in.timeZoneDisp)
      .U32(kElServerVersion, std::min(req.version, SimServerMonVersion(in)));
}

// Identity values of a group in a health snapshot.
void PutHealthGroup(StreamEncoder& enc, const SimGroup& g, std::initializer_list<uint16_t> ids,
                    std::initializer_list<uint16_t> nested) {
  enc.BeginGroup(g.element);
  for (uint16_t id : ids) {
    if (const SimValue* v = g.Find(id)) SimPutValue(enc, *v);
  }
  for (const SimGroup& c : g.children) {
    if (c.element == kGrpHealthIndicator) PutGroup(enc, c, {kGrpHealthHist});
  }
  for (const SimGroup& c : g.children) {
    if (std::find(nested.begin(), nested.end(), c.element) == nested.end()) continue;
    bool hasHealth = Child(c, kGrpHealthIndicator) != nullptr;
    if (hasHealth) PutHealthGroup(enc, c, {kElContainerName}, {});
  }
  enc.EndGroup();
}

int32_t BuildHealth(StreamEncoder& enc, const SimSnapRequest& req, std::string* token,
                    SimSnapSummary* sum) {
  switch (req.objType) {
    case SQLMA_DB2:
      for (const SimGroup* g : TopGroups(kGrpDb2)) {
        PutHealthGroup(enc, *g, {55004, kElDb2startTime, kElLastReset, 456}, {});
        ++sum->topLevel;
      }
      return 0;
    case SQLMA_DBASE:
    case SQLMA_DBASE_ALL: {
      std::vector<const SimGroup*> dbs;
      if (!SelectDatabases(req, req.objType == SQLMA_DBASE, &dbs)) break;
      for (const SimGroup* db : dbs) {
        PutHealthGroup(enc, *db, {kElInputDbAlias, kElDbName, kElDbPath}, {});
        ++sum->databases;
        ++sum->topLevel;
      }
      return 0;
    }
    case SQLMA_DBASE_TABLESPACES: {
      std::vector<const SimGroup*> dbs;
      if (!SelectDatabases(req, !req.name.empty(), &dbs)) break;
      for (const SimGroup* db : dbs) {
        BeginWrapper(enc, kGrpTablespaceList, {db});
        for (const SimGroup& ts : db->children) {
          if (ts.element == kGrpTablespace) {
            PutHealthGroup(enc, ts, {kElTablespaceName}, {kGrpContainer});
          }
        }
        enc.EndGroup();
        ++sum->topLevel;
      }
      return 0;
    }
    default:
      *token = "iSnapshotClass";
      return kSqlBadMonParm;
  }
  *token = req.name;
  return kSqlDbNotFound;
}

// Writes one application with its nested groups.
void PutAppl(StreamEncoder& enc, const SimGroup& appl, const SimGroup& db) {
  enc.BeginGroup(kGrpAppl);
  PutValues(enc, appl);
  for (const SimGroup& c : appl.children) {
    if (c.element == kGrpApplInfo) {
      enc.BeginGroup(kGrpApplInfo);
      PutValues(enc, c, &db, kDbIdentity, 3);
      enc.EndGroup();
    } else if (c.element == kGrpAgent || c.element == kGrpStmt || c.element == kGrpLockWait ||
               c.element == kGrpMemoryPool) {
      PutGroup(enc, c, {});
    }
  }
  enc.EndGroup();
}

int32_t BuildNormal(StreamEncoder& enc, const SimSnapRequest& req, std::string* token,
                    SimSnapSummary* sum) {
  const uint32_t t = req.objType;
  if (t == SQLMA_DB2) {
    for (const SimGroup* g : TopGroups(kGrpDb2)) {
      enc.BeginGroup(kGrpDb2);
      PutValues(enc, *g);
      PutSwitchList(enc);
      for (const SimGroup& c : g->children) {
        if (c.element == kGrpFcm || c.element == kGrpMemoryPool) PutGroup(enc, c, {});
      }
      enc.EndGroup();
      ++sum->topLevel;
    }
    return 0;
  }
  if (t == SQLMA_DCS_DBASE || t == SQLMA_DCS_DBASE_ALL || t == SQLMA_DCS_APPL_ALL ||
      t == SQLMA_DCS_DBASE_APPLS || t == SQLMA_DCS_APPLINFO_ALL) {
    bool named = t == SQLMA_DCS_DBASE || t == SQLMA_DCS_DBASE_APPLS;
    bool found = false;
    for (const SimGroup* dcs : TopGroups(kGrpDcsDbase)) {
      if (named && !SameName(dcs->Text(kElDcsDbName), req.name)) continue;
      found = true;
      if (t == SQLMA_DCS_DBASE || t == SQLMA_DCS_DBASE_ALL) {
        PutGroup(enc, *dcs, {});
        ++sum->topLevel;
        continue;
      }
      for (const SimGroup& appl : dcs->children) {
        if (appl.element != kGrpDcsAppl) continue;
        if (t == SQLMA_DCS_APPLINFO_ALL) {
          if (const SimGroup* info = Child(appl, kGrpDcsApplInfo)) PutGroup(enc, *info, {});
        } else {
          PutGroup(enc, appl, {kGrpDcsApplInfo, kGrpDcsStmt});
        }
        ++sum->topLevel;
      }
    }
    if (named && !found) {
      *token = req.name;
      return kSqlDbNotFound;
    }
    return 0;
  }

  // Everything else belongs to databases.
  bool named = t == SQLMA_DBASE || t == SQLMA_DBASE_APPLS || t == SQLMA_DBASE_APPLINFO ||
               t == SQLMA_DBASE_REMOTE || t == SQLMA_DBASE_APPLS_REMOTE ||
               t == SQLMA_DBASE_BUFFERPOOLS ||
               ((t == SQLMA_DBASE_TABLES || t == SQLMA_DBASE_LOCKS ||
                 t == SQLMA_DBASE_TABLESPACES) && !req.name.empty());
  std::vector<const SimGroup*> dbs;
  switch (t) {
    case SQLMA_DBASE: case SQLMA_DBASE_ALL: case SQLMA_APPL: case SQLMA_AGENT_ID:
    case SQLMA_DBASE_TABLES: case SQLMA_DBASE_APPLS: case SQLMA_DBASE_APPLINFO:
    case SQLMA_DBASE_LOCKS: case SQLMA_APPL_ALL: case SQLMA_APPLINFO_ALL:
    case SQLMA_DBASE_TABLESPACES: case SQLMA_DBASE_BUFFERPOOLS: case SQLMA_BUFFERPOOLS_ALL:
    case SQLMA_DBASE_REMOTE: case SQLMA_DBASE_REMOTE_ALL: case SQLMA_DBASE_APPLS_REMOTE:
    case SQLMA_APPL_REMOTE_ALL:
      break;
    default:
      *token = "obj_type";
      return kSqlBadMonParm;
  }
  if (!SelectDatabases(req, named, &dbs)) {
    *token = req.name;
    return kSqlDbNotFound;
  }
  for (const SimGroup* db : dbs) {
    switch (t) {
      case SQLMA_DBASE:
      case SQLMA_DBASE_ALL:
        enc.BeginGroup(kGrpDbase);
        PutValues(enc, *db);
        for (const SimGroup& c : db->children) {
          if (c.element == kGrpMemoryPool || c.element == kGrpStoPath) PutGroup(enc, c, {});
        }
        enc.EndGroup();
        ++sum->databases;
        ++sum->topLevel;
        break;
      case SQLMA_APPL:
      case SQLMA_AGENT_ID:
      case SQLMA_DBASE_APPLS:
      case SQLMA_APPL_ALL:
        for (const SimGroup& appl : db->children) {
          if (appl.element != kGrpAppl) continue;
          const SimGroup* info = Child(appl, kGrpApplInfo);
          if (t == SQLMA_APPL && !(info && info->Text(kElApplId) == req.name)) continue;
          if (t == SQLMA_AGENT_ID && !(info && info->Num(kElAgentId) == req.agentId)) continue;
          PutAppl(enc, appl, *db);
          ++sum->applications;
          ++sum->topLevel;
        }
        break;
      case SQLMA_DBASE_APPLINFO:
      case SQLMA_APPLINFO_ALL:
        for (const SimGroup& appl : db->children) {
          const SimGroup* info = appl.element == kGrpAppl ? Child(appl, kGrpApplInfo) : nullptr;
          if (info == nullptr) continue;
          enc.BeginGroup(kGrpApplInfo);
          PutValues(enc, *info, db, kDbIdentity, 3);
          enc.EndGroup();
          ++sum->topLevel;
        }
        break;
      case SQLMA_DBASE_TABLES:
        BeginWrapper(enc, kGrpTableList, {db});
        for (const SimGroup& c : db->children) {
          if (c.element == kGrpTable) PutGroup(enc, c, {});
        }
        enc.EndGroup();
        ++sum->topLevel;
        break;
      case SQLMA_DBASE_TABLESPACES:
        BeginWrapper(enc, kGrpTablespaceList, {db});
        for (const SimGroup& c : db->children) {
          if (c.element == kGrpTablespace) {
            PutGroup(enc, c, {kGrpContainer, kGrpRange, kGrpRangeContainer, kGrpTsNodeinfo});
          }
        }
        enc.EndGroup();
        ++sum->topLevel;
        break;
      case SQLMA_DBASE_LOCKS:
        BeginWrapper(enc, kGrpDbLockList, {db});
        for (const SimGroup& appl : db->children) {
          if (appl.element != kGrpAppl) continue;
          BeginWrapper(enc, kGrpApplLockList, {Child(appl, kGrpApplInfo), &appl});
          for (const SimGroup& c : appl.children) {
            if (c.element == kGrpLock || c.element == kGrpLockWait) PutGroup(enc, c, {});
          }
          enc.EndGroup();
        }
        enc.EndGroup();
        ++sum->topLevel;
        break;
      case SQLMA_DBASE_BUFFERPOOLS:
      case SQLMA_BUFFERPOOLS_ALL:
        for (const SimGroup& c : db->children) {
          if (c.element != kGrpBufferpool) continue;
          enc.BeginGroup(kGrpBufferpool);
          PutValues(enc, c, db, kDbIdentity, 3);
          for (const SimGroup& n : c.children) {
            if (n.element == kGrpBpNodeinfo) PutGroup(enc, n, {});
          }
          enc.EndGroup();
          ++sum->topLevel;
        }
        break;
      case SQLMA_DBASE_REMOTE:
      case SQLMA_DBASE_REMOTE_ALL:
        for (const SimGroup& c : db->children) {
          if (c.element == kGrpDbaseRemote) {
            PutGroup(enc, c, {});
            ++sum->topLevel;
          }
        }
        break;
      default:  // remote applications: the instance has none to show
        break;
    }
  }
  return 0;
}

}  // namespace

// Writes one value in the data type DB2 sends it in.
void SimPutValue(StreamEncoder& enc, const SimValue& v) {
  switch (v.kind) {
    // One-byte numbers travel as 32-bit values; the converters read them so.
    case StorageKind::U8: enc.U32(v.element, static_cast<uint32_t>(v.num & 0xFF)); break;
    case StorageKind::I8: enc.I32(v.element, static_cast<int8_t>(v.num & 0xFF)); break;
    case StorageKind::CHAR:
      if (v.element == kElHiValue) {
        enc.I64(v.element, static_cast<int64_t>(v.num));
      } else {
        enc.U8(v.element, static_cast<uint8_t>(v.num & 0xFF));
      }
      break;
    case StorageKind::U16: enc.U16(v.element, static_cast<uint16_t>(v.num)); break;
    case StorageKind::I16: enc.I16(v.element, static_cast<int16_t>(v.num)); break;
    case StorageKind::U32: enc.U32(v.element, static_cast<uint32_t>(v.num)); break;
    case StorageKind::I32: enc.I32(v.element, static_cast<int32_t>(v.num)); break;
    case StorageKind::U64: enc.U64(v.element, v.num); break;
    case StorageKind::I64: enc.I64(v.element, static_cast<int64_t>(v.num)); break;
    case StorageKind::STRING: enc.Char(v.element, v.text); break;
    case StorageKind::TIME:
    case StorageKind::ELAPSED: enc.Time(v.element, v.seconds, v.microsec); break;
    default: break;  // nothing in a snapshot stream
  }
}

int32_t SimBuildSnapshot(const SimSnapRequest& req, std::vector<uint8_t>* out,
                         std::string* token, SimSnapSummary* summary) {
  SimSnapSummary sum;
  StreamEncoder enc(out);
  out->clear();
  enc.BeginGroup(kGrpCollected);
  PutCollectedValues(enc, req);
  int32_t rc = req.health ? BuildHealth(enc, req, token, &sum) : BuildNormal(enc, req, token, &sum);
  enc.EndAll();
  if (rc != 0) out->clear();
  if (summary) *summary = sum;
  return rc;
}

namespace {

// Zeroes the 64-bit counters of g and its nested groups and stamps their reset time.
void ResetGroup(SimGroup* g, const sqlm_timestamp& now) {
  for (SimValue& v : g->values) {
    if (v.kind == StorageKind::U64 || v.kind == StorageKind::I64) v.num = 0;
  }
  if (SimFindField(g->element, "last_reset") != nullptr) {
    SimSetTime(g, "last_reset", now.seconds, static_cast<int32_t>(now.microsec));
  }
  for (SimGroup& c : g->children) ResetGroup(&c, now);
}

}  // namespace

int32_t SimResetCounters(const std::string& alias) {
  sqlm_timestamp now = Db2SimNow();
  bool found = false;
  for (SimGroup& g : g_db2sim.inst.top) {
    bool isDb = g.element == kGrpDbase;
    if (alias.empty() || (isDb && (SameName(g.Text(kElInputDbAlias), alias) ||
                                   SameName(g.Text(kElDbName), alias)))) {
      ResetGroup(&g, now);
      found = found || isDb;
    }
  }
  return alias.empty() || found ? 0 : kSqlDbNotFound;
}
