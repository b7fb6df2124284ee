// The configuration tokens the configuration source asks DB2 for: per level of
// the release ladder, each token with the position and room of its value in
// the raw configuration record.
#pragma once
#include <cstddef>
#include <cstdint>

// How DB2 hands a token's value and how the raw record keeps it.
enum class CfgValueKind : uint8_t {
  kNumber,  // an integer of `room` bytes, kept as DB2 wrote it
  kText,    // a text; the raw record keeps at most `room` characters (NUL-padded)
  kReal,    // a 64-bit floating point number, kept as a 32-bit one in its 4-byte room
};

// One token: where its value goes in the raw record and how much room it has.
struct CfgToken {
  uint16_t token;
  uint16_t pos;
  uint16_t room;
  CfgValueKind kind;
};

// One level's token list.
struct CfgTokenList {
  const CfgToken* tokens;
  uint16_t count;
};

// Levels of the release ladders.
enum CfgLevel : int { kCfgBase, kCfgV52, kCfgV61, kCfgV71, kCfgV72, kCfgV81, kCfgV82, kCfgV91,
                      kCfgLevels };

// The database manager tokens of a level (v7.2 has none).
CfgTokenList DbmCfgTokens(CfgLevel level);
// The database tokens of a level.
CfgTokenList DbCfgTokens(CfgLevel level);

// Most tokens in one level's list.
constexpr size_t kCfgMaxTokens = 73;
