// Configuration tokens the simulated instance knows: for each token of the
// database manager and database configuration, the level that introduced it
// and the bytes its value takes in the caller's area (a text's room includes
// its terminating zero).
#include "platform/db2/sim_cfg_tokens.h"

#include <cstddef>

namespace {

// Each entry is {token, level, bytes, flag}, with levels running from 0 up to 7 down the table;
// tokens 100 and 101 are SQLF_KTN_NODETYPE and SQLF_KTN_RELEASE, each taking 2 bytes to match the
// u16 values db2api.h gives them.
const SimCfgToken kDbmTokens[] = {
  {100, 0, 2, false}, {101, 0, 2, false}, {45, 0, 4, false}, {42, 0, 8, true}, {6, 0, 2, false},
  {66, 0, 19, false}, {28, 0, 25, false}, {311, 0, 256, false}, {65, 0, 216, false},
  {64, 0, 2, false}, {33, 0, 2, false}, {34, 0, 2, false}, {35, 0, 2, false}, {31, 0, 2, false},
  {32, 0, 2, false}, {30, 0, 2, false}, {39, 0, 16, false}, {63, 0, 16, false},
  {62, 0, 16, false}, {78, 0, 2, false}, {301, 0, 2, false}, {302, 0, 2, false},
  {27, 0, 216, false}, {79, 0, 2, false}, {69, 0, 4, false}, {310, 0, 4, false},
  {18, 0, 4, false}, {19, 0, 4, false}, {61, 0, 4, false}, {43, 0, 4, false}, {44, 0, 4, false},
  {21, 0, 4, false}, {40, 0, 4, false}, {15, 0, 4, false}, {1, 0, 2, false}, {72, 0, 2, false},
  {49, 0, 4, false}, {41, 0, 2, false}, {26, 0, 2, false}, {12, 0, 4, false}, {502, 0, 4, false},
  {500, 0, 4, false}, {501, 0, 4, false}, {13, 0, 4, false}, {81, 0, 4, false}, {80, 0, 4, false},
  {20, 0, 2, false}, {67, 0, 8, false}, {68, 0, 2, false}, {92, 0, 8, false}, {90, 0, 2, false},
  {91, 0, 2, false}, {7, 0, 8, false}, {24, 0, 14, false}, {25, 0, 64, false}, {47, 0, 48, false},
  {48, 0, 48, false}, {71, 0, 4, false}, {304, 0, 2, false}, {305, 0, 36, false},
  {308, 0, 2, false}, {73, 0, 2, false}, {74, 0, 255, false}, {75, 0, 255, false},
  {76, 0, 255, false}, {77, 0, 31, false}, {82, 0, 2, false}, {303, 0, 4, false},
  {306, 0, 4, false}, {506, 0, 4, false}, {503, 0, 4, false}, {505, 0, 4, false},
  {504, 0, 4, false}, {312, 1, 4, false}, {313, 1, 226, false}, {314, 1, 2, false},
  {601, 2, 2, false}, {602, 2, 2, false}, {603, 2, 2, false}, {604, 2, 2, false},
  {605, 2, 2, false}, {701, 3, 4, false}, {802, 5, 4, false}, {803, 5, 8, false},
  {804, 5, 2, false}, {805, 5, 2, false}, {806, 5, 4, false}, {807, 6, 4, false},
  {808, 6, 128, false}, {809, 6, 2, false}, {810, 6, 33, false}, {811, 6, 33, false},
  {812, 6, 33, false}, {813, 6, 33, false}, {814, 6, 256, false}, {815, 6, 2, false},
  {816, 6, 36, false}, {849, 7, 4, false}, {902, 7, 4, false}, {920, 7, 264, false},
};

// Database tokens share numbers with the manager's tokens but not their meaning (100 here is
// SQLF_DBTN_COUNTRY, 101 SQLF_DBTN_CODEPAGE, 102 SQLF_DBTN_RELEASE), so this table is separate and
// only SimFindDbToken searches it.
const SimCfgToken kDbTokens[] = {
  {102, 0, 2, false}, {124, 0, 2, false}, {121, 0, 6, false}, {101, 0, 2, false},
  {120, 0, 10, false}, {100, 0, 2, false}, {46, 0, 256, false}, {308, 0, 2, false},
  {57, 0, 4, false}, {301, 0, 4, false}, {309, 0, 2, false}, {36, 0, 2, false}, {48, 0, 2, false},
  {112, 0, 2, false}, {111, 0, 2, false}, {113, 0, 2, false}, {503, 0, 2, false},
  {506, 0, 2, false}, {114, 0, 2, false}, {115, 0, 4, false}, {50, 0, 8, false},
  {56, 0, 4, false}, {33, 0, 4, false}, {55, 0, 4, false}, {90, 0, 4, false}, {303, 0, 4, false},
  {304, 0, 4, false}, {1, 0, 2, false}, {500, 0, 2, false}, {52, 0, 4, false}, {53, 0, 2, false},
  {51, 0, 2, false}, {505, 0, 4, false}, {45, 0, 4, false}, {9, 0, 4, false}, {15, 0, 2, false},
  {34, 0, 2, false}, {38, 0, 2, false}, {37, 0, 2, false}, {39, 0, 2, false}, {35, 0, 2, false},
  {41, 0, 2, false}, {40, 0, 2, false}, {54, 0, 4, false}, {6, 0, 2, false}, {47, 0, 2, false},
  {3, 0, 4, false}, {92, 0, 4, false}, {16, 0, 2, false}, {17, 0, 2, false}, {20, 0, 242, false},
  {105, 0, 12, false}, {32, 0, 2, false}, {5, 0, 2, false}, {23, 0, 2, false}, {24, 0, 2, false},
  {25, 0, 2, false}, {30, 0, 2, false}, {42, 0, 2, false}, {43, 0, 2, false}, {307, 0, 30, false},
  {306, 0, 64, false}, {305, 0, 64, false}, {501, 0, 66, false}, {350, 1, 4, false},
  {351, 1, 2, false}, {353, 1, 2, false}, {601, 2, 2, false}, {602, 2, 14, false},
  {603, 2, 2, false}, {58, 3, 8, false}, {604, 3, 2, false}, {702, 3, 22, false},
  {605, 4, 4, false}, {703, 4, 8, false}, {704, 4, 8, false}, {800, 5, 4, false},
  {801, 5, 4, false}, {802, 5, 8, false}, {803, 5, 8, false}, {804, 5, 2, false},
  {805, 5, 252, false}, {806, 5, 252, false}, {807, 5, 2, false}, {808, 5, 4, false},
  {809, 6, 4, false}, {810, 6, 4, false}, {811, 6, 256, false}, {812, 6, 41, false},
  {813, 6, 256, false}, {814, 6, 41, false}, {815, 6, 10, false}, {816, 6, 4, false},
  {817, 6, 4, false}, {818, 6, 4, false}, {821, 6, 4, false}, {822, 6, 252, false},
  {823, 6, 252, false}, {824, 6, 243, false}, {825, 6, 243, false}, {826, 6, 244, false},
  {827, 6, 2, false}, {828, 6, 2, false}, {829, 6, 242, false}, {831, 6, 4, false},
  {843, 6, 4, false}, {846, 7, 4, false}, {848, 7, 2, false}, {849, 7, 2, false},
  {852, 7, 4, false}, {853, 7, 8, false}, {904, 7, 8, false}, {907, 7, 4, false},
  {912, 7, 2, false}, {913, 7, 2, false}, {914, 7, 8, false},
};

// The entry of `token` in a table, or nullptr. A token listed twice (one moved
// by a later level) answers with its first entry.
const SimCfgToken* Find(const SimCfgToken* table, size_t n, uint16_t token) {
  // A linear scan in table order, so an earlier entry hides a later one with the same token; the
  // tables are small enough that no index is kept.
  for (size_t i = 0; i < n; ++i) {
    if (table[i].token == token) return &table[i];
  }
  // An unknown token, or an empty table (n of 0), ends here with nullptr.
  return nullptr;
}

}  // namespace

