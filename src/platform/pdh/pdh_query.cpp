// Queries and counters: open, add, collect, close.
#include <cstring>
#include <new>
#include <utility>

#include "platform/pdh/pdh_path.h"
#include "platform/pdh/pdh_query.h"
#include "platform/pdh/pdh_state.h"
#include "platform/pdh/pdh_sysroot.h"

namespace {
PdhQuery* QueryOf(PDH_HQUERY handle) {
  return handle != nullptr && handle->magic == kPdhQueryMagic ? handle : nullptr;
}
}  // namespace

PdhCounter* PdhCounterOf(PDH_HCOUNTER handle) {
  return handle != nullptr && handle->magic == kPdhCounterMagic ? handle : nullptr;
}

PDH_STATUS PdhOpenQueryA(const char* dataSource, uintptr_t userData, PDH_HQUERY* query) {
  if (query == nullptr || dataSource != nullptr) return PDH_INVALID_ARGUMENT;
  // The buffer every /proc file is read into is had here, so a query that
  // opens can also read its files: without it counters would be silently
  // missing instead of the query failing.
  if (!PdhFileBufferReady()) return PDH_MEMORY_ALLOCATION_FAILURE;
  PdhQuery* q = new (std::nothrow) PdhQuery;
  if (q == nullptr) return PDH_MEMORY_ALLOCATION_FAILURE;
  q->userData = userData;
  ++g_pdh.openQueries;
  *query = q;
  return PDH_OK;
}

PDH_STATUS PdhCloseQuery(PDH_HQUERY query) {
  PdhQuery* q = QueryOf(query);
  if (q == nullptr) return PDH_INVALID_HANDLE;
  for (auto& c : q->counters) c->magic = 0;
  q->magic = 0;
  delete q;
  --g_pdh.openQueries;
  return PDH_OK;
}

PDH_STATUS PdhAddCounterA(PDH_HQUERY query, const char* path, uintptr_t userData,
                          PDH_HCOUNTER* counter) {
  PdhQuery* q = QueryOf(query);
  if (q == nullptr) return PDH_INVALID_HANDLE;
  if (path == nullptr || counter == nullptr) return PDH_INVALID_ARGUMENT;
  PdhPath parsed;
  const PDH_STATUS status = PdhParsePath(path, &parsed);
  if (status != PDH_OK) return status;
  if (parsed.wildInstance) return PDH_CSTATUS_BAD_COUNTERNAME;  // expand it first
  std::unique_ptr<PdhCounter> c(new (std::nothrow) PdhCounter);
  if (!c) return PDH_MEMORY_ALLOCATION_FAILURE;
  c->query = q;
  c->def = parsed.counter;
  c->userData = userData;
  c->hasInstance = parsed.hasInstance;
  if (parsed.instanceLength > 0) std::memcpy(c->instance, parsed.instance, parsed.instanceLength);
  c->instance[parsed.instanceLength] = '\0';
  std::strcpy(c->path, path);  // parsed: no longer than kPdhMaxPath
  try {
    q->counters.push_back(std::move(c));
  } catch (const std::bad_alloc&) {
    return PDH_MEMORY_ALLOCATION_FAILURE;
  }
  q->tables |= Bit(PdhObject(parsed.object).table);
  *counter = q->counters.back().get();
  return PDH_OK;
}

PDH_STATUS PdhCollectQueryData(PDH_HQUERY query) {
  PdhQuery* q = QueryOf(query);
  if (q == nullptr) return PDH_INVALID_HANDLE;
  if (q->counters.empty()) return PDH_NO_DATA;
  std::swap(q->cur, q->prev);
  if (!PdhTakeSample(q->tables, q->cur)) {  // the clock could not be read (reported)
    std::swap(q->cur, q->prev);
    return PDH_NO_DATA;
  }
  // A row lost for lack of memory would show as a counter with no data: the
  // sample fails instead, and the one before stays.
  for (const PdhTable& t : q->cur->tables) {
    if (t.rowLost) {
      std::swap(q->cur, q->prev);
      return PDH_MEMORY_ALLOCATION_FAILURE;
    }
  }
  for (auto& c : q->counters) std::swap(c->hint, c->prevHint);
  return PDH_OK;
}
