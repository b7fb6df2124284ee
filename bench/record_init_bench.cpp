// Speed of initialising a fresh record: the largest (dxm_dbase, type 13) and
// the application record (dxm_appl, type 5), in a registered record buffer.
#include <benchmark/benchmark.h>

#include "stream/record_init.h"

namespace {

void BM_InitRecord(benchmark::State& state) {
  const auto type = static_cast<uint32_t>(state.range(0));
  RecordBuffer buf(64000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(InitRecord(buf.span(), type));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InitRecord)->Arg(13)->Arg(5);

}  // namespace

BENCHMARK_MAIN();
