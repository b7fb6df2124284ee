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
#include "acquire/server/snap_buffer.h"
#include "acquire/server/snap_state.h"
#include "acquire/dispatch/source_dispatch.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "io/snap_save_file.h"
#include "platform/db2/db2api.h"
#include "sim/db2sim.h"
#include "base/diag.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/stream_encoder.h"
#include "support/fuzz_seeds.h"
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

using fuzztest::AppsSnapshot;
using fuzztest::Concat;
using SnapFile = fuzztest::SnapFileSeed;
using fuzztest::SnapFileSeeds;

class SnapFileFuzz : public snaptest::SnapFixture {
 protected:
  void SetUp() override {
    snaptest::SnapFixture::SetUp();
    SetDiagDest("/dev/null");  // damaged files are reported at length
  }
  void TearDown() override {
    SetDiagDest("stdout");
    snaptest::SnapFixture::TearDown();
  }

  // Reads `bytes` as the run's snapshot file (see fuzztest::SnapFileRead::Read).
  bool RunFile(const Bytes& bytes, int32_t kind, int* status, bool exactFirst = false) {
    fuzztest::ExactCopy copy(bytes);
    return read_.Read(copy.data.get(), copy.size, kind, static_cast<uint32_t>(runs_++), status, exactFirst);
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

  fuzztest::QuietStream quiet_{stderr};
  fuzztest::SnapFileRead read_;
  int runs_ = 0;
  int clean_ = 0;
  int failed_ = 0;
  int failures_ = 0;
};

TEST_F(SnapFileFuzz, WellFormedFilesAreReadWhole) {
  for (const SnapFile& f : SnapFileSeeds()) {
    int status = -1;
    const long before = read_.records();
    ASSERT_TRUE(RunFile(f.bytes, f.kind, &status)) << f.name;
    EXPECT_EQ(status, 0) << f.name;
    EXPECT_GT(read_.records() - before, 10) << f.name;
    EXPECT_GT(read_.printedBytes(), 0) << f.name;
  }
}

TEST_F(SnapFileFuzz, MutatedFilesEndWithAStatusAndNeverCrash) {
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed));
  for (const SnapFile& f : SnapFileSeeds()) {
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
  RecordProperty("records", static_cast<int>(read_.records()));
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
    EXPECT_EQ(read_.snapBufferSize(), f.bytes.size()) << f.name;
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
