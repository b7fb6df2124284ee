// Interval mode of the command-line host: one request run again and again in
// one process, so that what an earlier round set (monitor switches) stays.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "run/mainline.h"

// Runs the request `args` every `interval` seconds, `rounds` times (0: until
// SIGINT or SIGTERM, which end the wait between rounds or, during a round,
// end the rounds once it is done). Round k starts at start + k x interval
// (RoundSchedule); a round that runs past the next tick is said on standard
// error, and the next one starts at the first tick after it. Before each
// round `startRound` is told its number and the time it starts (seconds
// since 1970 and microseconds). After each round one line on standard error
// tells its number, time, records (`records` gives the count so far) and
// status. With `sqlite` each round's records are appended to that database
// as dbprobe-tables --sqlite loads them, each round in one transaction with
// its status in dbprobe_runs, or (reported) not at all. Returns the last
// round's status, or kRunOutputFailed when it was 0 and a round was not
// stored.
int RunRounds(int count, char** args, const RunSinks& sinks, double interval, long rounds,
              const std::string& sqlite, const std::function<long()>& records,
              const std::function<void(long round, uint32_t seconds, int32_t microsec)>& startRound);
