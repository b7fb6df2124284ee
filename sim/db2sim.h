// Control of the simulated DB2 instance that answers the client API: which
// instance it simulates (the built-in one, or a scenario file named by the
// environment) and the state it keeps for the life of the process.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "sim/db2_exports.h"
#include "sim/sim_model.h"
#include "sim/sim_snapshot.h"

// Environment variable naming a scenario file to simulate instead of the built-in instance.
constexpr const char* kDb2ScenarioEnv = "DBPROBE_DB2_SCENARIO";
// Environment variable giving nodes their own instances: NODE=FILE pairs,
// comma-separated ("DB2A=/x/a.scenario,DB2B=/x/b.scenario"); see
// Db2SimSetNodeScenario.
constexpr const char* kDb2NodeScenariosEnv = "DBPROBE_DB2_NODE_SCENARIOS";
// Environment variable turning the instance's activity on: a step N > 0 makes
// every snapshot built advance the activity counters by N steps.
constexpr const char* kDb2ActivityEnv = "DBPROBE_DB2_ACTIVITY";

// One open directory scan.
struct SimDirScan {
  bool open = false;
  unsigned short handle = 0;
  size_t next = 0;                  // index of the entry the next call returns
  std::vector<sqledinfo> entries;   // copies, valid until the scan is closed
};

// One db2GetAlertCfg answer, kept until db2GetAlertCfgFree releases it.
struct SimAlertAnswer {
  std::vector<std::string> formulas;            // texts the indicators point to
  std::vector<db2GetAlertCfgInd> indicators;
};

// A snapshot answer that did not fit the caller's buffer (SQL1606W): kept so
// the caller's retry with a larger buffer gets it whole instead of a rebuilt
// one. Dropped once handed out, by another request and by any change of state.
struct SimKeptSnapshot {
  bool valid = false;
  SimSnapRequest req;
  std::vector<uint8_t> stream;
  SimSnapSummary sum;
};

// Everything the simulated instance keeps for the process.
struct Db2SimState {
  bool loaded = false;              // an instance has been set up
  std::string loadError;            // why the scenario could not be read ("" when it could)
  std::string source;               // "built-in" or the scenario file's path
  SimInstance inst;                 // the instance, changed by counter resets
  sqlm_recording_group switches[SQLM_NUM_GROUPS] = {};  // current monitor switches
  bool attached = false;            // an sqleatin_api succeeded
  SimDirScan scan;
  unsigned short nextScanHandle = 1;
  std::vector<std::unique_ptr<SimAlertAnswer>> alertAnswers;  // answers not yet freed
  SimKeptSnapshot kept;             // the last answer too large for its buffer
  uint64_t snapshotsBuilt = 0;      // snapshot streams built (a retry reuses the kept one)
  uint32_t activityStep = 0;        // counters advance by this many steps per snapshot built
};

// The one simulated instance of the process.
extern Db2SimState g_db2sim;

// Sets the instance up on first use: the scenario named by kDb2ScenarioEnv, or
// the built-in instance. Returns false when the scenario could not be read
// (g_db2sim.loadError says why; every call then answers SQL1032N).
bool Db2SimEnsureLoaded();

// Replaces the instance by the built-in one and clears all process state.
void Db2SimUseDefault();

// Replaces the instance by a scenario file and clears all process state.
// Returns "" or the error, naming the file and line.
std::string Db2SimUseScenario(const std::string& path);

// Replaces the instance by `inst` (read from `source`) and clears all process state.
void Db2SimUseInstance(SimInstance inst, const std::string& source);

// Gives `node` an instance of its own, read from the scenario file `path`:
// an attach to that node (any case) makes it the instance answering every
// call, with its own state, until an attach to another node; an attach to a
// node without a file goes back to the process's instance. Returns "" or the
// error, naming the file and line.
std::string Db2SimSetNodeScenario(const std::string& node, const std::string& path);

// Makes the instance of `node` (upper case, no blanks) the one answering,
// as an attach to it does; true when the node has a scenario file of its own.
bool Db2SimAttachNode(const std::string& node);

// Forgets every node's instance and scenario file (the process's instance answers).
void Db2SimClearNodes();

// The instance's current time (its fixed clock, or the real one).
sqlm_timestamp Db2SimNow();

// Builds the built-in instance; returns the element names it could not set
// (empty unless the built-in description has a mistake).
std::vector<std::string> SimBuildDefaultInstance(SimInstance* inst);

// Bounds of a scenario file: the longest line (in characters, without its
// line end), the largest file and the most directory entries (a directory
// scan announces its number of entries in 16 bits). More is "file:line:
// what is wrong", never memory without limit.
constexpr size_t kSimScenarioLineMax = 1024 * 1024;
constexpr uint64_t kSimScenarioMaxBytes = 16 * 1024 * 1024;
constexpr size_t kSimMaxDirectoryEntries = 65535;

// Reads a scenario file into *inst (which starts as an empty instance).
// Returns "" or "file:line: what is wrong".
std::string SimReadScenario(const std::string& path, SimInstance* inst);
// The same for scenario text read from `in`; `path` names it in errors.
std::string SimReadScenarioText(std::istream& in, const std::string& path, SimInstance* inst);

// The activity step the environment asks for (0: none, also for a malformed value).
uint32_t SimActivityStepFromEnv();
// Advances the activity counters of every group of `inst` by `step` steps.
void SimAdvanceActivity(SimInstance* inst, uint32_t step);
