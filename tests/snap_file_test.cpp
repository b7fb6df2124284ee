// Snapshot buffer growth and reading snapshot files back: every snapshot in
// turn, buffer growth, and untrusted files (empty, cut short, bad size words).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include <cstring>
#include <string>

#include "acquire/source_options.h"
#include "acquire/server/snap_buffer.h"
#include "acquire/server/snap_file.h"
#include "acquire/server/snap_state.h"
#include "base/status.h"
#include "run/parms.h"
#include "support/snap_fixture.h"
#include "support/test_context.h"

namespace {

using snaptest::CollectedSnapshot;
using snaptest::SnapFixture;
using snaptest::Word;
using testsupport::WriteFile;

// Occurrences of `what` in `text`.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class SnapBufferTest : public SnapFixture {};

TEST_F(SnapBufferTest, FirstAllocationMaintainAndDoubling) {
  CurrentSourceOptions().memorySize = 64000;
  ASSERT_EQ(allocSnapshot(testsupport::SnapSide(), 64000), 0);
  EXPECT_EQ(SessionSnap().bufferSize, 64000u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(allocSnapshot(testsupport::SnapSide(), 1000), 0);  // fits: kept
  EXPECT_EQ(SessionSnap().bufferSize, 64000u);
  EXPECT_EQ(CurrentSourceOptions().memorySize, 64000);
  EXPECT_EQ(allocSnapshot(testsupport::SnapSide(), 0), 0);  // doubled
  EXPECT_EQ(allocSnapshot(testsupport::SnapSide(), 1000000), 0);  // larger: doubled, the request not consulted
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(SessionSnap().bufferSize, 256000u);
  EXPECT_EQ(CurrentSourceOptions().memorySize, 256000);
  EXPECT_EQ(Count(out, "** Warning. Increasing size of snapshot buffer to 128000\n"), 1) << out;
  EXPECT_EQ(Count(out, "** Warning. Increasing size of snapshot buffer to 256000\n"), 1) << out;
}

TEST_F(SnapBufferTest, TinyMemorySizeIsRaisedSoDoublingMakesProgress) {
  CurrentSourceOptions().memorySize = 0;
  ASSERT_EQ(allocSnapshot(testsupport::SnapSide(), 0), 0);
  EXPECT_EQ(SessionSnap().bufferSize, kSnapBufferMin);
  testing::internal::CaptureStdout();
  ASSERT_EQ(allocSnapshot(testsupport::SnapSide(), 0), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(SessionSnap().bufferSize, 2 * kSnapBufferMin);
}

// For a snapshot file's snapshot the buffer grows past the growth limit:
// doubled up to it, then made exactly the snapshot's size (the file holds
// every byte announced; a 100,000-application snapshot is 317.6 MB).
TEST_F(SnapBufferTest, GrowingForAFileSnapshotPastTheGrowthLimit) {
  constexpr uint32_t kPast = 200u * 1024 * 1024;  // beyond the doubling limit (128 MB)
  struct Row {
    uint64_t need;
    int status;
    uint64_t size;  // of the buffer after
  };
  const Row rows[] = {
      {kPast - 1, 0, kPast},
      {kPast, 0, kPast},
      {kPast + 1, 0, kPast + 1},
      {317550958, 0, 317550958},
      {uint64_t{UINT32_MAX} + 1, kStatusNoMemory, kPast},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.need);
    ResetSnapState(testsupport::SnapSide());
    CurrentSourceOptions().memorySize = static_cast<int32_t>(kPast);
    ASSERT_EQ(allocSnapshot(testsupport::SnapSide(), CurrentSourceOptions().memorySize), 0);  // never touched: costs no memory
    testing::internal::CaptureStdout();
    EXPECT_EQ(GrowSnapBufferFor(testsupport::SnapSide(), r.need), r.status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(SessionSnap().bufferSize, r.size);
    EXPECT_EQ(Count(out, "Increasing size of snapshot buffer to " + std::to_string(r.need)),
              r.size == r.need && r.need > kPast ? 1 : 0)
        << out;
  }
  ResetSnapState(testsupport::SnapSide());
}

TEST(SnapBufferLimit, CeilingFollowsTheDoublingRule) {
  EXPECT_TRUE(SnapBufferMayGrow(128u * 1024 * 1024 + 1048575));
  EXPECT_FALSE(SnapBufferMayGrow(129u * 1024 * 1024));
  // 64,000 doubles 12 times to 262,144,000 (250 MB), the first size past 128 MB.
  EXPECT_EQ(SnapBufferCeiling(64000), 262144000u);
  EXPECT_EQ(SnapBufferCeiling(300u * 1024 * 1024), 300u * 1024 * 1024);
}

TEST_F(SnapBufferTest, MemorySizeIsClampedToTheGrowthLimit) {
  const struct {
    int32_t asked, used;
    bool warned;
  } cases[] = {
      {kMemorySizeMax - 1024, kMemorySizeMax - 1024, false},
      {kMemorySizeMax, kMemorySizeMax, false},
      {kMemorySizeMax + 1024, kMemorySizeMax, true},
      {2097151 * 1024, kMemorySizeMax, true},  // the largest -M the parser takes
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ClampMemorySize(c.asked), c.used) << c.asked;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("above the snapshot buffer limit; 131072 KB is used") != std::string::npos,
              c.warned)
        << c.asked << ": " << out;
  }
}

class SnapFileRead : public SnapFixture {
 protected:
  // Reads snapshots of `content` until the end, a failure or `limit` reads;
  // the results in order, the snapshots read in `snaps`.
  // `between` runs after each snapshot read (another process at work).
  std::vector<int> ReadAll(const std::string& content, std::vector<std::string>* snaps,
                           std::string* out, int limit = 10,
                           const std::function<void()>& between = nullptr) {
    WriteFile("in.snp", content);
    CurrentSourceOptions().cfgFile = "in.snp";
    EXPECT_EQ(allocSnapshot(testsupport::SnapSide(), CurrentSourceOptions().memorySize), 0);
    std::vector<int> results;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (int i = 0; i < limit; ++i) {
      int rc = InputSnap(testsupport::SnapSide(), CurrentSourceOptions().cfgFile, SessionSnap().buffer.get(), SessionSnap().bufferSize);
      results.push_back(rc);
      if (rc == 2) {
        if (GrowSnapBufferFor(testsupport::SnapSide(), SessionSnap().file.need) != 0) break;
        continue;
      }
      if (rc != 0) break;
      snaps->emplace_back(reinterpret_cast<const char*>(SessionSnap().buffer.get()),
                          SessionSnap().file.lastLength);
      if (between) between();
    }
    *out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return results;
  }
};

TEST_F(SnapFileRead, TwoSnapshotsInTurnThenTheEnd) {
  std::string a = CollectedSnapshot(100, 'a');
  std::string b = CollectedSnapshot(3000, 'b');
  std::vector<std::string> snaps;
  std::string out;
  EXPECT_EQ(ReadAll(a + b, &snaps, &out), (std::vector<int>{0, 0, -1}));
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0], a);
  EXPECT_EQ(snaps[1], b);
  EXPECT_EQ(SessionSnap().file.snapshotsRead, 2u);
  EXPECT_FALSE(SessionSnap().file.opened);  // closed at the end
  // The smallest snapshot read: a size word that holds one element header.
  ResetSnapState(testsupport::SnapSide());
  const std::string smallest = Word(8) + std::string("\x01\x00\x14\x00", 4) + std::string(8, 'e');
  EXPECT_EQ(ReadAll(smallest, &snaps, &out), (std::vector<int>{0, -1})) << out;
}

