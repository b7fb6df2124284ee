// Costs of the run-control paths every call or every routine takes: parsing a
// typical parameter list, a trace line below the debug level, and one routine
// entry/exit pair of the routine trace.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "run/parm_split.h"
#include "run/parms.h"

namespace {

void BM_ParseParameters(benchmark::State& state) {
  std::vector<std::string> args = {"dbprobe", "-SNAPSHOT", "applications", "-DB", "SAMPLE",
                                   "-USER", "db2inst1", "-PW", "secret", "-M", "128"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  for (auto _ : state) {
    ResetParmsDefault(&CurrentParms());
    benchmark::DoNotOptimize(parms(static_cast<int>(argv.size()), argv.data(), &CurrentParms()));
  }
}
BENCHMARK(BM_ParseParameters);

void BM_SplitParameterString(benchmark::State& state) {
  const char* text = "-SNAPSHOT applications -DB SAMPLE -USER db2inst1 -PW secret -M 128";
  char work[kParmStringSize];
  ArgVector vec;
  for (auto _ : state) benchmark::DoNotOptimize(SplitParmString(text, work, &vec, "bench"));
}
BENCHMARK(BM_SplitParameterString);

void BM_TraceBelowDebugLevel(benchmark::State& state) {
  SetDebugLevel(0);
  int i = 0;
  for (auto _ : state) TraceF(5, "bench", "record %d of type %s", ++i, "appl");
}
BENCHMARK(BM_TraceBelowDebugLevel);

void BM_RoutineEntryExit(benchmark::State& state) {
  SetDebugLevel(0);
  for (auto _ : state) {
    RoutineTrace rt("ReadStream");
    benchmark::DoNotOptimize(rt.Exit(0));
  }
}
BENCHMARK(BM_RoutineEntryExit);

}  // namespace

BENCHMARK_MAIN();
