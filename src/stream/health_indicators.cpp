/*
 * Expands health_indicators.def into one constant array, with each unit word becoming a
 * HealthUnit. FindHealthIndicator scans it for the first row with an id, and HealthIndicators
 * hands out the whole array with its length.
 */
#include "stream/health_indicators.h"

namespace {

constexpr HealthIndicatorInfo kIndicators[] = {
#define HEALTH_INDICATOR(id, shortName, title, unit, traceName) \
  {id, shortName, title, HealthUnit::unit, traceName},
#include "stream/health_indicators.def"
#undef HEALTH_INDICATOR
};

}  // namespace

const HealthIndicatorInfo* FindHealthIndicator(uint32_t id) {
  for (const HealthIndicatorInfo& h : kIndicators) {
    if (h.id == id) return &h;
  }
  return nullptr;
}

const HealthIndicatorInfo* HealthIndicators(uint32_t* count) {
  *count = static_cast<uint32_t>(sizeof kIndicators / sizeof kIndicators[0]);
  return kIndicators;
}
