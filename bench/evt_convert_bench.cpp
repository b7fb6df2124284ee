// Walk and conversion of event records as the event reader does them: version
// 8 event groups through ReadStream and version 5 fixed records through
// convertV5Rec, each record converted on its own from a buffer of many
// (statement, transaction, connection and table events in turn), in either
// byte order. Also the floor of the whole-process benchmark
// (evt_file_bench.sh): `evt_convert_bench --floor IN OUT` writes the lines of
// IN to OUT with the write calls the line printer makes (a heading line
// together with the data line after it, every line flushed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/diag.h"
#include "sim/db2sim.h"
#include "sim/sim_evmon.h"
#include "stream/raw_layout.h"
#include "stream/record_init.h"
#include "stream/stream_swap.h"
#include "stream/stream_walker.h"
#include "stream/v5in.h"

namespace {

constexpr int kRecords = 4000;
const uint32_t kTypes[] = {103, 104, 101, 102};

// kRecords records back to back, and where each starts.
struct Records {
  std::vector<uint8_t> bytes;
  std::vector<size_t> starts;
};

Records Build(uint32_t version, bool big) {
  Db2SimUseDefault();
  SimEvmonOptions o;
  o.dataVersion = version;
  o.bigEndian = big;
  const SimEventMonitor mon(o);
  Records r;
  for (int i = 0; i < kRecords; ++i) {
    const std::vector<uint8_t> e = mon.EventBytes(kTypes[i % 4], static_cast<uint32_t>(i));
    r.starts.push_back(r.bytes.size());
    r.bytes.insert(r.bytes.end(), e.begin(), e.end());
  }
  r.starts.push_back(r.bytes.size());
  return r;
}

// Converts every record of `version` (either byte order by state.range(0))
// with `convert` (record buffer, record bytes, length) and reports records/s.
template <typename Convert>
void RunEvents(benchmark::State& state, uint32_t version, Convert convert) {
  const bool big = state.range(0) != 0;
  const Records r = Build(version, big);
  std::vector<uint8_t> work = r.bytes;  // turned back each pass when big-endian
  RecordBuffer record(65536);
  SetDebugLevel(0);
  int64_t records = 0;
  for (auto _ : state) {
    if (big) {
      state.PauseTiming();
      work = r.bytes;
      state.ResumeTiming();
    }
    for (int i = 0; i < kRecords; ++i) {
      convert(record.span(), work.data() + r.starts[i], r.starts[i + 1] - r.starts[i], big);
    }
    records += kRecords;
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                   benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(r.bytes.size()) * state.iterations());
}

void BM_V8Events(benchmark::State& state) {
  RunEvents(state, 7, [](RecordSpan record, uint8_t* p, size_t n, bool big) {
    if (big) SwapStream(p, n);
    ResetStream();
    benchmark::DoNotOptimize(ReadStream(record, p, n));
  });
}
BENCHMARK(BM_V8Events)->Arg(0)->Arg(1)->ArgName("big_endian");

void BM_V5Events(benchmark::State& state) {
  RunEvents(state, 4, [](RecordSpan record, uint8_t* p, size_t n, bool big) {
    if (big) {
      uint32_t type;
      std::memcpy(&type, p + 4, 4);
      type = __builtin_bswap32(type);
      std::memcpy(p + 4, &type, 4);
      if (const RawLayout* l = FindRawLayout(type)) SwapRawFields(*l, p, n, 4);
    }
    benchmark::DoNotOptimize(convertV5Rec(record, p, n, 4));
  });
}
BENCHMARK(BM_V5Events)->Arg(0)->Arg(1)->ArgName("big_endian");

// Writes the lines of `in` to `out` as the line printer does: one write and
// flush per data line, a heading line joined to the data line after it.
int Floor(const char* in, const char* out) {
  FILE* src = std::fopen(in, "rb");
  FILE* dst = std::fopen(out, "wb");
  if (src == nullptr || dst == nullptr) return 1;
  std::string unit;
  char* line = nullptr;
  size_t cap = 0;
  ssize_t n;
  while ((n = getline(&line, &cap, src)) > 0) {
    unit.append(line, static_cast<size_t>(n));
    if (line[0] == '"') continue;  // a heading goes out with its data line
    std::fwrite(unit.data(), unit.size(), 1, dst);
    std::fflush(dst);
    unit.clear();
  }
  std::free(line);
  std::fclose(src);
  return std::fclose(dst) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0) return Floor(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
