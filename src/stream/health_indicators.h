// DB2's health indicators by id: the names and units DB2 documents, for
// every output that shows an indicator (health_indicators.def).
#pragma once
#include <cstdint>

enum class HealthUnit : uint8_t { PERCENT, STATE, RATE, COUNT, SECONDS };

struct HealthIndicatorInfo {
  uint32_t id;
  const char* shortName;  // "db.log_util"
  const char* title;      // "Log Utilization"
  HealthUnit unit;
  const char* traceName;  // the alert settings' dump text
};

// The indicator `id`, or nullptr when DB2 documents none of that id.
const HealthIndicatorInfo* FindHealthIndicator(uint32_t id);
// Every indicator, in id order; *count receives their number.
const HealthIndicatorInfo* HealthIndicators(uint32_t* count);
