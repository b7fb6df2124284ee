// Reading back a snapshot file of 10,000 applications (each with its
// application information and one statement: 30,001 records) through the
// library's entry point, as a user runs it: "dbprobe -SNAPSHOT applications
// -CFG file", writing dxcsv.del; with the row builder (calls into Java off,
// the default) and without it.
//
//   snapfile_bench                      Google Benchmark, in-process
//   snapfile_bench --make-file PATH [N [F]] writes the snapshot file (N
//                                       applications; with F, only the first
//                                       F fields of each group: small records)
//                                       for the process-level run of
//                                       bench/snapfile_bench.sh
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps_snapshot.h"
#include "acquire/source_options.h"
#include "acquire/mon_info.h"
#include "acquire/server/snap_buffer.h"
#include "acquire/server/snap_file.h"
#include "acquire/server/snap_state.h"
#include "acquire/dispatch/source_dispatch.h"
#include "run/parms.h"
#include "run/run_state.h"
#include "run/run_context.h"
#include "run/session.h"
#include "stream/stream_walker.h"

extern "C" int dbprobe(int count, char** args);

namespace {

constexpr int kApplications = 10000;
using benchapps::AppsSnapshot;
using benchapps::WriteSnapshotFile;

// Runs the library once on the file, in the current directory.
int RunOnce(const std::string& path) {
  std::string a0 = "dbprobe", a1 = "-SNAPSHOT", a2 = "applications", a3 = "-CFG", a4 = path;
  char* args[] = {&a0[0], &a1[0], &a2[0], &a3[0], &a4[0], nullptr};
  return dbprobe(5, args);
}

void BM_SnapshotFileReadBack(benchmark::State& state) {
  char dir[] = "/tmp/snapfile_bench.XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  std::string path = std::string(dir) + "/apps.snp";
  if (!WriteSnapshotFile(path, kApplications)) {
    state.SkipWithError("cannot write the snapshot file");
    return;
  }
  long bytes = 0;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    bytes = std::ftell(f);
    std::fclose(f);
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr || chdir(dir) != 0) {
    state.SkipWithError("cannot enter the temporary directory");
    return;
  }
  // Argument 1: records go to the row builder (the default; calls into Java
  // off); 0: they do not, which is the run without the row builder.
  TheSession().run.javaSwitch = static_cast<int16_t>(state.range(0));
  int rc = 0;
  for (auto _ : state) rc |= RunOnce(path);
  TheSession().run.javaSwitch = 1;
  if (rc != 0) state.SkipWithError("dbprobe failed");
  state.counters["records/s"] =
      benchmark::Counter(3.0 * kApplications + 1, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  std::remove(path.c_str());
  std::remove((std::string(dir) + "/dxcsv.del").c_str());
  if (chdir(cwd) != 0) state.SkipWithError("cannot go back");
  rmdir(dir);
}
BENCHMARK(BM_SnapshotFileReadBack)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The reading part alone: the file's snapshot into the snapshot buffer
// (already grown to fit), as InputSnap does it for each run.
void BM_SnapshotFileInputOnly(benchmark::State& state) {
  std::string path = "/tmp/snapfile_bench_input.snp";
  if (!WriteSnapshotFile(path, kApplications)) {
    state.SkipWithError("cannot write the snapshot file");
    return;
  }
  ResetParmsDefault(&CurrentParms());
  CurrentSourceOptions().memorySize = 64 << 20;
  const SnapContext snap{CurrentSourceOptions(), SessionMonInfo(), SessionSnap(), CurrentStream()};
  ResetSnapState(snap);
  allocSnapshot(snap, CurrentSourceOptions().memorySize);
  for (auto _ : state) {
    CloseSnapInput(snap, path.c_str());
    int rc = InputSnap(snap, path.c_str(), SessionSnap().buffer.get(), SessionSnap().bufferSize);
    if (rc != 0) state.SkipWithError("InputSnap failed");
    benchmark::DoNotOptimize(SessionSnap().buffer.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SessionSnap().file.lastLength);
  CloseSnapInput(snap, path.c_str());
  ResetSnapState(snap);
  std::remove(path.c_str());
}
BENCHMARK(BM_SnapshotFileInputOnly)->Unit(benchmark::kMillisecond);

// Walking and converting every record of the snapshot in memory (no output).
void BM_SnapshotWalkOnly(benchmark::State& state) {
  std::vector<uint8_t> snap = AppsSnapshot(kApplications);
  MonInfo info;
  EnsureRecordBuffer(&info, 64000);
  int64_t records = 0;
  for (auto _ : state) {
    ResetStream();
    int rc = ReadStream(RecordSpan(info.recordBuffer.get(), info.recordBufferSize), snap.data(), snap.size());
    while (rc != 2) {
      ++records;
      rc = ReadStream(RecordSpan(info.recordBuffer.get(), info.recordBufferSize), snap.data(), snap.size());
    }
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                   benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * snap.size());
}
BENCHMARK(BM_SnapshotWalkOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--make-file") == 0) {
    int apps = argc >= 4 ? std::atoi(argv[3]) : kApplications;
    int fields = argc >= 5 ? std::atoi(argv[4]) : -1;
    if (!WriteSnapshotFile(argv[2], apps, fields)) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
