// Snapshot files read back as a run's input: the records of every snapshot in
// turn, empty and bad files, buffer growth on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquire/source_options.h"
#include "acquire/server/snap_state.h"
#include "base/status.h"
#include "run/parms.h"
#include "stream/stream_encoder.h"
#include "support/snap_fixture.h"
#include "support/snap_run.h"
#include "support/test_context.h"

namespace {

using snaptest::DataLines;
using snaptest::LineType;
using snaptest::RunSnapSource;
using snaptest::SnapFixture;
using testsupport::WriteFile;

// A collected snapshot with `apps` applications, each holding its application
// information; `tag` goes into every application name and `version` is the
// stream's server version.
std::string AppsSnapshot(int apps, const std::string& tag, uint32_t version = 7) {
  StreamEncoder enc;
  enc.BeginGroup(20);
  enc.U32(303, 4).Time(200, 1700000000u, 5).Char(304, "SQL09010").Char(305, "NODE1");
  enc.Char(306, "DB2").U16(307, 0).I32(308, 0).U32(309, version);
  for (int a = 0; a < apps; ++a) {
    enc.BeginGroup(5).U32(419, 10 + a);                                     // locks_held
    enc.BeginGroup(4).U32(302, 100 + a).Char(313, tag + std::to_string(a));  // agent_id, appl_name
    enc.EndGroup();
    enc.EndGroup();
  }
  enc.EndAll();
  std::vector<uint8_t> b = enc.Take();
  return std::string(b.begin(), b.end());
}

// Record types of the data lines, in order.
std::vector<unsigned> Types(const std::vector<std::string>& data) {
  std::vector<unsigned> types;
  for (const std::string& l : data) types.push_back(LineType(l));
  return types;
}

// True when some data line of type `type` contains `text`.
bool HasLine(const std::vector<std::string>& data, unsigned type, const std::string& text) {
  for (const std::string& l : data) {
    if (LineType(l) == type && l.find(text) != std::string::npos) return true;
  }
  return false;
}

class SnapFileRun : public SnapFixture {
 protected:
  void UseFile(const std::string& content) {
    WriteFile("in.snp", content);
    CurrentSourceOptions().cfgFile = "in.snp";
    CurrentSourceOptions().snapshot = "applications";
  }
};

TEST_F(SnapFileRun, OneSnapshotGivesEveryRecordInStreamOrder) {
  UseFile(AppsSnapshot(2, "payroll"));
  snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(run.status, 0) << run.out;
  std::vector<std::string> data = DataLines(run.lines);
  EXPECT_EQ(Types(data), (std::vector<unsigned>{20, 5, 4, 5, 4})) << run.out;
  EXPECT_TRUE(HasLine(data, 20, "\"SQL09010\", \"NODE1\", \"DB2\"")) << data[0];
  EXPECT_TRUE(HasLine(data, 4, ", 100, ")) << run.out;
  EXPECT_TRUE(HasLine(data, 4, "\"payroll1\"")) << run.out;
  // The instance summary and data version come from the collected group.
  EXPECT_STREQ(SessionMonInfo().instanceInfo.server_instance_name, "DB2");
  EXPECT_STREQ(SessionMonInfo().instanceInfo.server_prdid, "SQL09010");
  EXPECT_EQ(SessionMonInfo().instanceInfo.time_stamp.seconds, 1700000000u);
  EXPECT_EQ(SessionMonInfo().dataVersion, 7u);
  EXPECT_EQ(run.out.find("Later version"), std::string::npos);
}

TEST_F(SnapFileRun, TwoSnapshotsGiveTheRecordsOfBothInOrder) {
  UseFile(AppsSnapshot(1, "first") + AppsSnapshot(2, "second"));
  snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(run.status, 0) << run.out;
  std::vector<std::string> data = DataLines(run.lines);
  EXPECT_EQ(Types(data), (std::vector<unsigned>{20, 5, 4, 20, 5, 4, 5, 4})) << run.out;
  ASSERT_EQ(data.size(), 8u);
  EXPECT_NE(data[2].find("\"first0\""), std::string::npos);
  EXPECT_NE(data[5].find("\"second0\""), std::string::npos);
  EXPECT_NE(data[7].find("\"second1\""), std::string::npos);
  EXPECT_EQ(SessionSnap().file.snapshotsRead, 2u);
}

TEST_F(SnapFileRun, EmptyFileGivesNoRecordsAndSucceeds) {
  UseFile("");
  snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(run.lines.empty());
}

TEST_F(SnapFileRun, FileCutShortKeepsWhatWasWholeAndFails) {
  std::string second = AppsSnapshot(2, "second");
  UseFile(AppsSnapshot(1, "first") + second.substr(0, second.size() / 2));
  snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_NE(run.status, 0) << run.out;
  std::vector<std::string> data = DataLines(run.lines);
  EXPECT_EQ(Types(data), (std::vector<unsigned>{20, 5, 4})) << run.out;
  EXPECT_NE(run.out.find("Snapshot file in.snp ends inside snapshot 2"), std::string::npos)
      << run.out;
}

TEST_F(SnapFileRun, BadSizeWordFailsTheRunBeforeAnyRecord) {
  UseFile(snaptest::Word(0xFFFFFFF8u) + AppsSnapshot(1, "x"));
  snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_TRUE(run.lines.empty());
  EXPECT_NE(run.out.find("Bad snapshot file in.snp"), std::string::npos) << run.out;
}

TEST_F(SnapFileRun, SmallBufferGrowsUntilTheSnapshotFits) {
  std::string snap = AppsSnapshot(100, "grow");  // several kilobytes
  ASSERT_GT(snap.size(), 4u * 1024);
  ASSERT_LT(snap.size(), 8u * 1024);
  UseFile(snap);
  CurrentSourceOptions().memorySize = 1024;
  snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(DataLines(run.lines).size(), 201u);
  EXPECT_EQ(SessionSnap().bufferSize, 8192u);
  EXPECT_NE(run.out.find("Increasing size of snapshot buffer to 8192"), std::string::npos)
      << run.out;
}

// Version 8 is the newest the library asks for (DB2 9.1's): only a later
// one is warned about.
TEST_F(SnapFileRun, LaterStreamVersionIsWarnedAbout) {
  for (uint32_t version : {8u, 9u}) {
    SCOPED_TRACE(version);
    UseFile(AppsSnapshot(1, "v", version));
    snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
    EXPECT_EQ(run.status, 0) << run.out;
    const bool later = version > 8;
    EXPECT_EQ(run.out.find("Later version of Snapshot or Event Monitor data") != std::string::npos,
              later);
    EXPECT_EQ(run.out.find("Some data from Snapshot or Event Monitor may be incorrectly processed") !=
                  std::string::npos,
              later);
    EXPECT_EQ(SessionMonInfo().dataVersion, version);
  }
}

TEST_F(SnapFileRun, HealthSnapshotFileUsesTheHealthCollectedType) {
  UseFile(AppsSnapshot(0, "h"));
  CurrentSourceOptions().health = "db2";
  snaptest::SourceRun run = RunSnapSource(SRC_HEALTH);
  EXPECT_EQ(run.status, 0) << run.out;
  std::vector<std::string> data = DataLines(run.lines);
  EXPECT_EQ(Types(data), (std::vector<unsigned>{50020})) << run.out;
  EXPECT_STREQ(SessionMonInfo().instanceInfo.server_nname, "NODE1");
}

TEST_F(SnapFileRun, SnapshotThatIsNoGroupIsSkipped) {
  // A snapshot whose first element is a text, not a group: reported and
  // skipped (never walked, so no earlier record is handed out again), then the
  // next snapshot of the file is read.
  StreamEncoder enc;
  enc.Char(304, "hello world!");
  std::vector<uint8_t> odd = enc.Take();
  UseFile(std::string(odd.begin(), odd.end()) + AppsSnapshot(1, "after"));
  snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Types(DataLines(run.lines)), (std::vector<unsigned>{20, 5, 4}));
  EXPECT_NE(run.out.find("Snapshot 1 is no monitor data stream (element type 50); skipped"),
            std::string::npos)
      << run.out;
}

