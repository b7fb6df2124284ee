// Health alert configuration calls of the client API: db2GetAlertCfg answers
// the indicators of one object type in storage it allocates, which
// db2GetAlertCfgFree releases.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/db2sim.h"
#include "sim/sim_sqlca.h"

namespace {

// True when the instance has a database of that name (case and trailing blanks ignored).
bool KnownDatabase(const char* name) {
  // strnlen stops at 256 bytes even without a terminator. Blanks are stripped and letters raised
  // before the exact comparison with db.alias, so "sample  " matches an alias stored as "SAMPLE".
  std::string n(name, strnlen(name, 256));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const SimDbCfg& db : g_db2sim.inst.dbCfg) {
    if (db.alias == n) return true;
  }
  return false;
}

}  // namespace

extern "C" {

SQL_API_RC db2GetAlertCfg(db2Uint32 versionNumber, void* pParmStruct, struct sqlca* pSqlca) {
  (void)versionNumber;
  if (!SimBeginCall("db2GetAlertCfg", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  if (pParmStruct == nullptr) return SimSetSqlca(pSqlca, kSqlBadParameter, {"pParmStruct"});
  db2GetAlertCfgData* d = static_cast<db2GetAlertCfgData*>(pParmStruct);
  // Cleared before any check, so every error return leaves the caller with no indicators and
  // nothing to free.
  d->ioNumIndicators = 0;
  d->pioIndicators = nullptr;
  // Database, tablespace and container types need no name. A database needs a non-empty, known
  // name, and any other type is refused.
  switch (d->iObjType) {
    case DB2ALERTCFG_OBJTYPE_DBM:
    case DB2ALERTCFG_OBJTYPE_TABLESPACES:
    case DB2ALERTCFG_OBJTYPE_TS_CONTAINERS:
      break;
    case DB2ALERTCFG_OBJTYPE_DATABASE:
      if (d->piDbname == nullptr || d->piDbname[0] == '\0') {
        return SimSetSqlca(pSqlca, kSqlBadParameter, {"piDbname"});
      }
      if (!KnownDatabase(d->piDbname)) return SimSetSqlca(pSqlca, kSqlDbNotFound, {d->piDbname});
      break;
    default:
      return SimSetSqlca(pSqlca, kSqlBadParameter, {"iObjType"});
  }
  // All formulas are pushed before any pointer into them is taken, so no later push_back can move
  // the strings that poFormula points at.
  auto answer = std::make_unique<SimAlertAnswer>();
  for (const SimAlert& a : g_db2sim.inst.alerts) {
    if (a.objType == d->iObjType) answer->formulas.push_back(a.formula);
  }
  // k stays in step with formulas because both loops skip the same alerts in the same order.
  size_t k = 0;
  for (const SimAlert& a : g_db2sim.inst.alerts) {
    if (a.objType != d->iObjType) continue;
    db2GetAlertCfgInd ind;
    std::memset(&ind, 0, sizeof ind);
    ind.ioIndicatorID = a.id;
    ind.oAlarm = a.alarm;
    ind.oWarning = a.warning;
    ind.oSensitivity = a.sensitivity;
    ind.poFormula = &answer->formulas[k++][0];
    ind.oActionEnabled = 0;
    ind.oCheckThresholds = 1;
    ind.oDefault = d->iDefault;
    answer->indicators.push_back(ind);
  }
  d->ioNumIndicators = static_cast<db2Uint32>(answer->indicators.size());
  // An empty answer is destroyed on return and leaves pioIndicators null, which db2GetAlertCfgFree
  // treats as nothing allocated.
  d->pioIndicators = answer->indicators.empty() ? nullptr : answer->indicators.data();
  // Moving the unique_ptr leaves the indicators vector where it was, so pioIndicators stays valid
  // until the free.
  if (d->pioIndicators != nullptr) g_db2sim.alertAnswers.push_back(std::move(answer));
  return kSqlOk;
}

SQL_API_RC db2GetAlertCfgFree(db2Uint32 versionNumber, void* pParmStruct, struct sqlca* pSqlca) {
  (void)versionNumber;
  if (!SimBeginCall("db2GetAlertCfgFree", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  if (pParmStruct == nullptr) return SimSetSqlca(pSqlca, kSqlBadParameter, {"pParmStruct"});
  db2GetAlertCfgData* d = static_cast<db2GetAlertCfgData*>(pParmStruct);
  // A second free of the same structure lands here, because the first free nulled the pointer.
  if (d->pioIndicators == nullptr) return kSqlOk;  // nothing was allocated
  auto& list = g_db2sim.alertAnswers;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i]->indicators.data() == d->pioIndicators) {
      // Erasing destroys the whole answer, its formula strings included.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      d->pioIndicators = nullptr;
      d->ioNumIndicators = 0;
      return kSqlOk;
    }
  }
  // A pointer that no kept answer owns is refused, and the structure is left as it was.
  return SimSetSqlca(pSqlca, kSqlBadParameter, {"pioIndicators"});
}

}  // extern "C"
