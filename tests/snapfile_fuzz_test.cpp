// Robustness of reading snapshot files back against damaged files: a file of
// a few well-formed snapshots, mutated with a fixed seed (bit flips, size,
// type and element-id words, truncation, inserted and removed bytes), read as
// a run's input through the snapshot source and the line printer. Every run
// must end within a bounded number of records, with status 0 or a failure
// status, and never crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/source_options.h"
#include "acquire/mon_info.h"
#include "acquire/snap_buffer.h"
#include "acquire/snap_state.h"
#include "acquire/source_dispatch.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "output/snap_save_file.h"
#include "platform/db2/db2api.h"
#include "platform/db2/db2sim.h"
#include "base/diag.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/stream_encoder.h"
#include "support/fuzz_support.h"
#include "support/snap_fixture.h"
#include "support/test_support.h"

namespace {

using fuzztest::Bytes;
using fuzztest::SimSnapshot;

// Fixed seed and number of mutated copies of each file.
constexpr uint32_t kSeed = 7122026;
constexpr int kMutationsPerFile = 500;
constexpr int kMutationsPerSingle = 200;
// Failures reported in full before the rest are only counted.
constexpr int kMaxReported = 20;

// A collected snapshot with `apps` applications (application information and
// a statement each) and a switch list.
Bytes AppsSnapshot(int apps, const std::string& tag) {
  StreamEncoder enc;
  enc.BeginGroup(20);
  enc.U32(303, 4).Time(200, 1700000000u, 5).Char(304, "SQL09010").Char(305, "NODE1");
  enc.Char(306, "DB2").U16(307, 0).I32(308, 0).U32(309, 7);
  enc.BeginGroup(21).BeginGroup(22).U32(344, 1).Time(230, 77, 1).EndGroup().I16(307, 0).EndGroup();
  for (int a = 0; a < apps; ++a) {
    enc.BeginGroup(5).U32(419, 10 + a);
    enc.BeginGroup(4).U32(302, 100 + a).Char(313, tag + std::to_string(a)).EndGroup();
    enc.BeginGroup(33).Time(203, 1700000001u, 9).EndGroup();
    enc.EndGroup();
  }
  enc.EndAll();
  return enc.Take();
}


Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A snapshot file and the source kind that reads it.
struct SnapFile {
  std::string name;
  Bytes bytes;
  int32_t kind;
};

std::vector<SnapFile> Files() {
  Db2SimUseDefault();
  return {
      {"snapshot file", Concat({AppsSnapshot(2, "payroll"), SimSnapshot(SQLMA_DB2, "", false),
                                SimSnapshot(SQLMA_DBASE_LOCKS, "SAMPLE", false), AppsSnapshot(1, "x")}),
       SRC_SNAPSHOT},
      {"health snapshot file", Concat({SimSnapshot(SQLMA_DB2, "", true),
                                       SimSnapshot(SQLMA_DBASE_TABLESPACES, "SAMPLE", true)}),
       SRC_HEALTH},
  };
}

class SnapFileFuzz : public snaptest::SnapFixture {
 protected:
  void SetUp() override {
    snaptest::SnapFixture::SetUp();
    SetDiagDest("/dev/null");  // damaged files are reported at length
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
  }
  void TearDown() override {
    if (out_ != nullptr) std::fclose(out_);
    g_monInfo.outFile = nullptr;
    SetDiagDest("stdout");
    snaptest::SnapFixture::TearDown();
  }

