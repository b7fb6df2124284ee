/*
 * Answers any scenario path with that path and a fixed note, ignoring the instance.
 */
#include "platform/db2/db2sim.h"
std::string SimReadScenario(const std::string& path, SimInstance*) { return path + ": not yet"; }
