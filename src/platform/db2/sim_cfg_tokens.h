// Configuration tokens of the simulated instance: level and value size.
#pragma once
#include <cstdint>

// One configuration token.
struct SimCfgToken {
  uint16_t token;
  uint8_t level;   // 0 base, 1 v5.2, 2 v6.1, 3 v7.1, 4 v7.2, 5 v8.1, 6 v8.2, 7 v9.1
  uint16_t room;   // bytes of the value (2, 4, 8: a number; otherwise a text)
  bool real;       // a 64-bit floating point number (room 8)
};

// The database manager token, or nullptr when the instance does not know it.
const SimCfgToken* SimFindDbmToken(uint16_t token);
// The database token, or nullptr.
const SimCfgToken* SimFindDbToken(uint16_t token);
// The newest level a release value (SQLF_RELEASE_ form) knows.
int SimKnownCfgLevel(uint16_t release);