  // Reads `bytes` as the run's snapshot file the way the main run does, every
  // record printed. False when the run did not end within the cap; *status is
  // 0 when every record was delivered, else the failure status. With
  // `exactFirst` the snapshot buffer starts exactly as long as the file's first
  // snapshot announces (when the file holds that much and it is not below the
  // smallest buffer), so a read past that snapshot is caught by AddressSanitizer.
  bool RunFile(const Bytes& bytes, int32_t kind, int* status, bool exactFirst = false) {
    testsupport::WriteFile("in.snp", std::string(bytes.begin(), bytes.end()));
    ResetSnapState();
    ResetParmsDefault(&g_parms);
    if (exactFirst && bytes.size() >= 8) {
      uint32_t word;
      std::memcpy(&word, bytes.data(), 4);
      const uint64_t total = uint64_t{word} + 8;
      if (total >= kSnapBufferMin && total <= bytes.size()) g_parms.memorySize = static_cast<int32_t>(total);
    }
    std::strcpy(g_parms.cfgFile, "in.snp");
    if (kind == SRC_HEALTH) {
      std::strcpy(g_parms.health, "db2");
    } else {
      std::strcpy(g_parms.snapshot, "applications");
    }
    g_parms.delFormat = 1;
    g_parms.csvFormat = (runs_ & 1) != 0 ? 1 : 0;
    g_parms.headingOnTypeChange = 1;
    // Now and then the full trace and the input dump, whose reads are checked too.
    g_parms.printInput = runs_ % 11 == 5 ? 1 : 0;
    SetDebugLevel(runs_ % 7 == 3 ? 9 : 0);
    fuzztest::QuietStream quietOut(stdout);
    g_parms.type = kind;
    g_monInfo.sourceKind = kind;
    ++runs_;
    ApplyRunOptions(g_parms);
    InitMonInfo(&g_monInfo, g_sourceOptions.memorySize);
    g_output = OutputState();
    g_linePrinter.lastType = 0;
    std::rewind(out_);
    g_monInfo.outFile = out_;
    void* rec = OpenMon(&g_monInfo);
    // Every record takes at least one 8-byte header of the file.
    const size_t cap = bytes.size() / 8 + 64;
    for (size_t i = 0; rec != nullptr && rec != MonEnd(); ++i) {
      if (i == cap) {
        SetDebugLevel(0);
        return false;
      }
      LinePrtEventRec(out_, rec, PrintPositionOf(&g_monInfo, rec));
      ++records_;
      rec = ReadMon(&g_monInfo);
    }
    *status = rec == nullptr ? (g_monInfo.failStatus != 0 ? g_monInfo.failStatus : 1) : 0;
    SetDebugLevel(0);
    return true;
  }

  // Runs one case and reports a failure (the first few in full).
  void Check(const SnapFile& file, const Bytes& bytes, const std::string& what, bool exactFirst = false) {
    int status = 0;
    if (RunFile(bytes, file.kind, &status, exactFirst)) {
      ++(status == 0 ? clean_ : failed_);
      return;
    }
    if (++failures_ <= kMaxReported) {
      ADD_FAILURE() << file.name << " " << what << " (" << bytes.size() << " bytes): no end";
    }
  }

  FILE* out_ = nullptr;
  fuzztest::QuietStream quiet_{stderr};
  int runs_ = 0;
  int records_ = 0;
  int clean_ = 0;
  int failed_ = 0;
  int failures_ = 0;
};

TEST_F(SnapFileFuzz, WellFormedFilesAreReadWhole) {
  for (const SnapFile& f : Files()) {
    int status = -1;
    records_ = 0;
    ASSERT_TRUE(RunFile(f.bytes, f.kind, &status)) << f.name;
    EXPECT_EQ(status, 0) << f.name;
    EXPECT_GT(records_, 10) << f.name;
    EXPECT_GT(std::ftell(out_), 0) << f.name;
  }
}

TEST_F(SnapFileFuzz, MutatedFilesEndWithAStatusAndNeverCrash) {
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed));
  for (const SnapFile& f : Files()) {
    std::vector<size_t> headers;
    fuzztest::HeaderOffsets(f.bytes, 0, f.bytes.size(), &headers);
    for (int i = 0; i < fuzztest::CaseCount(kMutationsPerFile); ++i) {
      std::string what;
      Bytes b = m.Mutate(f.bytes, headers, &what);
      if (i % 4 == 3) {
        // Every fourth file read by the other kind of run (health groups renumbered or not).
        const SnapFile other{f.name + " read by the other kind", f.bytes,
                             f.kind == SRC_HEALTH ? SRC_SNAPSHOT : SRC_HEALTH};
        Check(other, b, what);
      } else {
        Check(f, b, what);
      }
    }
  }
  EXPECT_EQ(failures_, 0) << "of " << runs_ << " runs";
  RecordProperty("runs", runs_);
  RecordProperty("clean", clean_);
  RecordProperty("records", records_);
  // Both outcomes occur: the mutations are neither all harmless nor all fatal.
  EXPECT_GT(clean_, 0);
  EXPECT_GT(failed_, 0);
}

