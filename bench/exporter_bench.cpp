// One exporter scrape of the built-in instance with 10,000 applications more
// (cap 100): the collection through the metrics sink and the exposition,
// against the same requests written to dxcsv.del as the command-line host
// runs them (in-process here, so the host's process start is not counted in
// its favour). Both report process CPU time (the output file's writer thread
// included); the exposition size is reported as a counter.
//   build/bench/exporter_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "exporter/collector.h"
#include "sim/db2sim.h"
#include "run/mainline.h"

extern "C" int dbprobe(int count, char** args);

namespace {

constexpr int kExtraApplications = 10000;

void UseManyApplications() {
  Db2SimUseDefault();
  SimGroup* sample = &g_db2sim.inst.top[1];
  const SimGroup appl = sample->children[1];  // the first application of SAMPLE
  for (int i = 0; i < kExtraApplications; ++i) {
    sample->children.push_back(appl);
    // Each its own application id and activity, as on a real server.
    for (SimGroup& g : sample->children.back().children) {
      if (g.element == kGrpApplInfo) SimSetText(&g, "appl_id", "*LOCAL.DB2." + std::to_string(100000 + i));
    }
    SimSetNum(&sample->children.back(), "rows_read", static_cast<uint64_t>(i) * 37 % 100003);
  }
}

// The requests of one collection, as command lines.
const std::vector<std::vector<std::string>> kRequests = {
    {"-SNAPSHOT", "dbm"},           {"-SNAPSHOT", "database"},
    {"-SNAPSHOT", "bufferpools"},   {"-SNAPSHOT", "tablespaces"},
    {"-SNAPSHOT", "applications"},  {"-SNAPSHOT", "locks"},
    {"-HEALTH", "dbm"},             {"-HEALTH", "database", "-DB", "SAMPLE"},
    {"-HEALTH", "database", "-DB", "TOOLSDB"}, {"-PERFMON"},
};

void BM_ExporterScrape(benchmark::State& state) {
  UseManyApplications();
  exporter::ExporterConfig config;
  config.minInterval = std::chrono::milliseconds(0);
  exporter::Collector collector(config);
  size_t bytes = 0;
  size_t samples = 0;
  for (auto _ : state) {
    std::shared_ptr<const exporter::Collection> c = collector.Get();
    bytes = c->Text(ExpoFormat::kPrometheus).size();
    samples = c->metrics.SampleCount();
  }
  state.counters["exposition_bytes"] = static_cast<double>(bytes);
  state.counters["samples"] = static_cast<double>(samples);
  Db2SimUseDefault();
}
BENCHMARK(BM_ExporterScrape)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SameRequestsToFile(benchmark::State& state) {
  UseManyApplications();
  char dir[] = "/tmp/dbprobe-exporter-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
    state.SkipWithError("no scratch directory");
    return;
  }
  for (auto _ : state) {
    for (const auto& request : kRequests) {
      std::vector<std::string> args = {"dbprobe"};
      args.insert(args.end(), request.begin(), request.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      dbprobe(static_cast<int>(args.size()), argv.data());
    }
    state.PauseTiming();
    std::remove("dx.DB2.snp");  // the host appends every live snapshot
    state.ResumeTiming();
  }
  std::remove("dxcsv.del");
  std::remove("seterror.txt");
  if (chdir("/") == 0) rmdir(dir);
  Db2SimUseDefault();
}
BENCHMARK(BM_SameRequestsToFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

// The library's notes go to standard output: the results are written to
// standard error and standard output is discarded.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int devnull = open("/dev/null", O_WRONLY);
  if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
