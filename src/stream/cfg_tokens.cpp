// The configuration token tables, from cfg_tokens.def.
#include "stream/cfg_tokens.h"

namespace {

// These map the .def file's short words onto the enumerators, so a row's KIND and LEVEL can be
// pasted onto CFG_KIND_ and CFG_LEVEL_ below.
#define CFG_KIND_NUMBER CfgValueKind::kNumber
#define CFG_KIND_TEXT CfgValueKind::kText
#define CFG_KIND_REAL CfgValueKind::kReal
#define CFG_LEVEL_BASE kCfgBase
#define CFG_LEVEL_V52 kCfgV52
#define CFG_LEVEL_V61 kCfgV61
#define CFG_LEVEL_V71 kCfgV71
#define CFG_LEVEL_V72 kCfgV72
#define CFG_LEVEL_V81 kCfgV81
#define CFG_LEVEL_V82 kCfgV82
#define CFG_LEVEL_V91 kCfgV91

// First pass over cfg_tokens.def: CFG_TOKEN dispatches on its TABLE word, DBM rows become
// initialisers and DB rows expand to nothing, so kDbm keeps the database manager rows in file
// order.
#define CFG_TOKEN_DBM(LEVEL, TOKEN, POS, ROOM, KIND) \
  {TOKEN, CFG_LEVEL_##LEVEL, POS, ROOM, CFG_KIND_##KIND},
#define CFG_TOKEN_DB(LEVEL, TOKEN, POS, ROOM, KIND)
#define CFG_TOKEN(TABLE, LEVEL, TOKEN, POS, ROOM, KIND) CFG_TOKEN_##TABLE(LEVEL, TOKEN, POS, ROOM, KIND)
constexpr CfgToken kDbm[] = {
#include "stream/cfg_tokens.def"
};
#undef CFG_TOKEN_DBM
#undef CFG_TOKEN_DB
// Second pass, the reverse: only DB rows expand, giving kDb.
#define CFG_TOKEN_DBM(LEVEL, TOKEN, POS, ROOM, KIND)
#define CFG_TOKEN_DB(LEVEL, TOKEN, POS, ROOM, KIND) \
  {TOKEN, CFG_LEVEL_##LEVEL, POS, ROOM, CFG_KIND_##KIND},
constexpr CfgToken kDb[] = {
#include "stream/cfg_tokens.def"
};
#undef CFG_TOKEN

// The contiguous rows of `level` in a table.
template <size_t N>
CfgTokenList Slice(const CfgToken (&table)[N], CfgLevel level) {
  // Only the first run of rows with the level is taken. With levels base, base, V52, level V52
  // gives first 2, end 3 and count 1. An absent level gives first N and count 0.
  size_t first = 0;
  while (first < N && table[first].level != level) ++first;
  size_t end = first;
  while (end < N && table[end].level == level) ++end;
  return CfgTokenList{table + first, static_cast<uint16_t>(end - first)};
}

template <size_t N>
const CfgToken* Find(const CfgToken (&table)[N], uint16_t token) {
  // Linear scan: of two rows with the same token, the first wins.
  for (const CfgToken& t : table) {
    if (t.token == token) return &t;
  }
  return nullptr;
}

}  // namespace

CfgTokenList DbmCfgTokens(CfgLevel level) { return Slice(kDbm, level); }
CfgTokenList DbCfgTokens(CfgLevel level) { return Slice(kDb, level); }
const CfgToken* FindDbmCfgToken(uint16_t token) { return Find(kDbm, token); }
const CfgToken* FindDbCfgToken(uint16_t token) { return Find(kDb, token); }
