// Health alert configuration: the settings of the instance, a database, the
// table spaces or the containers, one 24-byte slot per health indicator.
#include <cstring>

#include "acquire/config/cfg_check.h"
#include "acquire/config/cfg_getters.h"
#include "acquire/config/cfg_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "stream/health_indicators.h"
#include "stream/raw_config.h"
#include "platform/db2/db2_calls.h"

namespace {

// Most indicators taken from one answer: far more than DB2 defines for any
// object, so a count beyond it is a damaged answer.
constexpr db2Uint32 kMaxIndicators = 1024;
// Longest formula text read from an answer.
constexpr size_t kMaxFormula = 400;

// Indicator ids in slot order, per raw alert type.
const uint32_t kDbmSlots[] = {1, 2, 3, 4};
const uint32_t kDbSlots[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011,
                             1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1022};
const uint32_t kTspSlots[] = {2001, 2002};
const uint32_t kContSlots[] = {3001, 3002};

struct AlertKind {
  uint32_t rawType;
  db2Uint32 objType;
  const uint32_t* slots;
  size_t slotCount;
};

template <size_t N>
constexpr AlertKind Kind(uint32_t rawType, db2Uint32 objType, const uint32_t (&slots)[N]) {
  return AlertKind{rawType, objType, slots, N};
}

const AlertKind kDbm = Kind(kRawAlertDbm, DB2ALERTCFG_OBJTYPE_DBM, kDbmSlots);
const AlertKind kDb = Kind(kRawAlertDb, DB2ALERTCFG_OBJTYPE_DATABASE, kDbSlots);
const AlertKind kTsp = Kind(kRawAlertTsp, DB2ALERTCFG_OBJTYPE_TABLESPACES, kTspSlots);
const AlertKind kCont = Kind(kRawAlertCont, DB2ALERTCFG_OBJTYPE_TS_CONTAINERS, kContSlots);

// The slot of an indicator id, or -1 when the kind has none for it.
int SlotOf(const AlertKind& kind, uint32_t id) {
  for (size_t i = 0; i < kind.slotCount; ++i) {
    if (kind.slots[i] == id) return static_cast<int>(i);
  }
  return -1;
}

// A formula text bounded to kMaxFormula characters ("" when there is none).
const char* Formula(const db2GetAlertCfgInd& ind, char (&out)[kMaxFormula + 1]) {
  out[0] = '\0';
  if (ind.poFormula != nullptr) {
    size_t n = strnlen(ind.poFormula, kMaxFormula);
    std::memcpy(out, ind.poFormula, n);
    out[n] = '\0';
  }
  return out;
}

// The number of indicators of an answer that may be read: none when the
// answer gives no array, at most kMaxIndicators (both reported).
db2Uint32 UsableCount(const db2GetAlertCfgData& data) {
  if (data.ioNumIndicators == 0) return 0;
  if (data.pioIndicators == nullptr) {
    ReportErrorF("getAlertCfg", "Get Alert Configuration: %lu indicators announced, none returned",
                 static_cast<unsigned long>(data.ioNumIndicators));
    return 0;
  }
  if (data.ioNumIndicators > kMaxIndicators) {
    ReportWarningF("getAlertCfg", "Get Alert Configuration: %lu indicators announced; %lu read",
                   static_cast<unsigned long>(data.ioNumIndicators),
                   static_cast<unsigned long>(kMaxIndicators));
    return kMaxIndicators;
  }
  return data.ioNumIndicators;
}

// Asks DB2 for the alert settings of one kind and lays them out in `raw`.
int GetAlertCfg(const char* routine, const AlertKind& kind, const CfgWork& w, const char* database) {
  unsigned char* const raw = w.Raw();
  RoutineTrace rt(routine);
  StartRawRecord(raw, kind.rawType);
  PutRawText(raw, kRawAlertNamePos, kRawAlertNameRoom, CfgInstanceName(w), SQLM_IDENT_SZ);
  if (kind.rawType == kRawAlertDb) {
    PutRawText(raw, kRawAlertDbNamePos, kRawAlertNameRoom, database, kRawAlertNameRoom);
  }
  db2GetAlertCfgData data;
  std::memset(&data, 0, sizeof data);
  data.iObjType = kind.objType;
  data.iDefault = DB2ALERTCFG_NOT_DEFAULT;
  data.piDbname = const_cast<char*>(database);
  sqlca ca{};
  db2GetAlertCfg(db2Version810, &data, &ca);
  CfgCheckError("Get Alert Configuration", ca);
  // An answer DB2 refused holds nothing to lay out; the request has failed.
  if (ca.sqlcode < 0) return rt.Exit(kStatusSourceError);
  TraceF(6, routine, "#entries returned:%lu", static_cast<unsigned long>(data.ioNumIndicators));
  const db2Uint32 count = UsableCount(data);
  db2GetAlertCfgData usable = data;
  usable.ioNumIndicators = count;
  dumpAlertCfg(9, usable);
  for (db2Uint32 i = 0; i < count; ++i) {
    const db2GetAlertCfgInd& ind = data.pioIndicators[i];
    const int slot = SlotOf(kind, ind.ioIndicatorID);
    if (slot < 0) continue;
    unsigned char* p = raw + RawAlertSlotBase(kind.rawType) + kRawAlertSlotSize * slot;
    const int64_t alarm = ind.oAlarm, warning = ind.oWarning;
    const uint32_t sensitivity = ind.oSensitivity, zero = 0;
    std::memcpy(p, &alarm, 8);
    std::memcpy(p + 8, &warning, 8);
    std::memcpy(p + 16, &sensitivity, 4);
    std::memcpy(p + 20, &zero, 4);
  }
  ca = sqlca{};
  db2GetAlertCfgFree(db2Version810, &data, &ca);
  return rt.Exit(CfgCheckError("Release memory for Get Alert Configuration", ca) != 0 ? kStatusSourceError : kStatusOk);
}

}  // namespace