TEST_F(SnapFileRead, EmptyFileEndsAtOnce) {
  std::vector<std::string> snaps;
  std::string out;
  EXPECT_EQ(ReadAll("", &snaps, &out), (std::vector<int>{-1}));
  EXPECT_TRUE(snaps.empty());
  EXPECT_EQ(out, "");
}

TEST_F(SnapFileRead, SnapshotFiveTimesTheBufferAfterThreeDoublings) {
  CurrentSourceOptions().memorySize = 64000;
  std::string big = CollectedSnapshot(5 * 64000 - 16, 'z');
  std::vector<std::string> snaps;
  std::string out;
  EXPECT_EQ(ReadAll(big, &snaps, &out), (std::vector<int>{2, 2, 2, 0, -1}));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0], big);
  EXPECT_EQ(SessionSnap().bufferSize, 512000u);
  EXPECT_EQ(Count(out, "Increasing size of snapshot buffer to"), 3) << out;
  EXPECT_EQ(Count(out, "Error Insufficient memory. Use /m. file in.snp"), 3) << out;
}

TEST_F(SnapFileRead, StillTooSmallAfterOneDoublingIsCheckedAgain) {
  // 1,024 bytes doubled once is 2,048: still too small for 4,000. Reading the
  // snapshot in then would write past the buffer.
  CurrentSourceOptions().memorySize = 1024;
  std::string big = CollectedSnapshot(4000 - 16, 'q');
  std::vector<std::string> snaps;
  std::string out;
  EXPECT_EQ(ReadAll(big, &snaps, &out), (std::vector<int>{2, 2, 0, -1}));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0], big);
}

