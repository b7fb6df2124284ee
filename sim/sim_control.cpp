// The stand-in's control call: what tests and demos change of the simulated
// instance from outside the library (see db2_exports.h for the commands).
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "sim/db2sim.h"

namespace {

// Adds `n` copies of the first application of the first database, each with
// its own application id and rows read, as on a busy server.
std::string AddApplications(unsigned long n) {
  // Load the instance first, so that the copies land in the instance that answers calls and a
  // later first-use load cannot replace it.
  Db2SimEnsureLoaded();
  SimGroup* db = nullptr;
  for (SimGroup& g : g_db2sim.inst.top) {
    // Take the first top-level database group with more than one child. AddDatabase always gives a
    // database its memory pool, so one more child is enough. In the built-in instance this is
    // SAMPLE.
    if (g.element == kGrpDbase && g.children.size() > 1) {
      db = &g;
      break;
    }
  }
  if (db == nullptr) return "the instance has no database with an application";
  const SimGroup* sample = nullptr;
  for (const SimGroup& g : db->children) {
    if (g.element == kGrpAppl) {
      sample = &g;
      break;
    }
  }
  if (sample == nullptr) return "the first database has no application";
  // Copy the sample before the loop: push_back on the same children can move the element that
  // `sample` points to.
  const SimGroup appl = *sample;
  for (unsigned long i = 0; i < n; ++i) {
    db->children.push_back(appl);
    SimGroup& added = db->children.back();
    for (SimGroup& g : added.children) {
      // Give each copy a distinct id: i = 0 gives "*LOCAL.DB2.100000" and i = 1 gives
      // "*LOCAL.DB2.100001". With n = 0 nothing is added and the answer is "".
      if (g.element == kGrpApplInfo) SimSetText(&g, "appl_id", "*LOCAL.DB2." + std::to_string(100000 + i));
    }
    // Rows read spread as i * 37 mod 100003, so i = 3 gives 111.
    SimSetNum(&added, "rows_read", static_cast<uint64_t>(i) * 37 % 100003);
  }
  return "";
}

// Runs one command: "" and its answer in *out, or the reason it failed.
std::string Run(const std::string& command, std::string* out) {
  std::istringstream in(command);
  std::string verb;
  in >> verb;
  if (verb == "default") {
    // Forget the node instances first, so the process's instance is the one replaced.
    Db2SimClearNodes();
    Db2SimUseDefault();
    g_db2sim.activityStep = SimActivityStepFromEnv();
    return "";
  }
  if (verb == "scenario") {
    std::string path;
    // Read the rest of the line, so a path may contain blanks.
    std::getline(in >> std::ws, path);
    if (path.empty()) return "scenario: no path";
    Db2SimClearNodes();
    return Db2SimUseScenario(path);
  }
  if (verb == "node-scenario") {
    std::string node;
    std::string path;
    in >> node;
    std::getline(in >> std::ws, path);
    if (node.empty() || path.empty()) return "node-scenario: give a node name and a scenario file";
    return Db2SimSetNodeScenario(node, path);
  }
  if (verb == "source") {
    Db2SimEnsureLoaded();
    *out = g_db2sim.source;
    return "";
  }
  if (verb == "switches") {
    Db2SimEnsureLoaded();
    for (const sqlm_recording_group& s : g_db2sim.switches) out->push_back(s.output_state ? '1' : '0');
    return "";
  }
  if (verb == "force") {
    std::string call;
    long long code = 0;
    // The code is read as long long and then kept as 32 bits.
    if (!(in >> call >> code)) return "force: give a call name and an SQL code";
    Db2SimEnsureLoaded();
    g_db2sim.inst.faults.forced[call] = static_cast<int32_t>(code);
    return "";
  }
  // Every verb left needs one number, so it is parsed once here. An unknown verb without a number
  // gets the first message, and one with a number gets the second.
  unsigned long long number = 0;
  if (!(in >> number)) return verb + ": unknown command, or its number is missing";
  Db2SimEnsureLoaded();
  if (verb == "clock") {
    g_db2sim.inst.clock = static_cast<uint32_t>(number);
  } else if (verb == "activity") {
    g_db2sim.activityStep = static_cast<uint32_t>(number);
  } else if (verb == "highest-mon-version") {
    g_db2sim.inst.faults.highestMonVersion = static_cast<uint32_t>(number);
  } else if (verb == "add-applications") {
    return AddApplications(static_cast<unsigned long>(number));
  } else {
    return "unknown command '" + verb + "'";
  }
  return "";
}

}  // namespace

extern "C" int dbprobe_db2sim_control(const char* command, char* answer, size_t room) {
  std::string out;
  std::string err;
  try {
    // Exceptions become the answer text, so none crosses the C boundary.
    err = Run(command != nullptr ? command : "", &out);
  } catch (const std::exception& e) {
    err = e.what();
  }
  const std::string& text = err.empty() ? out : err;
  // snprintf cuts the text to room - 1 characters and terminates it. With no buffer the return
  // code still reports failure.
  if (answer != nullptr && room > 0) std::snprintf(answer, room, "%s", text.c_str());
  return err.empty() ? 0 : 1;
}
