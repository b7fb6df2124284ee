// The simulated instance's activity: with DBPROBE_DB2_ACTIVITY set to a step
// N, every snapshot the instance builds first advances the activity counters
// of every group (rows, statements, buffer pool reads, log writes, lock waits,
// sorts) by fixed amounts times N, as a busy server's counters would move
// between two snapshots. Deterministic: the counters depend only on how many
// snapshots were built. Off (step 0) unless the variable is set.
#include <cstdlib>

#include "sim/db2sim.h"

namespace {

struct Advance {
  uint16_t element;
  uint32_t perStep;
};

// Logical reads grow far faster than physical ones, so hit ratios stay high.
constexpr Advance kAdvances[] = {
    {522, 1000},  // rows_read
    {523, 100},   // rows_written
    {346, 500},   // rows_selected
    {452, 50},    // rows_inserted
    {453, 30},    // rows_updated
    {349, 20},    // commit_sql_stmts
    {442, 40},    // select_sql_stmts
    {431, 2000},  // pool_data_l_reads
    {432, 40},    // pool_data_p_reads
    {434, 1500},  // pool_index_l_reads
    {435, 20},    // pool_index_p_reads
    {489, 10},    // log_writes
    {420, 1},     // lock_waits
    {427, 3},     // total_sorts
};

void AdvanceGroup(SimGroup* g, uint64_t step) {
  for (SimValue& v : g->values) {
    for (const Advance& a : kAdvances) {
      if (v.element == a.element) v.num += a.perStep * step;
    }
  }
  for (SimGroup& c : g->children) AdvanceGroup(&c, step);
}

}  // namespace

uint32_t SimActivityStepFromEnv() {
  const char* text = std::getenv(kDb2ActivityEnv);
  if (text == nullptr || text[0] == '\0') return 0;
  char* end = nullptr;
  const unsigned long step = std::strtoul(text, &end, 10);
  if (*end != '\0' || step > 1000000) return 0;
  return static_cast<uint32_t>(step);
}

void SimAdvanceActivity(SimInstance* inst, uint32_t step) {
  if (step == 0) return;
  for (SimGroup& g : inst->top) AdvanceGroup(&g, step);
}
