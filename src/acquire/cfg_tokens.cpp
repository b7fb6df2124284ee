// Configuration token lists of the release ladders: database manager tokens
// (sqlfxsys) and database tokens (sqlfxdb), each with its value's position and
// room in the raw configuration record (a text's room includes its NUL).
#include "acquire/cfg_tokens.h"

namespace {

// Short kind names keep each table row to four fields in CfgToken order: the token, the position
// of its value in the raw record, its room in bytes, and its kind.
constexpr CfgValueKind N = CfgValueKind::kNumber;
constexpr CfgValueKind T = CfgValueKind::kText;
constexpr CfgValueKind F = CfgValueKind::kReal;

// Tokens every database manager release answers. For example, {66, 46, 19, T} puts token 66's text
// at byte 46 with 19 bytes of room, its NUL included, and {42, 36, 4, F} keeps a real as a 32-bit
// number in bytes 36 to 39.
const CfgToken kDbmBase[] = {
    {100, 28, 2, N}, {101, 30, 2, N}, {45, 32, 4, N}, {42, 36, 4, F}, {6, 40, 2, N},
    {66, 46, 19, T}, {28, 65, 25, T}, {311, 90, 256, T}, {65, 348, 216, T}, {64, 564, 2, N},
    {33, 566, 2, N}, {34, 568, 2, N}, {35, 570, 2, N}, {31, 572, 2, N}, {32, 574, 2, N},
    {30, 576, 2, N}, {39, 578, 16, T}, {63, 594, 16, T}, {62, 610, 16, T}, {78, 626, 2, N},
    {301, 630, 2, N}, {302, 632, 2, N}, {27, 634, 216, T}, {79, 850, 2, N}, {69, 852, 4, N},
    {310, 856, 4, N}, {18, 864, 4, N}, {19, 868, 4, N}, {61, 872, 4, N}, {43, 876, 4, N},
    {44, 880, 4, N}, {21, 884, 4, N}, {40, 888, 4, N}, {15, 892, 4, N}, {1, 896, 2, N},
    {72, 898, 2, N}, {49, 900, 4, N}, {41, 904, 2, N}, {26, 906, 2, N}, {12, 908, 4, N},
    {502, 912, 4, N}, {500, 916, 4, N}, {501, 920, 4, N}, {13, 924, 4, N}, {81, 932, 4, N},
    {80, 936, 4, N}, {20, 944, 2, N}, {67, 946, 8, T}, {68, 954, 2, N}, {92, 956, 8, T},
    {90, 964, 2, N}, {91, 966, 2, N}, {7, 1194, 8, T}, {24, 1202, 14, T}, {25, 1216, 64, T},
    {47, 1280, 48, T}, {48, 1328, 48, T}, {71, 1376, 4, T}, {304, 1380, 2, N},
    {305, 1382, 36, T}, {308, 1418, 2, N}, {73, 1420, 2, N}, {74, 1422, 255, T},
    {75, 1677, 255, T}, {76, 1932, 255, T}, {77, 2187, 31, T}, {82, 2218, 2, N},
    {303, 2220, 4, N}, {306, 2224, 4, N}, {506, 2228, 4, N}, {503, 2232, 4, N},
    {505, 2236, 4, N}, {504, 2240, 4, N},
};
// Level lists add tokens whose values fill positions the base list leaves free, so one raw record
// holds the values of every level; token 314 here takes bytes 628 and 629, between base values at
// 626 and 630.
const CfgToken kDbmV52[] = {
    {312, 860, 4, N}, {313, 968, 226, T}, {314, 628, 2, N},
};
// Token 603 takes bytes 42 and 43, right after base token 6 at 40 and 41, and token 604 ends at
// byte 46, where base token 66 starts.
const CfgToken kDbmV61[] = {
    {601, 942, 2, N}, {602, 940, 2, N}, {603, 42, 2, N}, {604, 44, 2, N}, {605, 346, 2, N},
};
const CfgToken kDbmV71[] = {
    {701, 928, 4, N},
};
// From this level on, positions continue past the base list's last value, which ends at byte 2244
// (2240 plus 4).
const CfgToken kDbmV81[] = {
    {802, 2244, 4, N}, {803, 2248, 8, N}, {804, 2256, 2, N}, {805, 2258, 2, N},
    {806, 2260, 4, N},
};
const CfgToken kDbmV82[] = {
    {807, 2264, 4, N}, {808, 2268, 128, T}, {809, 2396, 2, N}, {810, 2398, 33, T},
    {811, 2431, 33, T}, {812, 2464, 33, T}, {813, 2497, 33, T}, {814, 2530, 256, T},
    {815, 2786, 2, N}, {816, 2788, 36, T},
};
const CfgToken kDbmV91[] = {
    {849, 2824, 4, N}, {902, 2828, 4, N}, {920, 2832, 264, T},
};
// Database tokens of every release; the release value, token 102, sits at byte 16, where the
// database getter reads it to choose which later levels to ask for.
const CfgToken kDbBase[] = {
    {102, 16, 2, N}, {124, 18, 2, N}, {121, 20, 6, T}, {101, 26, 2, N}, {120, 28, 10, T},
    {100, 38, 2, N}, {46, 42, 256, T}, {308, 298, 2, N}, {57, 300, 4, N}, {301, 304, 4, N},
    {309, 308, 2, N}, {36, 332, 2, N}, {48, 334, 2, N}, {112, 336, 2, N}, {111, 338, 2, N},
    {113, 340, 2, N}, {503, 342, 2, N}, {506, 344, 2, N}, {114, 346, 2, N}, {115, 348, 4, N},
    {50, 376, 8, N}, {56, 384, 4, N}, {33, 388, 4, N}, {55, 392, 4, N}, {90, 396, 4, N},
    {303, 400, 4, N}, {304, 404, 4, N}, {1, 408, 2, N}, {500, 410, 2, N}, {52, 412, 4, N},
    {53, 416, 2, N}, {51, 418, 2, N}, {505, 420, 4, N}, {45, 424, 4, N}, {9, 428, 4, N},
    {15, 432, 2, N}, {34, 434, 2, N}, {38, 436, 2, N}, {37, 438, 2, N}, {39, 440, 2, N},
    {35, 442, 2, N}, {41, 444, 2, N}, {40, 446, 2, N}, {54, 448, 4, N}, {6, 452, 2, N},
    {47, 454, 2, N}, {3, 456, 4, N}, {92, 460, 4, N}, {16, 464, 2, N}, {17, 466, 2, N},
    {20, 468, 242, T}, {105, 710, 12, T}, {32, 722, 2, N}, {5, 724, 2, N}, {23, 726, 2, N},
    {24, 728, 2, N}, {25, 730, 2, N}, {30, 732, 2, N}, {42, 734, 2, N}, {43, 738, 2, N},
    {307, 740, 30, T}, {306, 770, 64, T}, {305, 834, 64, T}, {501, 898, 66, T},
};
const CfgToken kDbV52[] = {
    {350, 352, 4, N}, {351, 356, 2, N}, {353, 358, 2, N},
};
const CfgToken kDbV61[] = {
    {601, 736, 2, N}, {602, 362, 14, T}, {603, 360, 2, N},
};
const CfgToken kDbV71[] = {
    {58, 376, 8, N}, {604, 40, 2, N}, {702, 310, 22, T},
};
// Only the database ladder has a list for this level; the manager's lookup has no case for it.
const CfgToken kDbV72[] = {
    {605, 964, 4, N}, {703, 968, 8, N}, {704, 976, 8, N},
};
const CfgToken kDbV81[] = {
    {800, 984, 4, N}, {801, 988, 4, N}, {802, 992, 8, N}, {803, 1000, 8, N}, {804, 1008, 2, N},
    {805, 1010, 252, T}, {806, 1262, 252, T}, {807, 1514, 2, N}, {808, 1516, 4, N},
};
const CfgToken kDbV82[] = {
    {809, 1520, 4, N}, {810, 1524, 4, N}, {811, 1528, 256, T}, {812, 1784, 41, T},
    {813, 1825, 256, T}, {814, 2081, 41, T}, {815, 2122, 10, T}, {816, 2132, 4, N},
    {817, 2136, 4, N}, {818, 2140, 4, N}, {821, 2144, 4, N}, {822, 2148, 252, T},
    {823, 2400, 252, T}, {824, 2652, 243, T}, {825, 2895, 243, T}, {826, 3138, 244, T},
    {827, 3382, 2, N}, {828, 3384, 2, N}, {829, 3386, 242, T}, {831, 3628, 4, N},
    {843, 3632, 4, N},
};
// The last database level; its values end at byte 3680 (3672 plus 8).
const CfgToken kDbV91[] = {
    {846, 3636, 4, N}, {848, 3640, 2, N}, {849, 3642, 2, N}, {852, 3644, 4, N},
    {853, 3648, 8, N}, {904, 3656, 8, N}, {907, 3664, 4, N}, {912, 3668, 2, N},
    {913, 3670, 2, N}, {914, 3672, 8, N},
};

// Wraps a table as a list whose count comes from the array's length, so a row added to a table is
// counted without any other edit.
template <size_t K>
constexpr CfgTokenList List(const CfgToken (&tokens)[K]) {
  // Checked at compile time: a table with more than kCfgMaxTokens rows stops the build.
  static_assert(K <= kCfgMaxTokens, "a level's list fits the request array");
  // The cast cannot cut the count, since the check above bounds K to kCfgMaxTokens.
  return CfgTokenList{tokens, static_cast<uint16_t>(K)};
}

}  // namespace

