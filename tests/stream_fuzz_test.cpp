// Robustness of the stream walker, the converters and the line printer against
// damaged monitor streams: well-formed snapshots of the simulated instance and
// encoder-built groups, mutated with a fixed seed (bit flips, size, type and
// element-id words, truncation, inserted and removed bytes). Every input sits
// in a heap block of exactly its length, so the sanitizer build catches a read
// one byte past it; every walk must end within a bounded number of calls, and
// every converted record is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "platform/db2/db2api.h"
#include "platform/db2/db2sim.h"
#include "base/diag.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/record.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"
#include "stream/stream_encoder.h"
#include "stream/stream_walker.h"
#include "stream/v6in.h"
#include "support/fuzz_support.h"

namespace {

using fuzztest::Bytes;
using fuzztest::SimSnapshot;

// Fixed seed and number of mutated copies of each well-formed input (fewer of
// the one-type groups, which are many).
constexpr uint32_t kSeed = 20261207;
constexpr int kMutationsPerInput = 400;
constexpr int kMutationsPerTypeGroup = 120;
// Inputs up to this length are also cut at every length and given every odd size word.
constexpr size_t kSmallInput = 400;
// Failures reported in full before the rest are only counted.
constexpr int kMaxReported = 20;

// A well-formed input: its name, its bytes, whether it is a health snapshot
// and whether it is one of the groups built for a single record type.
struct Input {
  std::string name;
  Bytes bytes;
  bool health;
  bool typeGroup = false;
};


// Appends an element for field f of a record, its value chosen by `k` among
// ordinary and extreme ones.
void FieldElement(StreamEncoder& e, const FieldDesc& f, uint32_t k) {
  const uint16_t id = static_cast<uint16_t>(f.element);
  const bool extreme = k % 2 == 1;
  switch (f.storage) {
    case StorageKind::U8: e.U8(id, extreme ? 0xFF : 7); break;
    case StorageKind::I8: e.I8(id, extreme ? -128 : 7); break;
    case StorageKind::CHAR: e.Char(id, extreme ? "\xff" : "Y"); break;
    case StorageKind::U16: e.U16(id, extreme ? 0xFFFF : 16); break;
    case StorageKind::I16: e.I16(id, extreme ? -32768 : -16); break;
    case StorageKind::U32: e.U32(id, extreme ? 0xFFFFFFFFu : 32); break;
    case StorageKind::I32: e.I32(id, extreme ? INT32_MIN : -32); break;
    case StorageKind::U64: e.U64(id, extreme ? UINT64_MAX : 64); break;
    case StorageKind::I64: e.I64(id, extreme ? INT64_MIN : -64); break;
    case StorageKind::TIME:
    case StorageKind::ELAPSED:
      e.Time(id, extreme ? 0xFFFFFFFFu : 1700000000u + k, extreme ? -1 : 999999);
      break;
    case StorageKind::DOUBLE: {
      const double d = extreme ? -1.7976931348623157e308 : 0.25;
      e.Blob(id, &d, sizeof d);
      break;
    }
    case StorageKind::STRING: e.Char(id, extreme ? std::string(300, 'w') : std::string(f.name)); break;
    case StorageKind::SQLCA: {
      const int32_t errd[6] = {1, -2, 3, -4, 5, -6};
      e.BeginGroup(id).I32(565, 136).I32(577, extreme ? INT32_MIN : -911).I16(578, 70);
      e.Char(579, std::string(extreme ? 90 : 5, 'm')).Char(580, "SQLRI01F").Blob(581, errd, sizeof errd);
      e.Char(582, "WWWWWWWWWWWW").Char(583, "40001").Char(603, "SQLCA   ").EndGroup();
      break;
    }
    case StorageKind::SWITCHES:
      e.BeginGroup(id);
      for (uint16_t sw = 22; sw <= 27; ++sw) {
        e.BeginGroup(sw).U32(344, sw % 2).Time(230, 1700000000u + sw, extreme ? -1 : 5).EndGroup();
      }
      e.BeginGroup(38).U32(344, 1).Time(230, 1700000100u, 0).EndGroup().I16(307, 2).EndGroup();
      break;
  }
}

// An element for every field of record type `type` that has an element id.
void RecordFields(StreamEncoder& e, uint32_t type, uint32_t k) {
  const RecordDesc* d = FindRecordDesc(type);
  for (uint16_t i = 0; d != nullptr && i < d->fieldCount; ++i) {
    if (d->fields[i].element != 0 && d->fields[i].element <= 0xFFFF) FieldElement(e, d->fields[i], k + i);
  }
}

// The well-formed inputs: the simulated instance's snapshots of every kind,
// encoder-built groups that reach the time, sqlca, switch and floating-point
// conversions, and a group of every record type with a converter with all its
// fields (alone, or after a collected group).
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

