// The DB2 client API as dbprobe uses it: the calls, structures and constants of
// DB2's published headers (sqlmon.h, sqlenv.h, sqlutil.h, db2ApiDf.h, sql.h),
// narrowed to what the snapshot, configuration and alert sources need. The
// calls themselves are listed once, in DBPROBE_DB2_CALLS: the sources call them
// through the loader's forwarders (db2_calls.h), which reach the client
// library loaded at run time (db2_client.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "stream/sqlca.h"

extern "C" {

// DB2's integer names.
typedef uint8_t sqluint8;
typedef int16_t sqlint16;
typedef uint16_t sqluint16;
typedef int32_t sqlint32;
typedef uint32_t sqluint32;
typedef int64_t sqlint64;
typedef uint64_t sqluint64;
typedef uint32_t db2Uint32;
typedef int32_t db2Int32;
typedef int SQL_API_RC;

// ---------------------------------------------------------------------------
// API and monitor stream versions
// ---------------------------------------------------------------------------

// Structure versions accepted by db2GetSnapshot and db2GetAlertCfg.
#define db2Version601 6010000
#define db2Version710 7010000
#define db2Version810 8010000
#define db2Version820 8020000
#define db2Version910 9010000

// Monitor data versions (the iVersion of a snapshot request, the
// server_version of a server, the version word of an event log), numbered as
// DB2's sqlmon.h numbers them: each release's name, not the release number.
#define SQLM_DBMON_VERSION1 1
#define SQLM_DBMON_VERSION2 2
#define SQLM_DBMON_VERSION5 3
#define SQLM_DBMON_VERSION5_2 4
#define SQLM_DBMON_VERSION6 5
#define SQLM_DBMON_VERSION7 6
#define SQLM_DBMON_VERSION8 7
#define SQLM_DBMON_VERSION9 8
#define SQLM_DBMON_VERSION9_5 9

// Snapshot classes (db2GetSnapshotData.iSnapshotClass).
#define SQLM_CLASS_DEFAULT 0
#define SQLM_CLASS_HEALTH 1
#define SQLM_CLASS_HEALTH_WITH_DETAIL 2

// Node numbers for a snapshot request.
#define SQLM_CURRENT_NODE (-1)
#define SQLM_ALL_NODES (-2)

// Output formats written to *poOutputFormat.
#define SQLM_STREAM_STATIC_FORMAT 0
#define SQLM_STREAM_DYNAMIC_FORMAT 1

// ---------------------------------------------------------------------------
// Monitor request (sqlma) and object types
// ---------------------------------------------------------------------------

// Object name room in a request: CHAR(36) in DB2's documentation of sqlma up
// to version 7; CHAR(128) in that of version 10.1 (and in 9.5's sqlmon.h).
#define SQLM_OBJECT_SZ 36
#define SQLM_OBJECT_SZ_LONG 128
#define SQLM_IDENT_SZ 20   // identifier room in sqlm_collected

// Snapshot request object types.
#define SQLMA_DB2 1                    // the instance
#define SQLMA_DBASE 2                  // one database
#define SQLMA_APPL 3                   // one application by id
#define SQLMA_AGENT_ID 4               // one application by agent id
#define SQLMA_DBASE_TABLES 5           // tables of a database
#define SQLMA_DBASE_APPLS 6            // applications of a database
#define SQLMA_DBASE_APPLINFO 7         // application summaries of a database
#define SQLMA_DBASE_LOCKS 8            // locks of a database
#define SQLMA_DBASE_ALL 9              // every active database
#define SQLMA_APPL_ALL 10              // every application
#define SQLMA_APPLINFO_ALL 11          // every application summary
#define SQLMA_DCS_APPLINFO_ALL 12      // every DCS application summary
#define SQLMA_DBASE_TABLESPACES 13     // table spaces of a database
#define SQLMA_DBASE_BUFFERPOOLS 22     // buffer pools of a database
#define SQLMA_BUFFERPOOLS_ALL 23       // every buffer pool
#define SQLMA_DCS_APPL_ALL 30          // every DCS application
#define SQLMA_DCS_DBASE_APPLS 33       // DCS applications of a DCS database
#define SQLMA_DCS_DBASE 34             // one DCS database
#define SQLMA_DCS_DBASE_ALL 35         // every DCS database
#define SQLMA_DBASE_REMOTE 37          // remote data sources of a database
#define SQLMA_DBASE_REMOTE_ALL 38      // every remote data source
#define SQLMA_DBASE_APPLS_REMOTE 39    // remote applications of a database
#define SQLMA_APPL_REMOTE_ALL 40       // every remote application

// One object of a snapshot request.
typedef struct sqlm_obj_struct {
  sqluint32 agent_id;             // application handle (0: none)
  sqluint32 obj_type;             // SQLMA_ object type
  char object[SQLM_OBJECT_SZ];    // database alias or empty
} sqlm_obj_struct;

// A snapshot request: a count followed by that many objects (dbprobe sends one).
typedef struct sqlma {
  sqluint32 obj_num;
  sqlm_obj_struct obj_var[1];
} sqlma;

// The one-object request dbprobe sends, laid out so that a client of either
// object room reads it whole: the name (a database alias of at most 8
// characters) and its terminating zeros lie within the first 36 bytes, and
// the room goes on, zero, to 128. A client reads past a request's last
// object only by its room, so the short layout ignores the rest.
typedef struct sqlma_one {
  sqluint32 obj_num;
  sqluint32 agent_id;
  sqluint32 obj_type;
  char object[SQLM_OBJECT_SZ_LONG];
} sqlma_one;

// ---------------------------------------------------------------------------
// Monitor switches, collected area
// ---------------------------------------------------------------------------

// A point in time as the monitor reports it.
typedef struct sqlm_timestamp {
  sqluint32 seconds;   // seconds since 1970-01-01 UTC
  sqluint32 microsec;  // microseconds
} sqlm_timestamp;

#define SQLM_OFF 0   // switch off (input and output state)
#define SQLM_ON 1    // switch on
#define SQLM_HOLD 2  // input state: leave the switch as it is

// Switch group indexes, in DB2's order.
#define SQLM_UOW_SW 0
#define SQLM_STATEMENT_SW 1
#define SQLM_TABLE_SW 2
#define SQLM_BUFFER_POOL_SW 3
#define SQLM_LOCK_SW 4
#define SQLM_SORT_SW 5
#define SQLM_TIMESTAMP_SW 6
#define SQLM_NUM_GROUPS 7

// One monitor switch of sqlmon: requested state in, resulting state and set time out.
typedef struct sqlm_recording_group {
  sqluint32 input_state;
  sqluint32 output_state;
  sqlm_timestamp start_time;
} sqlm_recording_group;

// Summary of the instance that sqlmonss fills alongside the stream.
typedef struct sqlm_collected {
  sqluint32 size;                                 // bytes of the stream written
  sqluint32 db2;                                  // instance groups in the stream
  sqluint32 databases;
  sqluint32 table_databases;
  sqluint32 lock_databases;
  sqluint32 applications;
  sqluint32 applinfos;
  sqluint32 dcs_applinfos;
  sqluint32 server_db2_type;                      // SQLF_NT_ node type
  sqlm_timestamp time_stamp;                      // when the snapshot was taken
  sqlm_recording_group group_states[SQLM_NUM_GROUPS];
  char server_prdid[SQLM_IDENT_SZ];               // product id, "SQL09010"
  char server_nname[SQLM_IDENT_SZ];               // node name
  char server_instance_name[SQLM_IDENT_SZ];       // instance name, blank padded
  char reserved[22];
  sqluint16 node_number;
  sqlint32 time_zone_disp;                        // seconds east of UTC
  sqluint32 num_top_level_structs;
  sqluint32 tablespace_databases;
  sqluint32 server_version;                       // SQLM_DBMON_VERSION of the server
} sqlm_collected;

// Parameters of db2GetSnapshot.
typedef struct db2GetSnapshotData {
  void* piSqlmaData;                  // the request (sqlma)
  struct sqlm_collected* poCollectedData;  // filled only for streams below version 6
  void* poBuffer;                     // receives the stream
  db2Uint32 iVersion;                 // SQLM_DBMON_VERSION asked for
  db2Int32 iBufferSize;               // bytes available at poBuffer
  db2Uint32 iStoreResult;             // 0: do not keep the snapshot on the server
  db2Int32 iNodeNumber;               // SQLM_CURRENT_NODE, SQLM_ALL_NODES or a node
  db2Uint32* poOutputFormat;          // receives SQLM_STREAM_ format (may be null)
  db2Uint32 iSnapshotClass;           // SQLM_CLASS_
} db2GetSnapshotData;

// Takes a snapshot (older call; version SQLM_DBMON_VERSION2 or 4 style).
// (call sqlmonss, in DBPROBE_DB2_CALLS below)

// Takes a snapshot (pParmStruct is a db2GetSnapshotData).
// (call db2GetSnapshot, in DBPROBE_DB2_CALLS below)

// Sets or queries the monitor switches: group_states has SQLM_NUM_GROUPS entries.
// (call sqlmon, in DBPROBE_DB2_CALLS below)

// Resets monitor counters: of every database (reset_all 1) or of db_alias (0).
// (call sqlmrset, in DBPROBE_DB2_CALLS below)

// ---------------------------------------------------------------------------
// Instance attachment
// ---------------------------------------------------------------------------

// Attaches to an instance (null node: the default instance).
// (call sqleatin_api, in DBPROBE_DB2_CALLS below)

// ---------------------------------------------------------------------------
// Configuration (sqlfxsys, sqlfxdb)
// ---------------------------------------------------------------------------

// One configuration value asked for: its token and where DB2 writes the value.
struct sqlfupd {
  unsigned short token;
  char* ptrvalue;
};

// Tokens read by name (the full lists are held by the configuration source).
#define SQLF_KTN_NODETYPE 100   // database manager node type (u16)
#define SQLF_KTN_RELEASE 101    // database manager release level (u16, release in the high byte)
#define SQLF_DBTN_RELEASE 102   // database release level (u16, release in the high byte)
#define SQLF_DBTN_COUNTRY 100   // database territory code (u16)
#define SQLF_DBTN_CODEPAGE 101  // database code page (u16)

// Release levels held in the high byte of SQLF_KTN_RELEASE / SQLF_DBTN_RELEASE.
#define SQLF_RELEASE_V5 0x0600
#define SQLF_RELEASE_V6 0x0700
#define SQLF_RELEASE_V7 0x0800
#define SQLF_RELEASE_V8 0x0a00
#define SQLF_RELEASE_V9 0x0b00

// Reads database manager configuration values.
// (call sqlfxsys, in DBPROBE_DB2_CALLS below)

// Reads configuration values of database pDbAlias.
// (call sqlfxdb, in DBPROBE_DB2_CALLS below)

// ---------------------------------------------------------------------------
// System database directory
// ---------------------------------------------------------------------------

#define SQL_ALIAS_SZ 8
#define SQL_DBNAME_SZ 8
#define SQL_DRIVE_SZ 215
#define SQL_INAME_SZ 8
#define SQL_NNAME_SZ 8
#define SQL_DBTYP_SZ 20
#define SQL_CMT_SZ 30
#define SQL_DIR_NAME_SZ 255
#define SQL_DCEPRIN_SZ 1024

// Directory entry types.
#define SQL_INDIRECT '0'
#define SQL_REMOTE '1'
#define SQL_HOME '2'
#define SQL_DCE '3'

// Authentication types.
#define SQL_AUTHENTICATION_SERVER 0
#define SQL_AUTHENTICATION_CLIENT 1

// One entry of the system database directory (texts blank padded, not terminated).
struct sqledinfo {
  char alias[SQL_ALIAS_SZ];
  char dbname[SQL_DBNAME_SZ];
  char drive[SQL_DRIVE_SZ];
  char intname[SQL_INAME_SZ];
  char nodename[SQL_NNAME_SZ];
  char dbtype[SQL_DBTYP_SZ];
  char comment[SQL_CMT_SZ];
  short com_codepage;
  char type;                       // SQL_INDIRECT, SQL_REMOTE, SQL_HOME, SQL_DCE
  unsigned short authentication;
  char glbdbname[SQL_DIR_NAME_SZ];
  char dceprincipal[SQL_DCEPRIN_SZ];
  short cat_nodenum;
  short nodenum;
};

// Opens a scan of the database directory (null path: the system directory).
// (call sqledosd_api, in DBPROBE_DB2_CALLS below)
// Next entry of the scan; *ppDbDirEntry stays valid until the scan is closed.
// (call sqledgne_api, in DBPROBE_DB2_CALLS below)
// Closes the scan.
// (call sqledcls_api, in DBPROBE_DB2_CALLS below)

// ---------------------------------------------------------------------------
// Health alert configuration
// ---------------------------------------------------------------------------

// Object types of db2GetAlertCfg as dbprobe passes them.
#define DB2ALERTCFG_OBJTYPE_DBM 0          // the instance
#define DB2ALERTCFG_OBJTYPE_DATABASE 1     // one database (piDbName)
#define DB2ALERTCFG_OBJTYPE_TABLESPACES 1002
#define DB2ALERTCFG_OBJTYPE_TS_CONTAINERS 1003

#define DB2ALERTCFG_NOT_DEFAULT 0
#define DB2ALERTCFG_DEFAULT 1

struct db2AlertTaskAction;
struct db2AlertScriptAction;

// One health indicator's alert settings.
typedef struct db2GetAlertCfgInd {
  db2Uint32 ioIndicatorID;
  sqlint64 oAlarm;
  sqlint64 oWarning;
  db2Uint32 oSensitivity;
  char* poFormula;
  db2Uint32 oActionEnabled;
  db2Uint32 oCheckThresholds;
  db2Uint32 oNumTaskActions;
  struct db2AlertTaskAction* poTaskActions;
  db2Uint32 oNumScriptActions;
  struct db2AlertScriptAction* poScriptActions;
  db2Uint32 oDefault;
} db2GetAlertCfgInd;

// Parameters of db2GetAlertCfg; the indicators are allocated by the call and
// released by db2GetAlertCfgFree.
typedef struct db2GetAlertCfgData {
  db2Uint32 iObjType;
  char* piObjName;
  db2Uint32 iDefault;
  char* piDbname;
  db2Uint32 ioNumIndicators;
  struct db2GetAlertCfgInd* pioIndicators;
} db2GetAlertCfgData;

// Reads alert settings (pParmStruct is a db2GetAlertCfgData).
// (call db2GetAlertCfg, in DBPROBE_DB2_CALLS below)
// Releases what db2GetAlertCfg allocated.
// (call db2GetAlertCfgFree, in DBPROBE_DB2_CALLS below)

// ---------------------------------------------------------------------------
// Message texts
// ---------------------------------------------------------------------------

// Text of the message for an sqlca's SQL code, broken into lines of LineWidth
// (0: no breaks). Returns the text's length (> 0), or a negative code:
// -1 no room, -2 the sqlca holds no error (code 0), -3 message file missing,
// -4 BufferSize or LineWidth negative, -5 sqlca not valid, -6 buffer null.
// (call sqlaintp_api, in DBPROBE_DB2_CALLS below)

// Text of the message for an SQLSTATE (5 characters, or a terminated 2-character
// class). Returns the text's length (> 0) or a negative code as sqlaintp_api.
// (call sqlogstt, in DBPROBE_DB2_CALLS below)

}  // extern "C"