TEST_F(SnapFileFuzz, SingleSnapshotsInAnExactlySizedBuffer) {
  Db2SimUseDefault();
  const SnapFile files[] = {
      {"instance snapshot", SimSnapshot(SQLMA_DB2, "", false), SRC_SNAPSHOT},
      {"applications snapshot", SimSnapshot(SQLMA_APPL_ALL, "", false), SRC_SNAPSHOT},
      {"locks snapshot", SimSnapshot(SQLMA_DBASE_LOCKS, "SAMPLE", false), SRC_SNAPSHOT},
      {"table space health snapshot", SimSnapshot(SQLMA_DBASE_TABLESPACES, "SAMPLE", true), SRC_HEALTH},
  };
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed + 1));
  for (const SnapFile& f : files) {
    ASSERT_GE(f.bytes.size(), kSnapBufferMin) << f.name;
    int status = -1;
    ASSERT_TRUE(RunFile(f.bytes, f.kind, &status, true)) << f.name;
    EXPECT_EQ(status, 0) << f.name;
    EXPECT_EQ(g_snap.bufferSize, f.bytes.size()) << f.name;
    std::vector<size_t> headers;
    fuzztest::HeaderOffsets(f.bytes, 0, f.bytes.size(), &headers);
    for (int i = 0; i < fuzztest::CaseCount(kMutationsPerSingle); ++i) {
      std::string what;
      Check(f, m.Mutate(f.bytes, headers, &what), what, true);
    }
  }
  EXPECT_EQ(failures_, 0) << "of " << runs_ << " runs";
}

TEST_F(SnapFileFuzz, SmallFileCutAtEveryLength) {
  const SnapFile f{"two small snapshots", Concat({AppsSnapshot(1, "a"), AppsSnapshot(0, "b")}),
                   SRC_SNAPSHOT};
  for (size_t len = 0; len <= f.bytes.size(); ++len) {
    Check(f, Bytes(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(len)),
          "cut at " + std::to_string(len));
  }
  EXPECT_EQ(failures_, 0) << "of " << runs_ << " runs";
  EXPECT_GT(failed_, 0);  // a cut inside a snapshot fails the run
}

TEST_F(SnapFileFuzz, OddSnapshotSizeWords) {
  const SnapFile f{"two small snapshots", Concat({AppsSnapshot(1, "a"), AppsSnapshot(0, "b")}),
                   SRC_SNAPSHOT};
  uint32_t first;
  std::memcpy(&first, f.bytes.data(), 4);
  const size_t second = first + 8;  // where the second snapshot's size word lies
  const uint32_t sizes[] = {0, 1, 4, 7, 8, 9, first - 8, first - 1, first + 1, first + 8,
                            static_cast<uint32_t>(f.bytes.size() - 8), 64000, 64001, 0x7FFFFFFF,
                            0xFFFFFFF7, 0xFFFFFFF8, 0xFFFFFFFF};
  for (size_t at : {size_t{0}, second}) {
    for (uint32_t v : sizes) {
      Bytes b = f.bytes;
      std::memcpy(&b[at], &v, 4);
      Check(f, b, "size word at " + std::to_string(at) + " = " + std::to_string(v));
    }
  }
  EXPECT_EQ(failures_, 0) << "of " << runs_ << " runs";
}

}  // namespace