struct BadFileCase {
  const char* what;
  std::string content;
  std::vector<int> results;
  const char* message;
};

TEST_F(SnapFileRead, UntrustedFilesAreReportedAndEndTheRun) {
  std::string good = CollectedSnapshot(50);
  const BadFileCase cases[] = {
      {"cut inside the data", good.substr(0, good.size() - 5), {4},
       "Snapshot file in.snp ends inside snapshot 1 (66 bytes announced)"},
      {"second snapshot cut", good + good.substr(0, 20), {0, 4},
       "Snapshot file in.snp ends inside snapshot 2"},
      {"cut inside the size word", good + "\x10\x00", {0, 4},
       "Snapshot file in.snp ends inside the size word of snapshot 2"},
      {"size word wraps 32 bits", Word(0xFFFFFFF9u) + std::string(20, 'x'), {4},
       "Bad snapshot file in.snp: snapshot 1 claims 4294967297 bytes"},
      {"size word beyond the end of the file", Word(0x00100000u) + std::string(20, 'x'), {4},
       "Snapshot file in.snp ends inside snapshot 1 (1048584 bytes announced)"},
      {"size word beyond the growth limit and the file", Word(0x20000000u) + std::string(20, 'x'), {4},
       "Snapshot file in.snp ends inside snapshot 1 (536870920 bytes announced)"},
      {"a run of zero bytes", std::string(64, '\0'), {4},
       "snapshot 1 at offset 0 has size 0, too small to hold a group"},
      {"size word one short of an element", good + Word(7) + std::string(12, 'x'), {0, 4},
       "snapshot 2 at offset 66 has size 7"},
  };
  for (const BadFileCase& c : cases) {
    ResetSnapState(testsupport::SnapSide());
    std::vector<std::string> snaps;
    std::string out;
    EXPECT_EQ(ReadAll(c.content, &snaps, &out), c.results) << c.what;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    EXPECT_NE(out.find("*** Error encountered (1)"), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(SessionSnap().bufferSize, 64000u) << c.what;  // never grown for a bad size word
    EXPECT_FALSE(SessionSnap().file.opened) << c.what;
  }
}

// A file cut one byte before the end of its snapshot, at its end and one
// byte after it (inside the next size word), a snapshot larger than the
// buffer, and a file cut short by another process while it is read (once
// the death of the process by SIGBUS): a reported short read, status 4.
TEST_F(SnapFileRead, FileCutShort) {
  const std::string good = CollectedSnapshot(50);
  const std::string big = CollectedSnapshot(5 * 64000 - 16, 'z');
  // Cuts in.snp to `size` bytes after the first snapshot is read.
  auto cutTo = [](off_t size) { return [size] { ASSERT_EQ(truncate("in.snp", size), 0); }; };
  struct Row {
    const char* what;
    std::string content;
    std::function<void()> between;
    std::vector<int> results;
    const char* message;   // "" for none
    size_t snapshots;      // read whole
  };
  const Row rows[] = {
      {"one byte short", good.substr(0, good.size() - 1), nullptr, {4},
       "Snapshot file in.snp ends inside snapshot 1 (66 bytes announced)", 0},
      {"at the end", good, nullptr, {0, -1}, "", 1},
      {"one byte more", good + "\x10", nullptr, {0, 4},
       "Snapshot file in.snp ends inside the size word of snapshot 2", 1},
      {"larger than the buffer", big, nullptr, {2, 2, 2, 0, -1},
       "Increasing size of snapshot buffer to 512000", 1},
      {"cut inside the second snapshot while read", good + big, cutTo(66 + 1000), {0, 4},
       "Snapshot file in.snp ends inside snapshot 2 (320000 bytes announced)", 1},
      {"cut to nothing while read", good + good, cutTo(0), {0, 4},
       "Snapshot file in.snp was cut to 0 bytes while read, before snapshot 2 at offset 66", 1},
      {"cut at the end of the first snapshot while read", good + good, cutTo(66), {0, -1}, "", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ResetSnapState(testsupport::SnapSide());
    CurrentSourceOptions().memorySize = 64000;
    std::vector<std::string> snaps;
    std::string out;
    EXPECT_EQ(ReadAll(r.content, &snaps, &out, 10, r.between), r.results);
    EXPECT_NE(out.find(r.message), std::string::npos) << out;
    EXPECT_EQ(snaps.size(), r.snapshots);
    if (!snaps.empty()) {
      EXPECT_EQ(snaps[0], r.content.substr(0, snaps[0].size()));
    }
    EXPECT_FALSE(SessionSnap().file.opened);
  }
}

// A snapshot file is read at any size up to the snapshot file limit (not the
// buffer's growth limit), and refused above it with its size and the limit.
TEST_F(SnapFileRead, SnapshotFileLimit) {
  const std::string good = CollectedSnapshot(50);  // 66 bytes
  struct Row {
    const char* limit;
    std::vector<int> results;
    const char* message;
  };
  const Row rows[] = {
      {"65", {4}, "Snapshot file in.snp is 66 bytes, more than the snapshot file limit of 65 bytes "
                  "(DBPROBE_SNAPSHOT_FILE_LIMIT); not read"},
      {"66", {0, -1}, ""},
      {"67", {0, -1}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.limit);
    ResetSnapState(testsupport::SnapSide());
    setenv(kSnapFileLimitEnv, r.limit, 1);
    std::vector<std::string> snaps;
    std::string out;
    EXPECT_EQ(ReadAll(good, &snaps, &out), r.results);
    EXPECT_NE(out.find(r.message), std::string::npos) << out;
  }
  unsetenv(kSnapFileLimitEnv);
  EXPECT_EQ(SnapFileLimit(), uint64_t{4} << 30);
}

TEST_F(SnapFileRead, MissingFileIsReportedWithStatus) {
  CurrentSourceOptions().cfgFile = "absent.snp";
  ASSERT_EQ(allocSnapshot(testsupport::SnapSide(), CurrentSourceOptions().memorySize), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = InputSnap(testsupport::SnapSide(), CurrentSourceOptions().cfgFile, SessionSnap().buffer.get(), SessionSnap().bufferSize);
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 4);
  EXPECT_NE(out.find("Error opening file absent.snp"), std::string::npos) << out;
}

TEST_F(SnapFileRead, NextRunReadsItsFileFromTheStart) {
  std::string a = CollectedSnapshot(10, 'a');
  std::string b = CollectedSnapshot(10, 'b');
  WriteFile("in.snp", a + b);
  CurrentSourceOptions().cfgFile = "in.snp";
  ASSERT_EQ(allocSnapshot(testsupport::SnapSide(), CurrentSourceOptions().memorySize), 0);
  ASSERT_EQ(InputSnap(testsupport::SnapSide(), "in.snp", SessionSnap().buffer.get(), SessionSnap().bufferSize), 0);
  // The run ends early; the next one starts afresh.
  CloseSnapInput(testsupport::SnapSide(), "in.snp");
  ASSERT_EQ(InputSnap(testsupport::SnapSide(), "in.snp", SessionSnap().buffer.get(), SessionSnap().bufferSize), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(SessionSnap().buffer.get()), a.size()), a);
}

}  // namespace
