// The simulated instance's process state: setting the instance up from the
// built-in description or a scenario file, its clock, and the checks every
// API call starts with.
#include "sim/db2sim.h"

#include <cstdlib>
#include <cstring>
#include <chrono>

#include "sim/sim_sqlca.h"

Db2SimState g_db2sim;

namespace {

// Clears the process state and starts the monitor switches as the instance says.
void StartInstance() {
  g_db2sim.loaded = true;
  g_db2sim.attached = false;
  g_db2sim.scan = SimDirScan();
  g_db2sim.nextScanHandle = 1;
  g_db2sim.alertAnswers.clear();
  g_db2sim.kept = SimKeptSnapshot();
  sqlm_timestamp now = Db2SimNow();
  for (int i = 0; i < SQLM_NUM_GROUPS; ++i) {
    sqlm_recording_group& s = g_db2sim.switches[i];
    s.input_state = 0;
    s.output_state = g_db2sim.inst.switches[i] ? SQLM_ON : SQLM_OFF;
    s.start_time = s.output_state ? now : sqlm_timestamp{0, 0};
  }
}

}  // namespace

void Db2SimUseDefault() {
  // Built once: building it is most of a cheap request's time, and tests and
  // fuzzing harnesses start every case from it.
  static const SimInstance* const builtIn = [] {
    auto* inst = new SimInstance;
    SimBuildDefaultInstance(inst);
    return inst;
  }();
  g_db2sim.inst = *builtIn;
  g_db2sim.loadError.clear();
  g_db2sim.source = "built-in";
  StartInstance();
}

std::string Db2SimUseScenario(const std::string& path) {
  SimInstance inst;
  std::string err = SimReadScenario(path, &inst);
  Db2SimUseInstance(err.empty() ? std::move(inst) : SimInstance(), path);
  g_db2sim.loadError = err;
  return err;
}

void Db2SimUseInstance(SimInstance inst, const std::string& source) {
  g_db2sim.inst = std::move(inst);
  g_db2sim.loadError.clear();
  g_db2sim.source = source;
  StartInstance();
}

bool Db2SimEnsureLoaded() {
  if (!g_db2sim.loaded) {
    const char* path = std::getenv(kDb2ScenarioEnv);
    if (path != nullptr && path[0] != '\0') {
      Db2SimUseScenario(path);
    } else {
      Db2SimUseDefault();
    }
    g_db2sim.activityStep = SimActivityStepFromEnv();
  }
  return g_db2sim.loadError.empty();
}

sqlm_timestamp Db2SimNow() {
  if (g_db2sim.inst.clock != 0) return sqlm_timestamp{g_db2sim.inst.clock, 0};
  using namespace std::chrono;
  const int64_t us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return sqlm_timestamp{static_cast<sqluint32>(us / 1000000), static_cast<sqluint32>(us % 1000000)};
}

bool SimBeginCall(const char* call, struct sqlca* ca) {
  if (!Db2SimEnsureLoaded()) {
    SimSetSqlca(ca, kSqlNotStarted);
    return false;
  }
  auto it = g_db2sim.inst.faults.forced.find(call);
  if (it != g_db2sim.inst.faults.forced.end()) {
    SimSetSqlca(ca, it->second, {call});
    return false;
  }
  SimSetSqlca(ca, kSqlOk);
  return true;
}
