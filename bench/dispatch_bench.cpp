// Cost of handing out one record through SourceDispatch::Next (dispatch,
// bookkeeping, routine trace at debug level 0) with a source that only writes
// a header.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "acquire/mon_info.h"
#include "acquire/dispatch/source_dispatch.h"
#include "stream/record.h"

namespace {

// Writes an App record header; never ends.
class EndlessSource : public RecordSource {
 public:
  explicit EndlessSource(MonInfo* info) : info_(info) {}
  SourceStep Open(RecordSpan room) override { return Next(room); }
  SourceStep Next(RecordSpan room) override {
    ++info_->sourceProgress;
    const dxm_header header = {static_cast<uint32_t>(sizeof(dxm_header)), 5, 0};
    std::memcpy(room.data, &header, sizeof header);
    return ReaderStep(0, room);
  }

 private:
  MonInfo* info_;
};

std::unique_ptr<RecordSource> MakeEndless(const SourceContext& cx) { return std::make_unique<EndlessSource>(cx.info); }

void BM_DispatchNext(benchmark::State& state) {
  const SourceTable saved = g_sourceTable;
  g_sourceTable.entries[SRC_PERF] = {"bench", MakeEndless};
  auto info = std::make_unique<MonInfo>();
  info->sourceKind = SRC_PERF;
  info->outSize = kEventOutSize;
  {
    SourceContext sources;
    sources.info = info.get();
    SourceDispatch dispatch(sources);
    benchmark::DoNotOptimize(dispatch.Open());
    for (auto _ : state) benchmark::DoNotOptimize(dispatch.Next());
  }
  state.SetItemsProcessed(state.iterations());
  g_sourceTable = saved;
}
BENCHMARK(BM_DispatchNext);

}  // namespace

BENCHMARK_MAIN();
