// Configuration tokens the simulated instance knows: those of the shared token
// table, each known from the level that added it.
#pragma once
#include <cstdint>

#include "stream/cfg_tokens.h"

// The database manager token, or nullptr when the instance does not know it.
const CfgToken* SimFindDbmToken(uint16_t token);
// The database token, or nullptr.
const CfgToken* SimFindDbToken(uint16_t token);
// The newest level a release value (SQLF_RELEASE_ form) knows.
int SimKnownCfgLevel(uint16_t release);
