// Run options: everything one call asks for, with a status word per option
// (0 not accepted, 1 accepted, 2 given). Each call owns one (run/run_context.h),
// reset at its start and filled by the parser.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/context_slot.h"

// Options in the order of their status words.
enum ParmOpt : int {
  kOptP, kOptD, kOptPATH, kOptCFG, kOptO, kOptTYPE, kOptM, kOptE, kOptC, kOptSORT,
  kOptX, kOptS, kOptNAME2, kOptNAME1, kOptNAME3, kOptDB, kOptNODE, kOptUSER, kOptPW,
  kOptSORTFN, kOptSERVER, kOptDETAIL, kOptSNAPSHOT, kOptMONITOR, kOptDEL, kOptNOHDR,
  kOptSQL, kOptV, kOptCONFIGURATION, kOptLIST, kOptPORT, kOptDUMP, kOptCSV, kOptCHARDEL,
  kOptSUMMARY, kOptPERFMON, kOptFILE, kOptVERSION, kOptFORMAT, kOptSCHEMA, kOptTABLE,
  kOptCATALOG, kOptTS1, kOptTS2, kOptLSN1, kOptLSN2, kOptI, kOptSLEEP, kOptCHG, kOptOSUM,
  kOptHEALTH, kOptALERT, kOptIDVER,
  kOptCount
};

// Status word values.
constexpr uint16_t kParmRejected = 0;
constexpr uint16_t kParmAccepted = 1;
constexpr uint16_t kParmGiven = 2;

// Number of per-record-type marks.
constexpr int kTypeMarks = 100;

// The run options record. Text fields hold their maximum length plus the NUL.
struct Parms {
  char programName[30] = "dbprobe";  // never reset; slot 0 of every argument vector
  char parmSetId[10] = {};            // "PARM00033"
  const char* bannerText = "";        // set by the main run
  const char* aboutText = "";         // set by the main run
  int32_t memorySize = 0;             // snapshot buffer size in bytes (-M)
  int32_t printParms = 0;             // print-run-options switch (-P)
  int32_t debugLevel = 0;             // copy of the debug level (-D)
  int32_t connSummary = 0;            // Connection Summary (-E)
  int32_t collapseSql = 0;            // Collapse Dynamic SQL (-C)
  int32_t sortSql = 0;                // Sort SQL Statements (SORT)
  int32_t sleepSeconds = 0;           // SLEEP n
  int32_t sleepCount = 0;             // SLEEP n,m
  int16_t idLength = 0;               // length of the parameter-set identifier
  int16_t reserved1 = 0;
  int16_t healthType = 0;             // request codes set by the request check
  int16_t snapType = 0;
  int16_t monType = 0;
  int16_t cfgType = 0;
  int16_t reserved2 = 0;
  int16_t version = 0;                // VERSION (0x0A00)
  int16_t statsByHour = 0;            // -S
  int16_t sortByOperation = 0;        // SORTFN
  int16_t serverTerminate = 0;        // SERVER
  int16_t printDetail = 0;            // DETAIL
  int16_t csvFormat = 0;              // CSV; forced on by the main run
  int16_t delFormat = 0;              // DEL; forced on by the main run
  int16_t noHeadings = 0;             // NOHDR
  int16_t sqlOnly = 0;                // SQL
  int16_t sqlExplain = 0;             // SQL EXPLAIN
  int16_t spareSwitch1 = 0;           // no option sets it
  int16_t spareSwitch2 = 0;           // no option sets it
  int16_t verbose = 0;                // -V
  int16_t postErrors = 0;             // on once the parameters are parsed (the
                                      // diagnostics follow the session's copy)
  int16_t spareSwitch3 = 0;           // no option sets it
  int16_t printInput = 0;             // DUMP
  int16_t printFormat = 0;            // FORMAT: 0 default, 1 SQL, 2 HTML
  int16_t catalog = 0;                // CATALOG
  int32_t type = 0;                   // source kind (TYPE; the request check)
  int16_t typeMarks[kTypeMarks] = {}; // 1: record type processed; -X clears
  uint16_t status[kOptCount] = {};    // one status word per option
  char charDel = '"';                 // CHARDEL
  int16_t summary = 0;                // SUMMARY
  int16_t systemPerf = 0;             // PERFMON
  int16_t headingOnTypeChange = 0;    // forced on by the main run
  char parmSetIdCopy[10] = {};
  char outputFile[256] = {};          // -O; forced to "dxcsv.del" by the main run
  char outputSummaryFile[256] = {};   // OSUM
  char path[256] = {};                // PATH (default ".")
  char cfgFile[256] = {};             // CFG: input file of snapshot/config/counter sources
  char inputFile[257] = {};           // -I, FILE
  char monitorName[33] = {};          // NAME1
  char instanceName[9] = {};          // NAME2
  char dbName[9] = {};                // DB, NAME3
  char nodeName[9] = {};              // NODE
  char userName[129] = {};            // USER
  char password[129] = {};            // PW
  char schemaName[129] = {};          // SCHEMA
  char tableName[129] = {};           // TABLE
  char snapshot[34] = {};             // SNAPSHOT request text
  char health[34] = {};               // HEALTH request text
  char alert[34] = {};                // ALERT request text
  char monitor[33] = {};              // MONITOR request text
  char configuration[34] = {};        // CONFIGURATION request text
  char list[34] = {};                 // LIST
  char port[33] = {};                 // PORT
  char startTs[27] = {};              // TS1
  char endTs[27] = {};                // TS2
  char startLsn[13] = {};             // LSN1
  char endLsn[13] = {};               // LSN2
  char editText[33] = {};             // CHG (first 32 characters)
  char idVersion[34] = {};            // IDVER
  char formatValue[257] = {};         // FORMAT, CHG
};

