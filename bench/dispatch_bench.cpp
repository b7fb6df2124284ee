// Cost of handing out one record through ReadMon (dispatch, bookkeeping,
// routine trace at debug level 0) with a reader that only writes a header.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "acquire/mon_info.h"
#include "acquire/dispatch/source_dispatch.h"
#include "stream/record.h"

namespace {

// Writes an App record header; never ends.
int EndlessReader(MonInfo* info, void* record, uint32_t) {
  ++info->sourceProgress;
  const dxm_header header = {static_cast<uint32_t>(sizeof(dxm_header)), 5, 0};
  std::memcpy(record, &header, sizeof header);
  return 0;
}

void BM_ReadMon(benchmark::State& state) {
  const SourceTable saved = g_sourceTable;
  g_sourceTable.readers[SRC_PERF] = {"bench", EndlessReader, EndlessReader};
  auto info = std::make_unique<MonInfo>();
  info->sourceKind = SRC_PERF;
  info->outSize = kEventOutSize;
  benchmark::DoNotOptimize(OpenMon(info.get()));
  for (auto _ : state) benchmark::DoNotOptimize(ReadMon(info.get()));
  state.SetItemsProcessed(state.iterations());
  g_sourceTable = saved;
}
BENCHMARK(BM_ReadMon);

}  // namespace

BENCHMARK_MAIN();
