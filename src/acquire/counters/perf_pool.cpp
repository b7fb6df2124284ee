// The pool: CIBs grouped by record type and instance, handed out one group
// per record.
#include <cstring>
#include <new>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "stream/record_catalog.h"

namespace {

// Record types in the order their records come out.
constexpr uint32_t kPoolOrder[] = {81, 85, 84, 83, 82};

// Instances are compared by their text, not by pointer.
bool SameGroup(const Cib* c, int type, const char* instance) {
  return static_cast<int>(c->recType) == type && std::strcmp(c->instance, instance) == 0;
}

void Add(PerfState& perf, Cib* c) {
  // The index the CIB gets is the pool's size before the append, used only in the trace.
  const int pos = static_cast<int>(perf.pool.size());
  perf.pool.push_back(c);
  TraceF(6, "setCIBPool", "Pool[%i] adding Struct: %s(%d), Name: <%s>, Element: <%s>, <%s>", pos,
         RecordTypeDesc(c->recType), static_cast<int>(c->recType), c->instance,
         c->info != nullptr ? c->info->szObjectName : "",
         c->info != nullptr ? c->info->szCounterName : "");
}

// Appends the CIBs of `type`, one instance after the other in the order the
// instances first appear in the CIB list.
void PoolType(PerfState& perf, uint32_t type) {
  // Only the part of the pool filled for this type is searched for an instance already pooled.
  const size_t start = perf.pool.size();
  for (const Cib* first = perf.cibList; first != nullptr; first = first->next) {
    if (first->recType != type) continue;
    bool pooled = false;  // this instance's group is already in
    for (size_t i = start; i < perf.pool.size() && !pooled; ++i)
      pooled = std::strcmp(perf.pool[i]->instance, first->instance) == 0;
    if (pooled) continue;
    // The whole list is scanned again for each new instance, so a group's CIBs sit side by side in
    // list order. For example, instances A, B, A of a type give A, A, B.
    for (Cib* c = perf.cibList; c != nullptr; c = c->next) {
      if (SameGroup(c, static_cast<int>(type), first->instance)) Add(perf, c);
    }
  }
}

}  // namespace

void setCIBPool(PerfState& perf) {
  RoutineTrace rt("setCIBPool");
  perf.pool.clear();
  try {
    // Room for every CIB is reserved first, so the appends below do not grow the pool. If the
    // reservation fails, the pool stays empty and no record comes out.
    perf.pool.reserve(perf.cibs.size());
  } catch (const std::bad_alloc&) {
    ReportErrorF("setCIBPool", "malloc(%zu) failed", perf.cibs.size() * sizeof(Cib*));
    return;
  }
  // CIBs whose type is outside this order, such as type 0 for an unmapped counter, never enter the
  // pool.
  for (uint32_t type : kPoolOrder) PoolType(perf, type);
}

Cib* getNextCIBName(PoolWalk* walk) {
  const std::vector<Cib*>& pool = *walk->pool;
  const int size = static_cast<int>(pool.size());
  // A position out of range starts a new pass from index 0. Type -1 matches no CIB, so the first
  // CIB opens the first group.
  if (walk->position < 0 || walk->position >= size) {
    walk->position = 0;
    walk->curType = -1;
    walk->curInstance = "";
  }
  for (int i = walk->position; i < size; ++i) {
    Cib* c = pool[i];
    // The rest of the current group is skipped.
    if (SameGroup(c, walk->curType, walk->curInstance)) continue;
    walk->curType = static_cast<int>(c->recType);
    walk->curInstance = c->instance;
    TraceF(7, "getNextCIBName", "Pool[%i] processing Struct: %d, Instance: %s", i,
           walk->curType, walk->curInstance);
    // The position is left at the group's first CIB.
    walk->position = i;
    return c;
  }
  // The size marks the end, so the next call starts a new pass.
  walk->position = size;
  return nullptr;
}

Cib* getNextCIB(PoolWalk* walk) {
  const std::vector<Cib*>& pool = *walk->pool;
  const int next = walk->cursor + 1;
  // A negative cursor or the end of the pool ends the group. Index 0 is never returned here; a
  // group's first CIB comes from getNextCIBName.
  if (next < 1 || next >= static_cast<int>(pool.size())) return nullptr;
  Cib* c = pool[next];
  // A CIB of another type or instance is where the group ends.
  if (!SameGroup(c, walk->curType, walk->curInstance)) return nullptr;
  TraceF(6, "getNextCIB", "Pool[%i] returns Struct: %d, Instance: %s, Counter: %s", next,
         walk->curType, walk->curInstance, c->info != nullptr ? c->info->szCounterName : "");
  walk->cursor = next;
  return c;
}
