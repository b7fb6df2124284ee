// Reading back a snapshot file of 10,000 applications (each with its
// application information and one statement: 30,001 records) through the
// library's entry point, as a user runs it: "dbprobe -SNAPSHOT applications
// -CFG file", writing dxcsv.del.
//
//   snapfile_bench                      Google Benchmark, in-process
//   snapfile_bench --make-file PATH [N] writes the snapshot file (N applications)
//                                       for the process-level run of
//                                       bench/snapfile_bench.sh
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/source_options.h"
#include "acquire/mon_info.h"
#include "acquire/snap_buffer.h"
#include "acquire/snap_file.h"
#include "acquire/snap_state.h"
#include "acquire/source_dispatch.h"
#include "run/parms.h"
#include "stream/record_desc.h"
#include "stream/stream_encoder.h"
#include "stream/stream_walker.h"

extern "C" int dbprobe(int count, char** args);

namespace {

constexpr int kApplications = 10000;

// Writes every field of record type `type` that the stream carries as an
// element of the field's kind, with values that vary by `n`.
void EncodeFields(StreamEncoder& enc, uint32_t type, uint32_t n) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (desc == nullptr) return;
  char text[80];
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    const FieldDesc& f = desc->fields[i];
    if (f.element == 0 || f.element > 0xFFFF) continue;
    uint16_t e = static_cast<uint16_t>(f.element);
    uint32_t v = n * 7 + i;
    switch (f.storage) {
      case StorageKind::U8: enc.U8(e, static_cast<uint8_t>(v)); break;
      case StorageKind::I8: enc.I8(e, static_cast<int8_t>(v & 0x7f)); break;
      case StorageKind::CHAR: enc.Char(e, "Y"); break;
      case StorageKind::U16: enc.U16(e, static_cast<uint16_t>(v)); break;
      case StorageKind::I16: enc.I16(e, static_cast<int16_t>(v & 0x7fff)); break;
      case StorageKind::U32: enc.U32(e, v); break;
      case StorageKind::I32: enc.I32(e, static_cast<int32_t>(v)); break;
      case StorageKind::U64: enc.U64(e, uint64_t{v} * 1000); break;
      case StorageKind::I64: enc.I64(e, int64_t{v} * 1000); break;
      case StorageKind::TIME: enc.Time(e, 1700000000u + v, static_cast<int32_t>(v % 1000000)); break;
      case StorageKind::ELAPSED: enc.Time(e, v % 100, static_cast<int32_t>(v % 1000000)); break;
      case StorageKind::STRING:
        if (std::strcmp(f.name, "stmt_text") == 0) {
          std::snprintf(text, sizeof text, "SELECT * FROM SALES.ORDERS WHERE ORDER_ID = %u", v);
        } else {
          std::snprintf(text, sizeof text, "%s%u", f.name, n);
        }
        enc.Char(e, text);
        break;
      default: break;  // doubles, sqlca and switch blocks are not stream elements here
    }
  }
}

// The snapshot of `apps` applications as DB2 returns it: the collected group
// with the server's fields and one application group per application, each
// holding its application information and one statement.
std::vector<uint8_t> AppsSnapshot(int apps) {
  StreamEncoder enc;
  enc.BeginGroup(20);
  enc.U32(303, 1).Time(200, 1700000000u, 0).Char(304, "SQL09010").Char(305, "NODE1");
  enc.Char(306, "DB2").U16(307, 0).I32(308, 3600).U32(309, 8);
  for (int a = 0; a < apps; ++a) {
    uint32_t n = static_cast<uint32_t>(a);
    enc.BeginGroup(5);
    EncodeFields(enc, 5, n);
    enc.BeginGroup(4);
    EncodeFields(enc, 4, n);
    enc.EndGroup();
    enc.BeginGroup(33);
    EncodeFields(enc, 33, n);
    enc.EndGroup();
    enc.EndGroup();
  }
  enc.EndAll();
  return enc.Take();
}

bool WriteSnapshotFile(const std::string& path, int apps) {
  std::vector<uint8_t> bytes = AppsSnapshot(apps);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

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
  int rc = 0;
  for (auto _ : state) rc |= RunOnce(path);
  if (rc != 0) state.SkipWithError("dbprobe failed");
  state.counters["records/s"] =
      benchmark::Counter(3.0 * kApplications + 1, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  std::remove(path.c_str());
  std::remove((std::string(dir) + "/dxcsv.del").c_str());
  if (chdir(cwd) != 0) state.SkipWithError("cannot go back");
  rmdir(dir);
}
BENCHMARK(BM_SnapshotFileReadBack)->Unit(benchmark::kMillisecond);

// The reading part alone: the file's snapshot into the snapshot buffer
// (already grown to fit), as InputSnap does it for each run.
void BM_SnapshotFileInputOnly(benchmark::State& state) {
  std::string path = "/tmp/snapfile_bench_input.snp";
  if (!WriteSnapshotFile(path, kApplications)) {
    state.SkipWithError("cannot write the snapshot file");
    return;
  }
  ResetParmsDefault(&g_parms);
  g_sourceOptions.memorySize = 64 << 20;
  ResetSnapState();
  allocSnapshot(g_sourceOptions.memorySize);
  for (auto _ : state) {
    CloseSnapInput(path.c_str());
    int rc = InputSnap(path.c_str(), g_snap.buffer.get(), g_snap.bufferSize);
    if (rc != 0) state.SkipWithError("InputSnap failed");
    benchmark::DoNotOptimize(g_snap.buffer.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * g_snap.file.lastLength);
  CloseSnapInput(path.c_str());
  ResetSnapState();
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
    if (!WriteSnapshotFile(argv[2], apps)) {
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
