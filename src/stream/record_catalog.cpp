#include "stream/record_catalog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// One catalogue entry.
struct TypeName {
  uint32_t type;
  const char* desc;
  const char* abbrev;
};

// Every named record type, in ascending type order. Types 50001 and 50020
// (health snapshot records) have no names and show as their numbers.
constexpr TypeName kTypeNames[] = {
    {1, "DB2 Instance", "DB2"},
    {2, "FCM", "FCM"},
    {3, "FCM Node", "FCMn"},
    {4, "Application Information", "Apph"},
    {5, "Application", "App"},
    {6, "DCS Application Information", "DCSApph"},
    {7, "DCS Application", "DCSApp"},
    {8, "DCS Statement", "DCSStm"},
    {9, "Subsection", "Sub"},
    {10, "Agent Information", "Agt"},
    {11, "Lock Waiting", "LkW"},
    {12, "DCS Database", "DCSDB"},
    {13, "Database", "DB"},
    {14, "Database Rollforward", "DBRol"},
    {15, "Table", "Tab"},
    {16, "Lock", "Lock"},
    {17, "Tablespace", "Tsp"},
    {18, "Bufferpool", "Buf"},
    {19, "Dynamic SQL Statement", "SQL"},
    {20, "Collected Summary", "Col"},
    {21, "List of Switches", "Lsts"},
    {22, "Unit of Work Switch", "UOWs"},
    {23, "Statement Switch", "Stms"},
    {24, "Table Switch", "Tabs"},
    {25, "Bufferpool Switch", "Bufs"},
    {26, "Lock Switch", "Lcks"},
    {27, "Sort Switch", "Srts"},
    {28, "Table List", "TabDB"},
    {29, "Tablespace List", "TspDB"},
    {30, "Dynamic SQL Statement", "SQLh"},
    {31, "List of Locks by Application", "LkApph"},
    {32, "List of Locks by Database", "LkDBh"},
    {33, "SQL Statement", "Stm"},
    {34, "Remote Data Source Information by DB", "DbRem"},
    {35, "Remote Data Source Information by Appl", "AppRem"},
    {36, "Application ID Information", "AppId"},
    {37, "Statement Level Transmission", "StmTm"},
    {38, "Timestamp Switch", "TSs"},
    {39, "Table Reorg", "TabRg"},
    {40, "Memory Pool", "Mem"},
    {41, "Tablespace Quiescer", "TspQs"},
    {42, "Tablespace Container", "TspCt"},
    {43, "Tablespace Range", "TspRn"},
    {44, "Tablespace Range Container", "TspRnCt"},
    {45, "Tablespace Node", "TspNd"},
    {46, "Health Indicator", "Hlth"},
    {47, "Health Indicator History", "HlthHst"},
    {48, "Bufferpool Node", "BufNd"},
    {49, "Utility", "Utl"},
    {50, "Health Indicator Data", "HlthHi"},
    {51, "Health Indicator History Data", "HlthHiHst"},
    {52, "Utility Progress", "UtlAct"},
    {53, "Utility Progress List", "UtlActh"},
    {54, "HADR", "Hadr"},
    {55, "Detail Logging", "Log"},
    {56, "Runtime Rollback Progress Monitor", "RolBAct"},
    {57, "Storage Group Paths", "StoGrp"},
    {58, "Storage Path Info group", "SGInf"},
    {81, "Windows Server", "Server"},
    {82, "Windows Cpu", "Cpu"},
    {83, "Windows Logical Disk", "LogDsk"},
    {84, "Windows Physical Disk", "PhysDsk"},
    {85, "Windows Network Interface", "NetIF"},
    {90, "Alert Database Manager Configuration", "AltDbm"},
    {91, "Alert Database Configuration", "AltDb"},
    {92, "Alert Tablespace Configuration", "AltTsp"},
    {93, "Alert Container Configuration", "AltCont"},
    {95, "Database Memory", "MemDb"},
    {96, "Database Manager Memory", "MemDbm"},
    {97, "Database Directory", "DbDir"},
    {98, "Database Manager Configuration", "DbmCfg"},
    {99, "Database Configuration", "DbCfg"},
    {100, "Database Event", "DB "},
    {101, "Connection Event", "Con"},
    {102, "Table Event", "Tab"},
    {103, "Statement Event", "Stm"},
    {104, "Transaction Event", "Txn"},
    {105, "Deadlock Event", "Ded"},
    {106, "Deadlocked Connection Event", "Rol"},
    {107, "Tablespace Event", "Tsp"},
    {108, "Database Header Event", "DBh"},
    {109, "Event Monitor Start Event", "EvB"},
    {110, "Connection Header Event", "CnH"},
    {111, "Overflow Event", "Ovf"},
    {112, "Bufferpool Event", "Buf"},
    {113, "Subsection Event", "Sub"},
    {114, "Log Header Event", "LgH"},
    {115, "Control Event", "Ctl"},
    {116, "Lock List Event", "LkL"},
    {117, "Detailed Deadlock Event", "Dtl"},
    {118, "Mem Pool Info for CONN Event", "CnM"},
    {119, "Mem Pool Info for DB Event", "DbM"},
    {120, "Statement History Event", "Hst"},
    {121, "Parameter Values in Stmt History", "Prm"},
};

// Labels of the version 5 event indexes 1 to 15.
constexpr const char* kV5Labels[] = {
    "DB ", "Con", "Tab", "Stm", "Txt", "Txn", "Ded", "Rol",
    "Tsp", "DBh", "EvB", "CnH", "Ovf", "Buf", "Sub",
};

// The static text shared by every lookup that answers with a number.
char g_numberText[16];

const char* NumberText(uint32_t value) {
  std::snprintf(g_numberText, sizeof g_numberText, "%u", value);
  return g_numberText;
}

const TypeName* FindTypeName(uint32_t type) {
  const TypeName* end = std::end(kTypeNames);
  const TypeName* it = std::lower_bound(std::begin(kTypeNames), end, type,
                                        [](const TypeName& t, uint32_t v) { return t.type < v; });
  return (it != end && it->type == type) ? it : nullptr;
}

}  // namespace

const char* RecordTypeDesc(uint32_t type) {
  const TypeName* t = FindTypeName(type);
  return t != nullptr ? t->desc : NumberText(type);
}

// An unknown type is shown as its decimal number, the same text as the
// description gives: a 16-bit signed conversion would turn ids above 32,767
// (the health records 50001 and 50020) into negative numbers.
const char* RecordTypeAbbrev(uint32_t type) {
  const TypeName* t = FindTypeName(type);
  return t != nullptr ? t->abbrev : NumberText(type);
}

const char* V5TypeLabel(uint32_t index) {
  if (index >= 1 && index <= std::size(kV5Labels)) return kV5Labels[index - 1];
  return NumberText(index);
}
