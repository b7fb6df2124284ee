// The simulated instance's activity: counters advance by fixed amounts per
// snapshot built when a step is set, and stand still otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/db2sim.h"

namespace {

TEST(SimActivity, StepFromTheEnvironment) {
  struct Row {
    const char* value;  // nullptr: unset
    uint32_t step;
  };
  const Row rows[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"3", 3}, {"1000000", 1000000},
                      {"1000001", 0}, {"2x", 0}, {"-1", 0}};
  for (const Row& r : rows) {
    if (r.value == nullptr) {
      unsetenv(kDb2ActivityEnv);
    } else {
      setenv(kDb2ActivityEnv, r.value, 1);
    }
    EXPECT_EQ(SimActivityStepFromEnv(), r.step) << (r.value ? r.value : "unset");
  }
  unsetenv(kDb2ActivityEnv);
}

// rows_read (element 522) and db_name (321) of the built-in SAMPLE database
// after one snapshot built with `step`.
TEST(SimActivity, EachSnapshotBuiltAdvancesTheCounters) {
  const uint32_t steps[] = {0, 1, 2};
  for (uint32_t step : steps) {
    Db2SimUseDefault();
    SimGroup& sample = g_db2sim.inst.top[1];
    ASSERT_EQ(sample.Text(321), "SAMPLE");
    const uint64_t before = sample.Num(522);
    const std::string name = sample.Text(321);
    SimAdvanceActivity(&g_db2sim.inst, step);
    EXPECT_EQ(sample.Num(522) - before, 1000u * step) << "step " << step;
    EXPECT_EQ(sample.Text(321), name);
  }
  Db2SimUseDefault();
}

}  // namespace