TEST_F(SnapFileRun, SecondRunInTheProcessReadsItsFileAgain) {
  UseFile(AppsSnapshot(1, "again"));
  snaptest::SourceRun first = RunSnapSource(SRC_SNAPSHOT);
  snaptest::SourceRun second = RunSnapSource(SRC_SNAPSHOT);
  EXPECT_EQ(second.status, 0) << second.out;
  std::vector<std::string> a = DataLines(first.lines), b = DataLines(second.lines);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(snaptest::WithoutCounter(a[i]), snaptest::WithoutCounter(b[i]));
  }
}

}  // namespace

namespace {

// A file whose snapshot carries no server version gives the same records in
// every run, whatever an earlier run read, and says why it stops early.
TEST_F(SnapFileRun, DataVersionStartsAfreshEveryRun) {
  StreamEncoder enc;
  enc.BeginGroup(20).U32(303, 4).Char(304, "SQL09010");
  enc.BeginGroup(5).U32(419, 1).EndGroup();
  enc.EndAll();
  std::vector<uint8_t> b = enc.Take();
  const std::string unversioned(b.begin(), b.end());
  std::vector<size_t> counts;
  for (const std::string& before : {std::string(), AppsSnapshot(1, "v7")}) {
    if (!before.empty()) {
      UseFile(before);
      ASSERT_EQ(RunSnapSource(SRC_SNAPSHOT).status, 0);
    }
    UseFile(unversioned);
    snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
    EXPECT_EQ(run.status, 0) << run.out;
    counts.push_back(DataLines(run.lines).size());
    EXPECT_NE(run.out.find("data version 0 is below 5"), std::string::npos) << run.out;
  }
  EXPECT_EQ(counts, (std::vector<size_t>{1, 1}));
}

}  // namespace

