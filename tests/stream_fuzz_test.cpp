// Robustness of the stream walker, the converters and the line printer against
// damaged monitor streams: well-formed snapshots of the simulated instance and
// encoder-built groups, mutated with a fixed seed (bit flips, size, type and
// element-id words, truncation, inserted and removed bytes). Every input sits
// in a heap block of exactly its length, so the sanitizer build catches a read
// one byte past it; every walk must end within a bounded number of calls, and
// every converted record is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "platform/db2/db2api.h"
#include "platform/db2/db2sim.h"
#include "run/diag.h"
#include "run/parms.h"
#include "stream/record.h"
#include "stream/record_init.h"
#include "stream/stream_encoder.h"
#include "stream/stream_walker.h"
#include "support/fuzz_support.h"

namespace {

using fuzztest::Bytes;

// Fixed seed and number of mutated copies of each well-formed input.
constexpr uint32_t kSeed = 20261207;
constexpr int kMutationsPerInput = 400;
// Inputs up to this length are also cut at every length and given every odd size word.
constexpr size_t kSmallInput = 400;
// Failures reported in full before the rest are only counted.
constexpr int kMaxReported = 20;

// A well-formed input: its name, its bytes and whether it is a health snapshot.
struct Input {
  std::string name;
  Bytes bytes;
  bool health;
};

// The snapshot of one object as the simulated instance answers it.
Bytes SimSnapshot(uint32_t objType, const char* name, bool health) {
  sqlma ma{};
  ma.obj_num = 1;
  ma.obj_var[0].obj_type = objType;
  std::strncpy(ma.obj_var[0].object, name, SQLM_OBJECT_SZ - 1);
  Bytes buf(1 << 20);
  db2GetSnapshotData d{};
  d.piSqlmaData = &ma;
  d.poBuffer = buf.data();
  d.iBufferSize = static_cast<db2Int32>(buf.size());
  d.iVersion = SQLM_DBMON_VERSION8;
  d.iSnapshotClass = health ? SQLM_CLASS_HEALTH : SQLM_CLASS_DEFAULT;
  sqlca ca;
  EXPECT_EQ(db2GetSnapshot(db2Version810, &d, &ca), 0);
  uint32_t size;
  std::memcpy(&size, buf.data(), 4);
  buf.resize(size + 8);
  return buf;
}

// The well-formed inputs: the simulated instance's snapshots of every kind and
// encoder-built groups that reach the time, sqlca, switch and floating-point conversions.
std::vector<Input> Inputs() {
  Db2SimUseDefault();
  std::vector<Input> in;
  struct Obj {
    uint32_t type;
    const char* name;
    bool health;
  };
  const Obj objs[] = {
      {SQLMA_DB2, "", false},           {SQLMA_DBASE_ALL, "", false},
      {SQLMA_APPL_ALL, "", false},      {SQLMA_DBASE_TABLES, "SAMPLE", false},
      {SQLMA_DBASE_LOCKS, "SAMPLE", false}, {SQLMA_DBASE_TABLESPACES, "SAMPLE", false},
      {SQLMA_BUFFERPOOLS_ALL, "", false},   {SQLMA_DCS_DBASE_ALL, "", false},
      {SQLMA_DCS_APPL_ALL, "", false},      {SQLMA_DBASE_REMOTE_ALL, "", false},
      {SQLMA_DB2, "", true},                {SQLMA_DBASE, "TOOLSDB", true},
      {SQLMA_DBASE_TABLESPACES, "SAMPLE", true},
  };
  for (const Obj& o : objs) {
    in.push_back({"snapshot of object type " + std::to_string(o.type) + (o.health ? " (health)" : ""),
                  SimSnapshot(o.type, o.name, o.health), o.health});
  }

  StreamEncoder apps;
  apps.BeginGroup(20).U32(303, 4).Time(200, 1700000000u, 5).Char(304, "SQL09010").U32(309, 7);
  apps.BeginGroup(5).U32(419, 3).BeginGroup(4).U32(302, 7).Char(313, "db2bp").EndGroup().EndGroup();
  apps.BeginGroup(21).BeginGroup(22).U32(344, 1).Time(230, 77, 1).EndGroup();
  apps.BeginGroup(38).U32(344, 1).Time(230, 78, 2).EndGroup().I16(307, 3).EndGroup();
  apps.EndAll();
  in.push_back({"small collected stream", apps.Take(), false});

  StreamEncoder stmt;
  const int32_t errd[6] = {1, 2, 3, 4, 5, 6};
  stmt.BeginGroup(103).Char(314, "*LOCAL.DB2.1").U32(509, 1).BeginGroup(576);
  stmt.I32(565, 136).I32(577, -911).I16(578, 2).Char(579, std::string(80, 'm')).Char(580, "SQLRI01F");
  stmt.Blob(581, errd, sizeof errd).Char(582, "W").Char(583, "40001").Char(603, "SQLCA   ");
  stmt.EndAll();
  in.push_back({"statement event with sqlca", stmt.Take(), false});

  StreamEncoder cfg;
  const double speed = 3.5e-7;
  cfg.BeginGroup(98).Char(61201, "DB2").U16(61202, 4).Blob(61205, &speed, sizeof speed).EndGroup();
  in.push_back({"instance configuration", cfg.Take(), false});

  StreamEncoder sw;
  sw.BeginGroup(38).U32(344, 1).Time(230, 77, -1).EndGroup();
  in.push_back({"time-stamp switch group", sw.Take(), false});
  return in;
}

class StreamFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    g_stream = StreamCursor{};
    ResetParmsDefault(&g_parms);
    g_parms.headingOnTypeChange = 1;
    SetDebugLevel(0);
    SetDiagDest("/dev/null");  // damaged input is reported at length
    g_output = OutputState();
    g_linePrinter.lastType = 0;
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
  }
  void TearDown() override {
    if (out_ != nullptr) std::fclose(out_);
    SetDiagDest("stdout");
    ResetParmsDefault(&g_parms);
    g_stream = StreamCursor{};
    g_linePrinter.lastType = 0;
  }

  // Hands out every record of `bytes` as the snapshot reader does and prints
  // each converted one; false when the walk did not end within the cap or
  // ReadStream gave a result other than 0, 1 or 2.
  bool WalkAll(const Bytes& bytes, bool health, std::string* why) {
    fuzztest::ExactCopy copy(bytes);
    g_parms.type = health ? 3 : 2;
    g_parms.delFormat = (cases_ & 1) != 0 ? 1 : 0;
    ++cases_;
    std::rewind(out_);
    info_.recordCount = 0;
    ResetEvtRecStat(&info_);
    ResetStream();
    // Every record takes at least one 8-byte header of the input.
    const size_t cap = copy.size / 8 + 16;
    for (size_t i = 0; i < cap; ++i) {
      const int16_t rc = ReadStream(record_.data(), copy.data.get(), copy.size);
      if (rc == 2) return true;
      if (rc != 0 && rc != 1) {
        *why = "ReadStream gave " + std::to_string(rc);
        return false;
      }
      const auto* h = static_cast<const dxm_header*>(record_.data());
      if (rc == 0) {
        ++info_.recordCount;
        CountRecordType(&info_, h->type);
        LinePrtEventRec(out_, record_.data(), &info_);
      }
      if (h->next_type == 0) return true;
      if (rc == 1 && !g_stream.collected) return true;  // a single refused group
    }
    *why = "no end after " + std::to_string(cap) + " records";
    return false;
  }

  // Walks one case and reports a failure (the first few in full).
  void Check(const Input& input, const Bytes& bytes, const std::string& what) {
    std::string why;
    if (WalkAll(bytes, input.health, &why)) return;
    if (++failures_ <= kMaxReported) {
      ADD_FAILURE() << input.name << " " << what << " (" << bytes.size() << " bytes): " << why;
    }
  }

  RecordBuffer record_{65536};
  MonInfo info_;
  FILE* out_ = nullptr;
  fuzztest::QuietStderr quiet_;
  int cases_ = 0;
  int failures_ = 0;
};