// Maps a level to its manager table; the manager getter asks for the base level first, then for
// each level its release reaches.
CfgTokenList DbmCfgTokens(CfgLevel level) {
  switch (level) {
    case kCfgBase: return List(kDbmBase);
    case kCfgV52: return List(kDbmV52);
    case kCfgV61: return List(kDbmV61);
    case kCfgV71: return List(kDbmV71);
    case kCfgV81: return List(kDbmV81);
    case kCfgV82: return List(kDbmV82);
    case kCfgV91: return List(kDbmV91);
    // kCfgV72 has no case here and lands in this default, as do kCfgLevels and any other value: a
    // null list with count 0.
    default: return CfgTokenList{nullptr, 0};
  }
}

// The same mapping for database tables, where every level from kCfgBase through kCfgV91 has its
// own list.
CfgTokenList DbCfgTokens(CfgLevel level) {
  switch (level) {
    case kCfgBase: return List(kDbBase);
    case kCfgV52: return List(kDbV52);
    case kCfgV61: return List(kDbV61);
    case kCfgV71: return List(kDbV71);
    case kCfgV72: return List(kDbV72);
    case kCfgV81: return List(kDbV81);
    case kCfgV82: return List(kDbV82);
    case kCfgV91: return List(kDbV91);
    // Only kCfgLevels or a value outside the enum reaches this empty list.
    default: return CfgTokenList{nullptr, 0};
  }
}
