// Configuration calls of the client API: sqlfxsys (database manager) and
// sqlfxdb (one database). Every token of the list is checked before any value
// is written; a token the instance's release does not know answers SQL5060N.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/db2sim.h"
#include "sim/sim_cfg_tokens.h"
#include "sim/sim_sqlca.h"

namespace {

// Writes one value into the caller's area: numbers little-endian in the
// token's width, a floating point number as DB2's 4-byte "float", texts cut to
// the room (terminated when shorter).
void WriteValue(const CfgToken& t, const SimCfgValue* v, char* dst) {
  if (t.kind == CfgValueKind::kReal) {
    // Given as a text ("4.25e-07") or a whole number.
    float f = 0;
    if (v != nullptr) f = static_cast<float>(v->isText ? std::strtod(v->text.c_str(), nullptr) : static_cast<double>(v->num));
    std::memcpy(dst, &f, sizeof f);
    return;
  }
  std::memset(dst, 0, t.room);
  if (v == nullptr) return;
  if (t.kind == CfgValueKind::kNumber && !v->isText) {
    uint64_t n = v->num;
    std::memcpy(dst, &n, t.room);  // little-endian machine: the low bytes first
  } else if (t.kind == CfgValueKind::kText) {
    // A text token given a number ("svcename 50000") holds its digits. As
    // DB2 does, a text that fills its room comes without a terminating NUL.
    const std::string text =
        v->isText ? v->text : std::to_string(static_cast<int64_t>(v->num));
    size_t n = std::min<size_t>(text.size(), t.room);
    std::memcpy(dst, text.data(), n);
  }
}

// The value set for a token (the last setting wins), or nullptr.
const SimCfgValue* Lookup(const std::vector<SimCfgValue>& values, uint16_t token) {
  for (size_t i = values.size(); i-- > 0;) {
    if (values[i].token == token) return &values[i];
  }
  return nullptr;
}

// Answers one token list against a token table, a value list and a release.
int32_t Answer(unsigned short count, struct sqlfupd* list, struct sqlca* ca,
               const CfgToken* (*find)(uint16_t), const std::vector<SimCfgValue>& values,
               uint16_t release, uint16_t releaseToken, int rejectLevel,
               const int32_t (&levelFail)[kCfgLevelCount]) {
  if (count > 0 && list == nullptr) return SimSetSqlca(ca, kSqlBadParameter, {"pItemList"});
  int known = rejectLevel >= 0 ? rejectLevel - 1 : SimKnownCfgLevel(release);
  int32_t forced = 0;  // the code a level of the list is set to answer
  for (unsigned short i = 0; i < count; ++i) {
    const CfgToken* t = find(list[i].token);
    if (t == nullptr || t->level > known) {
      return SimSetSqlca(ca, kSqlBadCfgToken, {std::to_string(list[i].token)});
    }
    if (list[i].ptrvalue == nullptr) return SimSetSqlca(ca, kSqlBadParameter, {"ptrvalue"});
    if (levelFail[t->level] != 0) forced = levelFail[t->level];
  }
  // An error answers without values; a warning comes with them.
  if (forced < 0) return SimSetSqlca(ca, forced);
  SimCfgValue rel;
  rel.token = releaseToken;
  rel.num = release;
  for (unsigned short i = 0; i < count; ++i) {
    const CfgToken* t = find(list[i].token);
    const SimCfgValue* v = list[i].token == releaseToken ? &rel : Lookup(values, list[i].token);
    WriteValue(*t, v, list[i].ptrvalue);
  }
  return forced > 0 ? SimSetSqlca(ca, forced) : kSqlOk;
}

// Upper case without trailing blanks.
std::string Norm(const char* s, size_t max) {
  std::string r(s, strnlen(s, max));
  while (!r.empty() && r.back() == ' ') r.pop_back();
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

extern "C" {

SQL_API_RC sqlfxsys(unsigned short NumItems, struct sqlfupd* pItemList, struct sqlca* pSqlca) {
  if (!SimBeginCall("sqlfxsys", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  const SimInstance& in = g_db2sim.inst;
  return Answer(NumItems, pItemList, pSqlca, SimFindDbmToken, in.dbmCfg, in.dbmRelease,
                SQLF_KTN_RELEASE, in.faults.dbmRejectLevel, in.faults.dbmLevelFail);
}

SQL_API_RC sqlfxdb(char* pDbAlias, unsigned short NumItems, struct sqlfupd* pItemList,
                   struct sqlca* pSqlca) {
  if (!SimBeginCall("sqlfxdb", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  if (pDbAlias == nullptr || pDbAlias[0] == '\0') {
    return SimSetSqlca(pSqlca, kSqlBadParameter, {"pDbAlias"});
  }
  std::string alias = Norm(pDbAlias, 256);
  for (const SimDbCfg& db : g_db2sim.inst.dbCfg) {
    if (db.alias == alias) {
      return Answer(NumItems, pItemList, pSqlca, SimFindDbToken, db.values, db.release,
                    SQLF_DBTN_RELEASE, g_db2sim.inst.faults.dbRejectLevel,
                    g_db2sim.inst.faults.dbLevelFail);
    }
  }
  return SimSetSqlca(pSqlca, kSqlDbNotFound, {alias});
}

}  // extern "C"
