// Speed of the line printer: App records (type 5, 115 columns) in DEL mode to
// a file, each line written and flushed as it is printed. Two fills: a typical
// snapshot row (a third of the counters, times and the address text set) and a
// row with every value missing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "acquire/mon_info.h"
#include "output/line_printer.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"

namespace {

// Fills every third numeric field of the App record, two times and the text.
void FillTypical(RecordSpan record) {
  unsigned char* rec = record.data;
  const RecordDesc& d = *FindRecordDesc(5);
  for (int i = 0; i < d.fieldCount; ++i) {
    const FieldDesc& f = d.fields[i];
    unsigned char* p = rec + f.offset;
    bool set = i % 3 == 0;
    switch (f.storage) {
      case StorageKind::U32: { uint32_t v = 1000u + static_cast<uint32_t>(i) * 7919u; std::memcpy(p, &v, 4); break; }
      case StorageKind::I32: { int32_t v = -i; std::memcpy(p, &v, 4); break; }
      case StorageKind::U64: { uint64_t v = UINT64_C(3000000000) * static_cast<uint64_t>(i); std::memcpy(p, &v, 8); break; }
      case StorageKind::TIME: { dxm_time t{1700000000u + static_cast<uint32_t>(i), 123456, 0}; std::memcpy(p, &t, sizeof t); set = i % 2 == 0; break; }
      case StorageKind::ELAPSED: { dxm_time t{static_cast<uint32_t>(i), 5000, 0}; std::memcpy(p, &t, sizeof t); break; }
      case StorageKind::STRING: AppendText(record, f, "192.168.10.21 50000", 19); set = true; break;
      default: break;
    }
    if (set) rec[d.statusOffset + i] = static_cast<unsigned char>(kMarkSet);
  }
}

void BM_PrintAppDel(benchmark::State& state) {
  setenv("TZ", "UTC0", 1);
  ResetParmsDefault(&CurrentParms());
  CurrentParms().delFormat = 1;
  CurrentParms().csvFormat = 1;
  CurrentParms().headingOnTypeChange = 1;
  ApplyRunOptions(CurrentParms());
  RecordBuffer buf(64000);
  InitRecord(buf.span(), 5);
  if (state.range(0) == 1) FillTypical(buf.span());
  auto info = std::make_unique<MonInfo>();
  info->recordCount = 1;
  info->typeCount[5] = 2;

  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/line_print_bench.del";
  FILE* out = std::fopen(name.c_str(), "w");
  if (out == nullptr) {
    state.SkipWithError("cannot open the output file");
    return;
  }
  size_t bytes = 0;
  long lines = 0;
  for (auto _ : state) {
    ++info->recordCount;
    LinePrtEventRec(out, buf.data(), PrintPositionOf(info.get(), buf.data()));
    if (++lines % 65536 == 0) {  // keep the file small
      bytes += static_cast<size_t>(std::ftell(out));
      std::rewind(out);
      if (ftruncate(fileno(out), 0) != 0) state.SkipWithError("truncate failed");
    }
  }
  bytes += static_cast<size_t>(std::ftell(out));
  std::fclose(out);
  std::remove(name.c_str());
  state.SetItemsProcessed(state.iterations());
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes/line"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrintAppDel)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