// The count comes from sizeof, so adding entries to kDbmTokens needs no other change.
const SimCfgToken* SimFindDbmToken(uint16_t token) {
  return Find(kDbmTokens, sizeof kDbmTokens / sizeof kDbmTokens[0], token);
}

// Searches only the database table; a manager token passed here would match a different database
// entry or none.
const SimCfgToken* SimFindDbToken(uint16_t token) {
  return Find(kDbTokens, sizeof kDbTokens / sizeof kDbTokens[0], token);
}

// Maps a release level, as read from SQLF_KTN_RELEASE or SQLF_DBTN_RELEASE, to the table levels;
// it only ever returns 0, 1, 2, 4, 6 or 7, and never 3 or 5.
int SimKnownCfgLevel(uint16_t release) {
  // Only the high byte carries the release, and the low byte is dropped: SQLF_RELEASE_V9 0x0b00
  // gives 11, and SQLF_RELEASE_V8 0x0a00 gives 10.
  unsigned r = release >> 8;
  // Tests run from the highest release down, so each release takes the first bound it reaches; any
  // release of 11 or more, later ones included, gets the top level 7.
  if (r >= 11) return 7;  // v9.1
  if (r >= 10) return 6;  // v8.2
  // Both 8 and 9 land here, so SQLF_RELEASE_V7 0x0800 and a release of 0x0900 each give level 4.
  if (r >= 8) return 4;   // v7.2
  if (r >= 7) return 2;   // v6.1
  if (r >= 6) return 1;   // v5.2
  // Releases below 6, including 0, know only the level-0 tokens.
  return 0;
}
