// Speed of the simulated DB2 instance: snapshots of the built-in instance, an
// applications snapshot of an instance with 5,000 applications, and reading a
// scenario file that describes 2,000 applications.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db2/db2api.h"
#include "sim/db2sim.h"

namespace {

// Takes one snapshot into `buf`; the SQL code.
int32_t Take(uint32_t objType, std::vector<uint8_t>* buf) {
  // The buffer size passed is the whole vector, so callers size `buf` first: 1 MiB for the
  // built-in snapshots and 64 MiB for the 5,000 extra applications.
  sqlma ma{};
  ma.obj_num = 1;
  ma.obj_var[0].obj_type = objType;
  db2GetSnapshotData d{};
  d.piSqlmaData = &ma;
  d.poBuffer = buf->data();
  d.iBufferSize = static_cast<db2Int32>(buf->size());
  d.iVersion = SQLM_DBMON_VERSION9;
  sqlca ca;
  return db2GetSnapshot(db2Version810, &d, &ca);
}

void BM_BuiltInSnapshot(benchmark::State& state) {
  // Resets the shared simulated instance, so a run never sees applications left by another
  // benchmark.
  Db2SimUseDefault();
  std::vector<uint8_t> buf(1 << 20);
  const uint32_t objType = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    if (Take(objType, &buf) != 0) state.SkipWithError("snapshot failed");
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_BuiltInSnapshot)->Arg(SQLMA_DB2)->Arg(SQLMA_APPL_ALL)->Arg(SQLMA_DBASE_ALL)
    ->Arg(SQLMA_DBASE_TABLESPACES)->Arg(SQLMA_DBASE_LOCKS);

void BM_ManyApplications(benchmark::State& state) {
  Db2SimUseDefault();
  SimGroup* sample = &g_db2sim.inst.top[1];
  SimGroup appl = sample->children[1];  // the first application of SAMPLE
  // This copy is appended 5,000 times to the global instance, which is why the benchmark restores
  // the default instance again once it ends.
  for (int i = 0; i < 5000; ++i) sample->children.push_back(appl);
  std::vector<uint8_t> buf(64u << 20);
  size_t bytes = 0;
  for (auto _ : state) {
    if (Take(SQLMA_APPL_ALL, &buf) != 0) state.SkipWithError("snapshot failed");
    uint32_t size;
    // The first four bytes of the reply are read in host order as a length; each pass counts it
    // plus 8, so a length of 1,000,000 adds 1,000,008 bytes.
    std::memcpy(&size, buf.data(), 4);
    bytes += size + 8;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  Db2SimUseDefault();
}
BENCHMARK(BM_ManyApplications)->Unit(benchmark::kMillisecond);

void BM_ReadScenario(benchmark::State& state) {
  std::string path = "/tmp/dbprobe_db2_sim_bench.scenario";
  std::string text = "product_id SQL09010\ngroup dbase\n  db_name SAMPLE\n";
  // Each application block nests an appl_info group and a stmt group, each closed by `end`; the
  // last `end` below closes the dbase group.
  for (int i = 0; i < 2000; ++i) {
    text += "  group appl\n    rows_read " + std::to_string(i * 17) +
            "\n    group appl_info\n      agent_id " + std::to_string(i) +
            "\n      appl_name \"app " + std::to_string(i) +
            "\"\n    end\n    group stmt\n      stmt_text \"SELECT * FROM T\"\n    end\n  end\n";
  }
  text += "end\n";
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    state.SkipWithError("cannot write the scenario");
    return;
  }
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  for (auto _ : state) {
    // A new instance each pass means the scenario is parsed into empty state every time.
    SimInstance in;
    // A non-empty result means the scenario was refused.
    if (!SimReadScenario(path, &in).empty()) state.SkipWithError("scenario refused");
    benchmark::DoNotOptimize(in.top.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadScenario)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
