// Expanding wildcard instances into the paths of the live instances.
#include <cstdio>
#include <cstring>

#include "platform/pdh/pdh_path.h"
#include "platform/pdh/pdh_sample.h"
#include "platform/pdh/pdh_state.h"

namespace {

// Appends "\\machine\Object[(instance)]\Counter" and its NUL at `*used` of
// `out` (when it fits in `room`); adds its length to *used either way.
void Emit(const PdhPath& p, const char* instance, char* out, size_t room, size_t* used) {
  char path[kPdhMaxPath + 1];
  const char* object = PdhObject(p.object).name;
  int n = p.hasInstance ? std::snprintf(path, sizeof path, "\\\\%s\\%s(%s)\\%s", PdhMachineName(),
                                        object, instance, p.counter->name)
                        : std::snprintf(path, sizeof path, "\\\\%s\\%s\\%s", PdhMachineName(),
                                        object, p.counter->name);
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return;  // cannot happen: names are short
  const size_t need = static_cast<size_t>(n) + 1;
  if (out != nullptr && *used + need <= room) std::memcpy(out + *used, path, need);
  *used += need;
}

}  // namespace

PDH_STATUS PdhExpandCounterPathA(const char* wildPath, char* expanded, uint32_t* size) {
  if (size == nullptr) return PDH_INVALID_ARGUMENT;
  PdhPath p;
  const PDH_STATUS status = PdhParsePath(wildPath, &p);
  if (status != PDH_OK) return status;
  const PdhObjectDef& object = PdhObject(p.object);
  const PdhTable* table = nullptr;
  if (p.hasInstance && object.instances != PdhInstances::kTotalOnly) {
    if (!PdhTakeSample(Bit(object.table), &g_pdh.instances)) return PDH_NO_DATA;
    table = &g_pdh.instances.tables[object.table];
    // An instance lost for lack of memory is not "no such instance".
    if (table->rowLost) return PDH_MEMORY_ALLOCATION_FAILURE;
    if (!table->ok) return PDH_NO_DATA;
  }
  char wanted[kPdhInstanceMax + 1];
  if (p.instanceLength > 0) std::memcpy(wanted, p.instance, p.instanceLength);
  wanted[p.instanceLength] = '\0';
  // Measured first; written only when the whole answer fits.
  const auto walk = [&](char* out, size_t room) {
    size_t used = 0;
    if (table == nullptr) {
      Emit(p, kPdhTotal, out, room, &used);
      return used;
    }
    for (size_t i = 0; i < table->count; ++i) {
      if (p.wildInstance || std::strcmp(table->rows[i].name, wanted) == 0)
        Emit(p, table->rows[i].name, out, room, &used);
    }
    return used;
  };
  const size_t used = walk(nullptr, 0);
  if (used == 0) return PDH_CSTATUS_NO_COUNTER;  // no such instance
  const size_t need = used + 1;  // the closing NUL
  if (need > UINT32_MAX) return PDH_INVALID_ARGUMENT;
  if (expanded == nullptr || need > *size) {
    *size = static_cast<uint32_t>(need);
    return PDH_MORE_DATA;
  }
  walk(expanded, used);
  expanded[used] = '\0';
  *size = static_cast<uint32_t>(need);
  return PDH_OK;
}
