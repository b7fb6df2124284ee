// Counter paths: \\machine\Object(instance)\Counter, the machine and the
// instance optional.
#pragma once
#include <cstddef>

#include "platform/pdh/pdh.h"
#include "platform/pdh/pdh_catalog.h"

// A parsed counter path. Texts point into the parsed path.
struct PdhPath {
  const PdhCounterDef* counter = nullptr;
  PdhObjectId object = kObjProcessor;
  bool hasInstance = false;
  bool wildInstance = false;  // the instance is "*"
  const char* instance = nullptr;  // not NUL-terminated: instanceLength bytes
  size_t instanceLength = 0;
};

// Parses `path`: PDH_OK; PDH_CSTATUS_BAD_COUNTERNAME when it is not a counter
// path (or longer than kPdhMaxPath); PDH_CSTATUS_NO_MACHINE when it names
// another machine; PDH_CSTATUS_NO_COUNTER when the object or counter is not
// known or the instance does not suit the object (an instance for an object
// without instances, none for an object with them, another than "_Total"
// where that is the only one).
PDH_STATUS PdhParsePath(const char* path, PdhPath* out);
