// dbprobe-tables over the read-back output of a snapshot file of 10,000
// applications (30,001 records; a heading before nearly every line): into
// one CSV file per record type, and into a SQLite database. Reports input
// lines per second (headings included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "apps_snapshot.h"
#include "output/output_options.h"
#include "tables/load_del_file.h"
#include "tables/table_catalog.h"
#include "tables/table_sink.h"

extern "C" int dbprobe(int count, char** args);

namespace {

constexpr int kApplications = 10000;

// A directory holding the read-back output, made once for all benchmarks.
struct Input {
  std::string dir;
  std::string del;
  bool ok = false;
  Input() {
    char tmpl[] = "/tmp/tables_bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir = tmpl;
    const std::string snp = dir + "/apps.snp";
    if (!benchapps::WriteSnapshotFile(snp, kApplications)) return;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(dir.c_str()) != 0) return;
    std::string a0 = "dbprobe", a1 = "-SNAPSHOT", a2 = "applications", a3 = "-CFG", a4 = snp;
    char* args[] = {&a0[0], &a1[0], &a2[0], &a3[0], &a4[0], nullptr};
    const int rc = dbprobe(5, args);
    ok = chdir(cwd) == 0 && rc == 0;
    del = dir + "/dxcsv.del";
  }
  ~Input() {
    std::string cmd = "rm -rf '" + dir + "'";
    if (!dir.empty() && std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
  }
};

const Input& TheInput() {
  static const Input input;
  return input;
}

// Loads the read-back output into a new sink per iteration and reports
// input lines per second.
template <typename OpenSink>
void LoadEveryIteration(benchmark::State& state, OpenSink open) {
  const Input& in = TheInput();
  if (!in.ok) {
    state.SkipWithError("no read-back output");
    return;
  }
  const TableCatalog catalog;
  size_t lines = 0;
  for (auto _ : state) {
    std::unique_ptr<TableSink> sink = open(in);
    LoadResult r = LoadDelFile(in.del, catalog, sink.get());
    if (!r.loaded) state.SkipWithError("load failed");
    lines = r.lines;
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_TablesToCsv(benchmark::State& state) {
  LoadEveryIteration(state, [](const Input& in) { return OpenCsvSink(in.dir + "/csv", false); });
}
BENCHMARK(BM_TablesToCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesToCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Name("BM_TablesToCsv/wall");

// Every iteration appends one more run to the same database, as repeated
// loads of snapshots do.
void BM_TablesToSqlite(benchmark::State& state) {
  LoadEveryIteration(state, [](const Input& in) { return OpenSqliteSink(in.dir + "/history.db", kOutputLockWaitMs); });
}
BENCHMARK(BM_TablesToSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablesToSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Name("BM_TablesToSqlite/wall");

}  // namespace

BENCHMARK_MAIN();
