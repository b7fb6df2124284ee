// Interval mode of the command-line host: one request run again and again in
// one process, so that what an earlier round set (monitor switches) stays.
#pragma once
#include <functional>
#include <string>

#include "run/mainline.h"

// Runs the request `args` every `interval` seconds, `rounds` times (0: until
// SIGINT or SIGTERM, which end the wait between rounds or, during a round,
// end the rounds once it is done). After each round one line on standard
// error tells its number, time, records (`records` gives the count so far)
// and status. With `sqlite` each round's records are appended to that
// database as dbprobe-tables --sqlite loads them, each round in one
// transaction with its status in dbprobe_runs, or (reported) not at all.
// Returns the last round's status, or kRunOutputFailed when it was 0 and a
// round was not stored.
int RunRounds(int count, char** args, const RunSinks& sinks, double interval, long rounds,
              const std::string& sqlite, const std::function<long()>& records);