TEST_F(StreamFuzz, WellFormedInputsGiveRecords) {
  for (const Input& input : Inputs()) {
    std::string why;
    EXPECT_TRUE(WalkAll(input.bytes, input.health, &why)) << input.name << ": " << why;
    EXPECT_GT(info_.recordCount, 0) << input.name;
  }
}

TEST_F(StreamFuzz, MutatedInputsNeverReadPastTheBufferAndAlwaysEnd) {
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed));
  for (const Input& input : Inputs()) {
    std::vector<size_t> headers;
    fuzztest::HeaderOffsets(input.bytes, 0, input.bytes.size(), &headers);
    for (int i = 0; i < fuzztest::CaseCount(kMutationsPerInput); ++i) {
      std::string what;
      Bytes b = m.Mutate(input.bytes, headers, &what);
      Check(input, b, what);
    }
  }
  EXPECT_EQ(failures_, 0) << "of " << cases_ << " cases";
}

TEST_F(StreamFuzz, SmallInputsCutAtEveryLengthAndWithEveryOddSizeWord) {
  const uint32_t sizes[] = {0, 1, 7, 8, 9, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8, 0xFFFFFFF7};
  for (const Input& input : Inputs()) {
    const Bytes& full = input.bytes;
    if (full.size() > kSmallInput) continue;
    for (size_t len = 0; len < full.size(); ++len) {
      Check(input, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len)),
            "cut at " + std::to_string(len));
    }
    std::vector<size_t> headers;
    fuzztest::HeaderOffsets(full, 0, full.size(), &headers);
    for (size_t at : headers) {
      const uint32_t toEnd = static_cast<uint32_t>(full.size() - at - 8);
      std::vector<uint32_t> all(std::begin(sizes), std::end(sizes));
      for (uint32_t d : {toEnd - 1, toEnd, toEnd + 1, toEnd + 8}) all.push_back(d);
      for (uint32_t v : all) {
        Bytes b = full;
        std::memcpy(&b[at], &v, 4);
        Check(input, b, "size word at " + std::to_string(at) + " = " + std::to_string(v));
      }
    }
  }
  EXPECT_EQ(failures_, 0) << "of " << cases_ << " cases";
}

}  // namespace