// Every call of the client library dbprobe makes, with its parameters and the
// names that forward them: X(name, (parameters), (arguments)). The loader
// resolves each by name; the stand-in library exports each with C linkage.
#define DBPROBE_DB2_CALLS(X) \
  X(sqlmonss, (sqluint32 version, char* reserved, struct sqlma* sqlma_ptr, sqluint32 buffer_length, void* buffer_area, struct sqlm_collected* collected, struct sqlca* sqlca), \
    (version, reserved, sqlma_ptr, buffer_length, buffer_area, collected, sqlca)) \
  X(db2GetSnapshot, (db2Uint32 versionNumber, void* pParmStruct, struct sqlca* pSqlca), \
    (versionNumber, pParmStruct, pSqlca)) \
  X(sqlmon, (sqluint32 version, char* reserved, struct sqlm_recording_group group_states[], struct sqlca* sqlca), \
    (version, reserved, group_states, sqlca)) \
  X(sqlmrset, (sqluint32 version, char* reserved, sqluint32 reset_all, char* db_alias, struct sqlca* sqlca), \
    (version, reserved, reset_all, db_alias, sqlca)) \
  X(sqleatin_api, (char* pNodeName, char* pUserName, char* pPassword, struct sqlca* pSqlca), \
    (pNodeName, pUserName, pPassword, pSqlca)) \
  X(sqlfxsys, (unsigned short NumItems, struct sqlfupd* pItemList, struct sqlca* pSqlca), \
    (NumItems, pItemList, pSqlca)) \
  X(sqlfxdb, (char* pDbAlias, unsigned short NumItems, struct sqlfupd* pItemList, struct sqlca* pSqlca), \
    (pDbAlias, NumItems, pItemList, pSqlca)) \
  X(sqledosd_api, (char* pDbPath, unsigned short* pHandle, unsigned short* pNumEntries, struct sqlca* pSqlca), \
    (pDbPath, pHandle, pNumEntries, pSqlca)) \
  X(sqledgne_api, (unsigned short Handle, struct sqledinfo** ppDbDirEntry, struct sqlca* pSqlca), \
    (Handle, ppDbDirEntry, pSqlca)) \
  X(sqledcls_api, (unsigned short Handle, struct sqlca* pSqlca), \
    (Handle, pSqlca)) \
  X(db2GetAlertCfg, (db2Uint32 versionNumber, void* pParmStruct, struct sqlca* pSqlca), \
    (versionNumber, pParmStruct, pSqlca)) \
  X(db2GetAlertCfgFree, (db2Uint32 versionNumber, void* pParmStruct, struct sqlca* pSqlca), \
    (versionNumber, pParmStruct, pSqlca)) \
  X(sqlaintp_api, (char* pBuffer, short BufferSize, short LineWidth, const char* pMsgFileName, struct sqlca* pSqlca), \
    (pBuffer, BufferSize, LineWidth, pMsgFileName, pSqlca)) \
  X(sqlogstt, (char* pBuffer, short BufferSize, short LineWidth, char* pSqlstate), \
    (pBuffer, BufferSize, LineWidth, pSqlstate))