// The run options of the call in progress (a standby record outside a call,
// see base/context_slot.h; its program name is "dbprobe" like every record's).
inline Parms& CurrentParms() { return ContextSlot<Parms>::Get(); }

// Sets every field to its default and every status word to 0.
void ResetParms(Parms* parms);
// ResetParms followed by marking the default set of options accepted.
void ResetParmsDefault(Parms* parms);

// Parses args[1..count-1] into the record; returns 0 or the highest error
// code met (1 to 6).
int16_t parms(int count, char** args, Parms* parms);

// The first mistake of a parse made for a host's own check of its arguments:
// the parse status it gave, the option argument as given ("-DB", or a bare
// parameter) and the value it took, and for a value too long its length and
// the option's limit.
struct ParseReport {
  int16_t code = 0;
  char option[80] = {};
  char value[80] = {};
  size_t length = 0;
  size_t limit = 0;
  bool exact = false;  // the option takes exactly `limit` characters
  // A request option given a second time (with code kParseIllegalOpt): the
  // value it was given first (the second would replace it).
  bool repeated = false;
  char earlier[80] = {};
};

// The same parse without any effect beyond the record (no message printed or
// posted, no debug level set), its first mistake in `report`.
int16_t parms(int count, char** args, Parms* parms, ParseReport* report);
// Reports one note per option that was given.
void PrintParms(const Parms* parms);

// Request keyword lookups: the code of a request text, 0 when unknown.
int16_t LookupSnapshotType(const char* text);
// Monitor switch keyword (MONITOR).
int16_t LookupMonitorType(const char* text);
// Configuration keyword (CONFIGURATION).
int16_t LookupConfigType(const char* text);
// Health snapshot keyword (HEALTH).
int16_t LookupHealthType(const char* text);
// Alert configuration keyword (ALERT).
int16_t LookupAlertType(const char* text);
// The keyword of monitor switch code `code` (1 "uow" ... 8 "all"); "" when
// the code is none of them.
const char* MonitorKeywordText(int16_t code);
// The keyword of request option `opt` (SNAPSHOT, MONITOR, CONFIGURATION,
// HEALTH, ALERT) within two edits of `text`, the nearest first; nullptr when
// none is that near.
const char* NearestKeyword(ParmOpt opt, const char* text);
