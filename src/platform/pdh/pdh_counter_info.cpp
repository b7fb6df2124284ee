// Counter information: names, type and explain text of an added counter.
#include <cstring>

#include "platform/pdh/pdh_catalog.h"
#include "platform/pdh/pdh_query.h"

namespace {
// Copies `text` to *cursor and advances it; the copy's address.
const char* Place(char** cursor, const char* text) {
  // Counts the NUL, so each text ends terminated and the next one starts after it. The room must
  // already be reserved, as need in PdhGetCounterInfoA does.
  const size_t n = std::strlen(text) + 1;
  std::memcpy(*cursor, text, n);
  const char* placed = *cursor;
  *cursor += n;
  return placed;
}
}  // namespace

PDH_STATUS PdhGetCounterInfoA(PDH_HCOUNTER counter, bool explainText, uint32_t* size,
                              PDH_COUNTER_INFO_A* info) {
  PdhCounter* c = PdhCounterOf(counter);
  if (c == nullptr) return PDH_INVALID_HANDLE;
  if (size == nullptr) return PDH_INVALID_ARGUMENT;
  const char* machine = PdhMachineName();
  const PdhObjectDef& object = PdhObject(c->def->object);
  const char* explain = explainText ? c->def->explain : nullptr;
  // Each text counts with its NUL. The machine adds 3 for the two backslashes and the NUL, so a
  // machine named host takes 7 bytes. The instance and explain texts count only when they are
  // placed.
  const size_t need = sizeof(PDH_COUNTER_INFO_A) + std::strlen(c->path) + 1 +
                      std::strlen(machine) + 3 + std::strlen(object.name) + 1 +
                      (c->hasInstance ? std::strlen(c->instance) + 1 : 0) +
                      std::strlen(c->def->name) + 1 + (explain ? std::strlen(explain) + 1 : 0);
  // A null info only asks for the size; nothing is written unless the whole answer fits.
  if (info == nullptr || *size < need) {
    *size = static_cast<uint32_t>(need);
    return PDH_MORE_DATA;
  }
  std::memset(info, 0, sizeof *info);
  info->dwLength = static_cast<uint32_t>(need);
  info->dwType = c->def->type;
  info->CVersion = 0x0501;
  info->CStatus = PDH_OK;
  info->dwUserData = c->userData;
  info->dwQueryUserData = c->query->userData;
  // The texts start right behind the structure, so they stay valid only as long as the caller's
  // buffer does.
  char* cursor = reinterpret_cast<char*>(info + 1);
  info->szFullPath = Place(&cursor, c->path);
  info->szMachineName = cursor;
  // The backslashes are placed with their NUL, which the machine name then overwrites, giving one
  // text.
  Place(&cursor, "\\\\");
  --cursor;  // the machine name follows the two backslashes
  Place(&cursor, machine);
  info->szObjectName = Place(&cursor, object.name);
  info->szInstanceName = c->hasInstance ? Place(&cursor, c->instance) : nullptr;
  info->szCounterName = Place(&cursor, c->def->name);
  info->szExplainText = explain ? Place(&cursor, explain) : nullptr;
  *size = static_cast<uint32_t>(need);
  return PDH_OK;
}