// ---------------------------------------------------------------------------
// SQL codes the instance answers with
// ---------------------------------------------------------------------------
constexpr int32_t kSqlOk = 0;
constexpr int32_t kSqlNoData = 100;
constexpr int32_t kSqlBufferFull = 1606;         // SQL1606W monitor output buffer too small
constexpr int32_t kSqlNoMonData = 1611;          // SQL1611W the monitor returned no data
constexpr int32_t kSqlBadMonParm = -1610;        // SQL1610N monitor parameter not valid (token)
constexpr int32_t kSqlBadCfgToken = -5060;       // SQL5060N configuration token not valid
constexpr int32_t kSqlSecurityFailed = -30082;   // SQL30082N user id or password not valid
constexpr int32_t kSqlDbNotFound = -1013;        // SQL1013N database alias not found
constexpr int32_t kSqlNodeNotFound = -1097;      // SQL1097N node name not found
constexpr int32_t kSqlNotStarted = -1032;        // SQL1032N database manager not started
constexpr int32_t kSqlBadParameter = -2032;      // SQL2032N a parameter is not valid (token)
constexpr int32_t kSqlDirScanEnd = 1014;         // SQL1014W no more directory entries
constexpr int32_t kSqlNoDirectory = -1031;       // SQL1031N database directory not found
constexpr int32_t kSqlNoAuthority = -1092;       // SQL1092N the user lacks the authority

// Sizes the callers rely on.
static_assert(sizeof(sqlma) == 48, "one-object request of the short layout is 48 bytes");
static_assert(sizeof(sqlma_one) == 140, "one-object request of the long layout is 140 bytes");
static_assert(offsetof(sqlma_one, object) == offsetof(sqlma, obj_var[0].object), "both layouts");
static_assert(sizeof(sqlm_recording_group) == 16, "switch group is four words");
static_assert(offsetof(sqledinfo, intname) == 231, "directory entry layout");
static_assert(offsetof(sqledinfo, com_codepage) == 298, "directory entry layout");
static_assert(offsetof(sqledinfo, authentication) == 302, "directory entry layout");
static_assert(offsetof(sqledinfo, dceprincipal) == 559, "directory entry layout");
static_assert(offsetof(sqledinfo, cat_nodenum) == 1584, "directory entry layout");
static_assert(sizeof(sqledinfo) == 1588, "directory entry layout");
