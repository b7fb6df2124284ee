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
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "exporter/collector.h"
#include "platform/db2/db2_client.h"
#include "run/mainline.h"

extern "C" int dbprobe(int count, char** args);

namespace {

constexpr int kExtraApplications = 10000;

// Runs a command of the stand-in the loader loaded (the instance every
// request of this process reaches).
void StandIn(const std::string& command) {
  const Db2StandInControlFn control = TheDb2Client().standInControl();
  char answer[256] = "";
  if (control == nullptr || control(command.c_str(), answer, sizeof answer) != 0) {
    std::fprintf(stderr, "exporter_bench: stand-in: %s: %s\n", command.c_str(),
                 control == nullptr ? TheDb2Client().Describe().c_str() : answer);
    std::exit(1);
  }
}

// The built-in instance with 10,000 more applications in SAMPLE, each its
// own application id and activity, as on a real server.
void UseManyApplications() {
  StandIn("default");
  StandIn("add-applications " + std::to_string(kExtraApplications));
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
  StandIn("default");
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
  StandIn("default");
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
