// Configuration tokens of the simulated instance: the shared token table, and
// the levels each release knows.
#include "sim/sim_cfg_tokens.h"

const CfgToken* SimFindDbmToken(uint16_t token) { return FindDbmCfgToken(token); }

const CfgToken* SimFindDbToken(uint16_t token) { return FindDbCfgToken(token); }

int SimKnownCfgLevel(uint16_t release) {
  unsigned r = release >> 8;
  if (r >= 11) return kCfgV91;
  if (r >= 10) return kCfgV82;
  if (r >= 8) return kCfgV72;
  if (r >= 7) return kCfgV61;
  if (r >= 6) return kCfgV52;
  return kCfgBase;
}