namespace {

// A snapshot one byte under, exactly at and one byte over the snapshot buffer
// (-M): the first two are read into it as it is, the last grows it once; the
// snapshot after it is read in step.
TEST_F(SnapFileRun, SnapshotLengthAgainstTheBuffer) {
  constexpr uint32_t kBuffer = 4096;
  const size_t base = AppsSnapshot(1, "").size();
  for (uint32_t whole : {kBuffer - 1, kBuffer, kBuffer + 1}) {
    SCOPED_TRACE(whole);
    ResetSnapState(testsupport::SnapSide());
    const std::string first = AppsSnapshot(1, std::string(whole - base, 'a'));
    ASSERT_EQ(first.size(), whole);
    UseFile(first + AppsSnapshot(1, "b"));
    CurrentSourceOptions().memorySize = kBuffer;
    snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
    EXPECT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> data = DataLines(run.lines);
    EXPECT_EQ(Types(data), (std::vector<unsigned>{20, 5, 4, 20, 5, 4})) << run.out;
    EXPECT_TRUE(HasLine(data, 4, "\"" + std::string(whole - base, 'a') + "0\""));
    EXPECT_EQ(SessionSnap().file.snapshotsRead, 2u);
    EXPECT_EQ(SessionSnap().bufferSize, whole > kBuffer ? 2 * kBuffer : kBuffer);
    EXPECT_EQ(run.out.find("Increasing size of snapshot buffer") != std::string::npos, whole > kBuffer)
        << run.out;
  }
}

// A file cut 1 to 8 bytes before its end: the snapshot it ends inside is
// reported and fails the run; the snapshot before it is kept.
TEST_F(SnapFileRun, FileCutOneToEightBytesShort) {
  const std::string whole = AppsSnapshot(1, "a") + AppsSnapshot(1, "b");
  for (size_t cut = 1; cut <= 8; ++cut) {
    SCOPED_TRACE(cut);
    ResetSnapState(testsupport::SnapSide());
    UseFile(whole.substr(0, whole.size() - cut));
    snaptest::SourceRun run = RunSnapSource(SRC_SNAPSHOT);
    EXPECT_EQ(run.status, kStatusSourceError) << run.out;
    EXPECT_EQ(Types(DataLines(run.lines)), (std::vector<unsigned>{20, 5, 4})) << run.out;
    EXPECT_NE(run.out.find("Snapshot file in.snp ends inside snapshot 2"), std::string::npos)
        << run.out;
  }
}

}  // namespace
