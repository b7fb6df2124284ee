// Cost of one pass of the performance counter source on the 64-processor
// fixture root (64 processors, 32 disks, 32 file systems, 16 interfaces,
// about 600 counters): the sample (reading the /proc files), every counter's
// value, and the conversion of every group into its record. Target: under 2 ms.
// Run from the repository root, or set DBPROBE_PDH_ROOT to a root.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "acquire/mon_info.h"
#include "acquire/counters/perf_mon.h"
#include "platform/pdh/pdh_sysroot.h"
#include "run/run_context.h"
#include "run/session.h"
#include "stream/record_init.h"

namespace {

const char* const kPaths[] = {
    "\\Processor(*)\\% Processor Time",      "\\Processor(*)\\% User Time",
    "\\Processor(*)\\% InterruptTime",       "\\Processor(*)\\% DPC Time",
    "\\PhysicalDisk(*)\\% Idle Time",        "\\PhysicalDisk(*)\\Avg. Disk sec/Transfer",
    "\\PhysicalDisk(*)\\Disk Bytes/sec",     "\\PhysicalDisk(*)\\Disk Transfers/sec",
    "\\LogicalDisk(*)\\% Idle Time",         "\\LogicalDisk(*)\\Avg. Disk sec/Transfer",
    "\\LogicalDisk(*)\\Disk Bytes/sec",      "\\LogicalDisk(*)\\Disk Transfers/sec",
    "\\Network Interface(*)\\Bytes Total Received/sec",
    "\\Network Interface(*)\\Bytes Total Sent/sec",
    "\\Network Interface(*)\\Packets Received/sec", "\\Network Interface(*)\\Packets Sent/sec",
    "\\Memory\\Available Bytes", "\\Memory\\Committed Bytes", "\\Memory\\Page Reads/sec",
    "\\Memory\\Page Writes/sec",
};

void BM_PerfPass(benchmark::State& state) {
  if (std::getenv(kPdhRootVariable) == nullptr)
    setenv(kPdhRootVariable, "tests/data/perf/cpu64/s2", 1);
  setenv("COMPUTERNAME", "BENCH", 1);
  ResetPerfState(SessionPerf());
  PdhOpenQueryA(nullptr, 0, &SessionPerf().query);
  const PerfSetup setup{CurrentSourceOptions(), SessionPerf()};
  for (const char* p : kPaths) AddCountersWild(setup, p);
  CollectPerfData(SessionPerf());
  setCIBPool(SessionPerf());
  SessionPerf().firstTime = false;
  RecordBuffer buffer(kEventOutSize);
  MonInfo info;
  int records = 0;
  for (auto _ : state) {
    records = 0;
    PoolWalk walk;
    while (ReadPerfMon(SessionPerf(), &info, &walk, buffer.span()) == 0) ++records;
  }
  state.counters["counters"] = static_cast<double>(SessionPerf().cibs.size());
  state.counters["records"] = records;
  ResetPerfState(SessionPerf());
}
BENCHMARK(BM_PerfPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