const char* AlertIndicatorName(uint32_t id) {
  const HealthIndicatorInfo* h = FindHealthIndicator(id);
  return h != nullptr ? h->traceName : "";
}

void dumpAlertCfg(int level, const db2GetAlertCfgData& data) {
  if (DebugLevel() < level || data.pioIndicators == nullptr) return;
  for (db2Uint32 i = 0; i < data.ioNumIndicators; ++i) {
    const db2GetAlertCfgInd& ind = data.pioIndicators[i];
    char formula[kMaxFormula + 1];
    TraceF(level, "dumpAlertCfg", "%20s:%lu", "IndicatorID",
           static_cast<unsigned long>(ind.ioIndicatorID));
    TraceF(level, "dumpAlertCfg", "%20s:%s", "Indicator Name", AlertIndicatorName(ind.ioIndicatorID));
    TraceF(level, "dumpAlertCfg", "%20s:%s", "Formula", Formula(ind, formula));
    TraceF(level, "dumpAlertCfg", "%20s:%lu", "Alarm",
           static_cast<unsigned long>(static_cast<uint32_t>(ind.oAlarm)));
    TraceF(level, "dumpAlertCfg", "%20s:%lu", "Warning",
           static_cast<unsigned long>(static_cast<uint32_t>(ind.oWarning)));
    TraceF(level, "dumpAlertCfg", "%20s:%lu", "Sensitivity",
           static_cast<unsigned long>(ind.oSensitivity));
  }
}

int getAlertDbmCfg(const CfgWork& w) { return GetAlertCfg("getAlertDbmCfg", kDbm, w, nullptr); }

int getAlertDbCfg(const CfgWork& w, const char* database) {
  return GetAlertCfg("getAlertDbCfg", kDb, w, database);
}

int getAlertTspCfg(const CfgWork& w) { return GetAlertCfg("getAlertTspCfg", kTsp, w, nullptr); }

int getAlertContCfg(const CfgWork& w) {
  return GetAlertCfg("getAlertContCfg", kCont, w, nullptr);
}
