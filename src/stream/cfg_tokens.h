// Configuration tokens (cfg_tokens.def): per level of the release ladders, the
// tokens of the database manager and of a database, each with the position
// and room of its value in the raw configuration record.
#pragma once
#include <cstddef>
#include <cstdint>

// How DB2 hands a token's value and how the raw record keeps it.
enum class CfgValueKind : uint8_t {
  kNumber,  // an integer of `room` bytes, kept as DB2 wrote it
  kText,    // a text; the raw record keeps at most `room` characters (NUL-padded)
  kReal,    // DB2's "float": a 4-byte floating point number in its 4-byte room
};

// Levels of the release ladders, oldest first.
enum CfgLevel : uint8_t { kCfgBase, kCfgV52, kCfgV61, kCfgV71, kCfgV72, kCfgV81, kCfgV82, kCfgV91,
                          kCfgLevels };

// One token: the level that added it, where its value goes in the raw record
// and how much room it has there.
struct CfgToken {
  uint16_t token;
  CfgLevel level;
  uint16_t pos;
  uint16_t room;
  CfgValueKind kind;
};

// One level's token list, in the order it is passed to DB2.
struct CfgTokenList {
  const CfgToken* tokens;
  uint16_t count;
};

// The database manager tokens of a level (v7.2 has none).
CfgTokenList DbmCfgTokens(CfgLevel level);
// The database tokens of a level.
CfgTokenList DbCfgTokens(CfgLevel level);

// A database manager token, or nullptr when no level has it.
const CfgToken* FindDbmCfgToken(uint16_t token);
// A database token, or nullptr.
const CfgToken* FindDbCfgToken(uint16_t token);

// Most tokens in one level's list.
constexpr size_t kCfgMaxTokens = 73;
