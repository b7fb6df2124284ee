// The simulated instance's process state: setting the instance up from the
// built-in description or a scenario file, its clock, and the checks every
// API call starts with.
#include "sim/db2sim.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "sim/sim_sqlca.h"

Db2SimState g_db2sim;

namespace {

// The nodes with instances of their own: their scenario files, the states of
// those not answering now ("" holds the process's instance while a node's
// answers), and the node answering now ("": the process's instance).
struct SimNodes {
  std::map<std::string, std::string> files;
  std::map<std::string, Db2SimState> parked;
  std::string active;
};

SimNodes& Nodes() {
  static SimNodes* const nodes = new SimNodes;
  return *nodes;
}

std::string UpperNode(std::string node) {
  while (!node.empty() && node.back() == ' ') node.pop_back();
  for (char& c : node) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return node;
}

// The node scenario files the environment names (once per process).
void ReadNodeScenariosFromEnv() {
  static bool read = false;
  if (read) return;
  read = true;
  const char* text = std::getenv(kDb2NodeScenariosEnv);
  if (text == nullptr) return;
  std::istringstream in(text);
  for (std::string pair; std::getline(in, pair, ',');) {
    const size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    Nodes().files[UpperNode(pair.substr(0, eq))] = pair.substr(eq + 1);
  }
}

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

std::string Db2SimSetNodeScenario(const std::string& node, const std::string& path) {
  const std::string name = UpperNode(node);
  if (name.empty()) return "node-scenario: no node name";
  SimInstance check;
  std::string err = SimReadScenario(path, &check);
  if (!err.empty()) return err;
  ReadNodeScenariosFromEnv();
  Nodes().files[name] = path;
  Nodes().parked.erase(name);  // read afresh at its next attach
  return "";
}

void Db2SimClearNodes() {
  SimNodes& n = Nodes();
  if (!n.active.empty()) {
    g_db2sim = std::move(n.parked[""]);
    n.active.clear();
  }
  n.parked.clear();
  n.files.clear();
}

bool Db2SimAttachNode(const std::string& node) {
  ReadNodeScenariosFromEnv();
  SimNodes& n = Nodes();
  const std::string name = UpperNode(node);
  const bool own = n.files.count(name) != 0;
  const std::string want = own ? name : std::string();
  if (want == n.active) return own;
  n.parked[n.active] = std::move(g_db2sim);
  auto it = n.parked.find(want);
  if (it != n.parked.end()) {
    g_db2sim = std::move(it->second);
    n.parked.erase(it);
  } else {
    g_db2sim = Db2SimState();
    if (own) {
      Db2SimUseScenario(n.files[name]);
      g_db2sim.activityStep = SimActivityStepFromEnv();
    }
  }
  n.active = want;
  return own;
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
