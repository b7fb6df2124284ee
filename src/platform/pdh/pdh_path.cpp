// Parsing counter paths.
#include "platform/pdh/pdh_path.h"

#include <strings.h>

#include <cstring>

#include "platform/pdh/pdh_sample.h"

PDH_STATUS PdhParsePath(const char* path, PdhPath* out) {
  *out = PdhPath{};
  if (path == nullptr) return PDH_INVALID_ARGUMENT;
  // Counts at most one byte past the limit, which is enough to reject an over-long path without
  // scanning all of it.
  const size_t length = strnlen(path, kPdhMaxPath + 1);
  if (length > kPdhMaxPath || path[0] != '\\') return PDH_CSTATUS_BAD_COUNTERNAME;
  const char* p = path + 1;
  const char* end = path + length;
  // The machine part is optional: \Memory\Available Bytes starts straight at the object.
  if (*p == '\\') {  // \\machine\...
    const char* machine = p + 1;
    p = static_cast<const char*>(std::memchr(machine, '\\', static_cast<size_t>(end - machine)));
    if (p == nullptr || p == machine) return PDH_CSTATUS_BAD_COUNTERNAME;
    const char* ours = PdhMachineName();
    const size_t machineLength = static_cast<size_t>(p - machine);
    // The machine must equal this machine's name in length and, ignoring case, in letters.
    if (std::strlen(ours) != machineLength || strncasecmp(ours, machine, machineLength) != 0)
      return PDH_CSTATUS_NO_MACHINE;
    ++p;
  }
  // p: Object[(instance)]\Counter; the counter follows the last backslash.
  const char* slash = p;
  // The counter follows the last backslash: in \Processor(0)\% Idle Time the split falls just
  // before %.
  for (const char* q = p; q < end; ++q) {
    if (*q == '\\') slash = q;
  }
  if (slash == p || slash + 1 == end) return PDH_CSTATUS_BAD_COUNTERNAME;
  const char* objectEnd = slash;
  const char* open = static_cast<const char*>(std::memchr(p, '(', static_cast<size_t>(slash - p)));
  if (open != nullptr) {
    // The instance must close just before the slash and hold at least one byte, so Processor() is
    // rejected.
    if (slash[-1] != ')' || slash - 1 <= open + 1) return PDH_CSTATUS_BAD_COUNTERNAME;
    out->hasInstance = true;
    out->instance = open + 1;
    out->instanceLength = static_cast<size_t>(slash - 1 - out->instance);
    // Only an instance of exactly * is a wildcard; a*b is an ordinary name.
    out->wildInstance = out->instanceLength == 1 && out->instance[0] == '*';
    objectEnd = open;
  } else if (std::memchr(p, ')', static_cast<size_t>(slash - p)) != nullptr) {
    return PDH_CSTATUS_BAD_COUNTERNAME;
  }
  if (objectEnd == p) return PDH_CSTATUS_BAD_COUNTERNAME;
  // An instance longer than kPdhInstanceMax counts as an unknown counter, not a malformed path.
  if (out->instanceLength > kPdhInstanceMax) return PDH_CSTATUS_NO_COUNTER;
  const int object = PdhFindObject(p, static_cast<size_t>(objectEnd - p));
  if (object < 0) return PDH_CSTATUS_NO_COUNTER;
  out->object = static_cast<PdhObjectId>(object);
  out->counter = PdhFindCounter(out->object, slash + 1);
  if (out->counter == nullptr) return PDH_CSTATUS_NO_COUNTER;
  const PdhInstances kind = PdhObject(out->object).instances;
  // An instance is required exactly when the object has instances.
  if (out->hasInstance != (kind != PdhInstances::kNone)) return PDH_CSTATUS_NO_COUNTER;
  // A total-only object accepts * or exactly _Total, and the comparison is case-sensitive.
  if (kind == PdhInstances::kTotalOnly && !out->wildInstance &&
      !(out->instanceLength == std::strlen(kPdhTotal) &&
        std::memcmp(out->instance, kPdhTotal, out->instanceLength) == 0))
    return PDH_CSTATUS_NO_COUNTER;
  return PDH_OK;
}
