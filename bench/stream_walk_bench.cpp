// Walk and conversion of a large collected applications snapshot: 10,000
// applications, each an application group with its application-information
// and statement groups, handed out record by record as the snapshot reader does.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/diag.h"
#include "run/parms.h"
#include "run/run_context.h"
#include "run/session.h"
#include "stream/record_init.h"
#include "stream/stream_encoder.h"
#include "stream/stream_walker.h"

namespace {

// Each pass walks every record of all these application groups, so the counters below scale with
// this count.
constexpr int kApplications = 10000;

// Built once, before timing starts. Group 20 opens first and is closed only after the loop, so
// every application group nests inside it. Each group 5 holds a group 4 and a group 33, each
// closed before the group 5 itself is closed.
std::vector<uint8_t> BuildSnapshot() {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1).Time(200, 1700000000u, 0).Char(304, "SQL09074")
      .Char(305, "HOST1").Char(306, "DB2").U16(307, 0).I32(308, 3600).U32(309, 9);
  // Most values depend on i, so no two applications encode the same.
  for (uint32_t i = 0; i < kApplications; ++i) {
    e.BeginGroup(5)
        .U32(419, i % 7).U64(420, i).U64(421, 1000 + i).U64(427, 3).U64(431, 100000 + i)
        .U64(432, 200 + i).U64(349, 12).U64(346, 5000 + i).Time(209, 1700000000u + i, 0);
    e.BeginGroup(4)
        .U32(302, i).U32(310, 3).U32(311, 1208).Time(201, 1700000000u + i, 250)
        .Char(313, "db2bp.exe").Char(314, "*LOCAL.DB2.231207123456").Char(316, "DB2INST1")
        .Char(321, "SAMPLE").U16(329, 18).EndGroup();
    e.BeginGroup(33)
        .U32(509, 1).U32(355, 4).U32(356, 201).U64(522, 10 * i).U64(523, i)
        .Time(217, 1700000100u + i, 0).Char(312, "SELECT * FROM SYSCAT.TABLES WHERE TABNAME = ?")
        .EndGroup();
    e.EndGroup();
  }
  e.EndGroup();
  return e.Take();
}

void BM_WalkAndConvert(benchmark::State& state) {
  const std::vector<uint8_t> snapshot = BuildSnapshot();
  // Each ReadStream call writes the next record into this buffer, overwriting the one before.
  RecordBuffer record(65536);
  // The walk as a call makes it: with the call's own cursor bound.
  Session session;
  const auto call = std::make_unique<RunContext>(session);
  CurrentParms().type = 2;
  SetDebugLevel(0);
  int64_t records = 0;
  for (auto _ : state) {
    // Each iteration starts from ResetStream, so every pass walks the same snapshot from its first
    // record.
    ResetStream();
    int16_t rc = ReadStream(record.span(), snapshot.data(), snapshot.size());
    ++records;
    // h is taken once because every record lands at the same address, so the loop condition always
    // sees the header of the record just read.
    const auto* h = static_cast<const dxm_header*>(record.data());
    // The walk ends on return code 2 or on a header whose next_type is 0.
    while (rc != 2 && h->next_type != 0) {
      rc = ReadStream(record.span(), snapshot.data(), snapshot.size());
      ++records;
    }
    // Using the last header keeps the reads from being discarded.
    benchmark::DoNotOptimize(h->size);
  }
  // kIsRate divides the total of all passes by the elapsed time.
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records),
                                                   benchmark::Counter::kIsRate);
  // For example, 3 iterations that read 300 records in all report 100.
  state.counters["records/pass"] = static_cast<double>(records) / static_cast<double>(state.iterations());
  // Every pass counts as reading the whole snapshot once.
  state.SetBytesProcessed(static_cast<int64_t>(snapshot.size()) * state.iterations());
}
BENCHMARK(BM_WalkAndConvert)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
