// The data model of the simulated DB2 instance: monitor groups as trees of
// values named by DB2 element, plus the instance's identity, configuration,
// directory, alert settings and fault settings.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/db2/db2api.h"
#include "stream/record_desc.h"

// One element value of a monitor group; the kind comes from the record tables.
struct SimValue {
  uint16_t element = 0;
  StorageKind kind = StorageKind::U32;
  uint64_t num = 0;        // numbers and characters (bit pattern of signed values)
  uint32_t seconds = 0;    // time values
  int32_t microsec = 0;
  std::string text;        // texts
};

// One monitor group with its values and nested groups, in stream order.
struct SimGroup {
  uint16_t element = 0;
  std::vector<SimValue> values;
  std::vector<SimGroup> children;

  // The value of an element, or nullptr.
  const SimValue* Find(uint16_t id) const;
  // The text of an element ("" when absent).
  std::string Text(uint16_t id) const;
  // The number of an element (0 when absent).
  uint64_t Num(uint16_t id) const;
  // Appends a nested group and returns it.
  SimGroup& Add(uint16_t id);
};

// Group element ids of the monitor stream.
enum SimGroupId : uint16_t {
  kGrpDb2 = 1, kGrpFcm = 2, kGrpApplInfo = 4, kGrpAppl = 5, kGrpDcsApplInfo = 6,
  kGrpDcsAppl = 7, kGrpDcsStmt = 8, kGrpAgent = 10, kGrpLockWait = 11, kGrpDcsDbase = 12,
  kGrpDbase = 13, kGrpTable = 15, kGrpLock = 16, kGrpTablespace = 17, kGrpBufferpool = 18,
  kGrpCollected = 20, kGrpSwitchList = 21, kGrpUowSw = 22, kGrpTableList = 28,
  kGrpTablespaceList = 29, kGrpApplLockList = 31, kGrpDbLockList = 32, kGrpStmt = 33,
  kGrpDbaseRemote = 34, kGrpTimestampSw = 38, kGrpMemoryPool = 40, kGrpContainer = 42,
  kGrpRange = 43, kGrpRangeContainer = 44, kGrpTsNodeinfo = 45, kGrpHealthIndicator = 46,
  kGrpHealthHist = 47, kGrpBpNodeinfo = 48, kGrpStoPath = 57,
};

// Element ids the instance reads or writes by number.
enum SimElemId : uint16_t {
  kElTimeStamp = 200, kElLastReset = 208, kElDb2startTime = 209, kElDbConnTime = 210,
  kElSwitchSetTime = 230, kElAgentId = 302, kElServerDb2Type = 303, kElServerPrdid = 304,
  kElServerNname = 305, kElServerInstanceName = 306, kElNodeNumber = 307,
  kElTimeZoneDisp = 308, kElServerVersion = 309, kElApplId = 314, kElInputDbAlias = 319,
  kElDbName = 321, kElDbPath = 322, kElOutputState = 344, kElLocksHeld = 419,
  kElLocksWaiting = 426, kElApplsCurCons = 458,
};

// Configuration levels in DB2's order: base, v5.2, v6.1, v7.1, v7.2, v8.1, v8.2, v9.1.
constexpr int kCfgLevelCount = 8;
// Level names as the scenario file writes them.
extern const char* const kCfgLevelNames[kCfgLevelCount];

// One configuration value set for a token: a number or a text.
struct SimCfgValue {
  uint16_t token = 0;
  bool isText = false;
  uint64_t num = 0;
  std::string text;
};

// The configuration of one database.
struct SimDbCfg {
  std::string alias;                 // upper case
  uint16_t release = SQLF_RELEASE_V9;
  std::vector<SimCfgValue> values;
};

// One health indicator's alert settings for one object type.
struct SimAlert {
  uint32_t objType = 0;              // DB2ALERTCFG_OBJTYPE_ value
  uint32_t id = 0;
  int64_t alarm = 0;
  int64_t warning = 0;
  uint32_t sensitivity = 0;
  std::string formula;
};

// Fault settings: answers the instance gives instead of data.
struct SimFaults {
  // Above it: SQL1610N "version"; 0: the version of the release the product id names.
  uint32_t highestMonVersion = 0;
  std::map<std::string, int32_t> forced;             // call name -> SQL code it answers
  int dbmRejectLevel = -1;   // first level whose tokens give SQL5060N (-1: from the release)
  // Per level: the SQL code a token list holding a token of that level
  // answers (0: none; a positive code comes with the values).
  int32_t dbmLevelFail[kCfgLevelCount] = {};
  int32_t dbLevelFail[kCfgLevelCount] = {};
  int dbRejectLevel = -1;
};

// A whole simulated instance.
struct SimInstance {
  std::string productId = "SQL09010";         // server product id
  std::string instanceName = "DB2";
  std::string nodeName;                       // server node name
  uint16_t nodeNumber = 0;
  int32_t timeZoneDisp = 0;                   // seconds east of UTC
  uint32_t serverDb2Type = 4;                 // SQLF_NT_SERVER
  uint32_t clock = 0;                         // fixed time of day (0: the real clock)
  std::string user;                           // credentials (empty: any user is accepted)
  std::string password;
  std::vector<std::string> nodes;             // catalogued node names accepted by attach
  std::vector<SimGroup> top;                  // db2 (1), dbase (13), dcs_dbase (12) groups
  uint32_t switches[SQLM_NUM_GROUPS] = {};    // switch states when the process starts
  uint16_t dbmRelease = SQLF_RELEASE_V9;
  std::vector<SimCfgValue> dbmCfg;
  std::vector<SimDbCfg> dbCfg;
  std::vector<sqledinfo> directory;
  std::vector<SimAlert> alerts;
  SimFaults faults;
};

// The record descriptor of a group id (health groups use their plain ids).
const RecordDesc* SimGroupDesc(uint16_t group);
// The group id named by a DB2 group name ("appl", "dbase", ...), or 0.
uint16_t SimGroupByName(const std::string& name);
// The DB2 group name of a group id ("appl"), or "?".
const char* SimGroupName(uint16_t group);
// The field of `group` named `name`, or nullptr.
const FieldDesc* SimFindField(uint16_t group, const std::string& name);

// Sets a value of `g` from its text form ("12", "-3", "0x1f", 'text', seconds.micro).
// Returns "" or what is wrong with the name or the value.
std::string SimSetField(SimGroup* g, const std::string& name, const std::string& value);
// Programmatic setters for the built-in instance; unknown names are a programming
// error and return false.
bool SimSetNum(SimGroup* g, const char* name, uint64_t v);
bool SimSetText(SimGroup* g, const char* name, const std::string& v);
bool SimSetTime(SimGroup* g, const char* name, uint32_t seconds, int32_t microsec);

// Fills every 64-bit counter of `g` (and its nested groups) that has no value
// yet with a plausible number derived from `seed`.
void SimFillCounters(SimGroup* g, uint32_t seed);

// The monitor data version the instance reports as its server_version and
// serves at most: that of the DB2 release its product id names (DB2 5.0 to
// 9.5, version 9.1's for an unknown id), or the scenario's
// highest_monitor_version when one is set.
uint32_t SimServerMonVersion(const SimInstance& in);
