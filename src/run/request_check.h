// The request check: maps the request texts of the run options to request
// codes and chooses the source kind of the run.
#pragma once
#include <cstdint>

struct Parms;
struct MonInfo;

// Results of the request check beyond 0.
constexpr int16_t kNoRequest = 9;       // no request given
constexpr int16_t kBadSnapshot = 10;    // unknown snapshot keyword
constexpr int16_t kBadMonitor = 11;     // unknown monitor switch keyword
constexpr int16_t kBadConfig = 12;      // unknown configuration keyword
constexpr int16_t kBadHealth = 13;      // unknown health keyword
constexpr int16_t kBadAlert = 14;       // unknown alert keyword

// Checks the request of `parms`, stores its codes and the source kind in the
// run options and the monitor context; 0 or one of the results above.
int16_t ValidateRequest(Parms* parms, MonInfo* info);