  int n = 0;
  const RecordDesc* all = AllRecordDescs(&n);
  for (int i = 0; i < n; ++i) {
    const uint32_t type = all[i].type;
    if (!V6HasConverter(type)) continue;
    const bool health = type >= 50000;
    const uint16_t element = static_cast<uint16_t>(health ? type - 50000 : type);
    StreamEncoder e;
    if (i % 2 == 1 && element != kElemCollected) {
      e.BeginGroup(kElemCollected);
      RecordFields(e, health ? 50020 : 20, i);
    }
    e.BeginGroup(element);
    RecordFields(e, type, i);
    e.EndAll();
    in.push_back({"record type " + std::to_string(type) + " with every field", e.Take(), health, true});
  }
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
    SetDebugLevel(0);
    ResetParmsDefault(&g_parms);
    ApplyRunOptions(g_parms);
    g_stream = StreamCursor{};
    g_linePrinter.lastType = 0;
  }

  // Hands out every record of `bytes` as the snapshot reader does and prints
  // each converted one; false when the walk did not end within the cap or
  // ReadStream gave a result other than 0, 1 or 2.
  // The cases take turns at the record buffer (roomy, tight for the largest
  // record, too small for most), the output mode, the full trace and the input dump.
  bool WalkAll(const Bytes& bytes, bool health, std::string* why) {
    fuzztest::ExactCopy copy(bytes);
    fuzztest::ExactRecordBuffer& record = *records_[cases_ % 3];
    g_parms.type = health ? 3 : 2;
    g_parms.delFormat = (cases_ & 1) != 0 ? 1 : 0;
    g_parms.printInput = cases_ % 11 == 5 ? 1 : 0;
    ApplyRunOptions(g_parms);
    SetDebugLevel(cases_ % 7 == 3 ? 9 : 0);
    ++cases_;
    fuzztest::QuietStream quietOut(stdout);  // the input dump
    std::rewind(out_);
    info_.recordCount = 0;
    ResetEvtRecStat(&info_);
    ResetStream();
    // Every record takes at least one 8-byte header of the input.
    const size_t cap = copy.size / 8 + 16;
    for (size_t i = 0; i < cap; ++i) {
      const int16_t rc = ReadStream(record.span(), copy.data.get(), copy.size);
      if (rc == 2) return true;
      if (rc != 0 && rc != 1) {
        *why = "ReadStream gave " + std::to_string(rc);
        return false;
      }
      const auto* h = static_cast<const dxm_header*>(record.data());
      if (rc == 0) {
        ++converted_;
        ++info_.recordCount;
        CountRecordType(&info_, h->type);
        LinePrtEventRec(out_, record.data(), PrintPositionOf(&info_, record.data()));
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

  // Largest fixed part of any record type.
  static size_t LargestRecord() {
    int n = 0;
    const RecordDesc* all = AllRecordDescs(&n);
    size_t largest = 0;
    for (int i = 0; i < n; ++i) largest = std::max<size_t>(largest, all[i].fixedSize);
    return largest;
  }

  fuzztest::ExactRecordBuffer roomy_{65536};
  fuzztest::ExactRecordBuffer tight_{(LargestRecord() + 7) / 8 * 8 + 64};
  fuzztest::ExactRecordBuffer small_{512};
  fuzztest::ExactRecordBuffer* records_[3] = {&roomy_, &tight_, &small_};
  MonInfo info_;
  FILE* out_ = nullptr;
  fuzztest::QuietStream quiet_{stderr};
  int cases_ = 0;
  int failures_ = 0;
  long converted_ = 0;  // records converted and printed
};

TEST_F(StreamFuzz, WellFormedInputsGiveRecords) {
  for (const Input& input : Inputs()) {
    std::string why;
    cases_ = 0;  // the roomy record buffer, no trace
    EXPECT_TRUE(WalkAll(input.bytes, input.health, &why)) << input.name << ": " << why;
    EXPECT_GT(info_.recordCount, 0) << input.name;
    EXPECT_GT(std::ftell(out_), 0) << input.name;
  }
}

TEST_F(StreamFuzz, MutatedInputsNeverReadPastTheBufferAndAlwaysEnd) {
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed));
  for (const Input& input : Inputs()) {
    std::vector<size_t> headers;
    fuzztest::HeaderOffsets(input.bytes, 0, input.bytes.size(), &headers);
    const int count = fuzztest::CaseCount(input.typeGroup ? kMutationsPerTypeGroup : kMutationsPerInput);
    for (int i = 0; i < count; ++i) {
      std::string what;
      Bytes b = m.Mutate(input.bytes, headers, &what);
      Check(input, b, what);
    }
  }
  EXPECT_EQ(failures_, 0) << "of " << cases_ << " cases";
  RecordProperty("cases", cases_);
  RecordProperty("records", static_cast<int>(converted_));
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
