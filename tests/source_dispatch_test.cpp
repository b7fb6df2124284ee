// Source dispatch: sources plugged in by kind, bookkeeping, failed reads,
// record buffer sizing and the order checks of the event header records.
// A scripted fake source stands in for the real sources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquire/source_options.h"
#include "acquire/mon_info.h"
#include "acquire/dispatch/source_dispatch.h"
#include "run/parms.h"
#include "run/session.h"
#include "stream/record.h"
#include "stream/record_catalog.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"
#include "support/test_context.h"

namespace {

// One step of a scripted source.
struct Step {
  enum Kind { kRecord, kFail, kEnd } kind;
  uint32_t value;     // kRecord: record type; kFail: status
  bool moves = true;  // the step consumes input (advances sourceProgress)
  uint32_t extra = 0; // kRecord: bytes of text past the record header
};

Step Rec(uint32_t type, uint32_t extra = 0) { return {Step::kRecord, type, true, extra}; }
Step Fail(int status, bool moves) { return {Step::kFail, static_cast<uint32_t>(status), moves}; }
Step End() { return {Step::kEnd, 0, false}; }

// The script the fake source plays, and what it saw.
struct FakeScript {
  std::vector<Step> steps;
  size_t next = 0;
  int calls = 0;
  uint32_t lastCapacity = 0;
  int oversize = -1;  // records after the first claim their room plus this many bytes (-1: their own size)
  bool failWithoutStatus = false;  // failures are answered as kFailed with status 0
  bool elsewhere = false;          // records are handed back outside the room
};
FakeScript g_fake;

// Plays the next step of the script into `record`: 0, -1 or a failure status.
int FakeStep(MonInfo* info, void* record, uint32_t capacity) {
  ++g_fake.calls;
  g_fake.lastCapacity = capacity;
  if (g_fake.next >= g_fake.steps.size()) return -1;  // the script ran out: end
  const Step step = g_fake.steps[g_fake.next++];
  if (step.moves) ++info->sourceProgress;
  switch (step.kind) {
    case Step::kRecord: {
      const uint32_t size = static_cast<uint32_t>(sizeof(dxm_header)) + step.extra;
      if (size > capacity) return 3;
      dxm_header header = {size, step.value, 0};
      std::memcpy(record, &header, sizeof header);
      std::memset(static_cast<unsigned char*>(record) + sizeof header, 'x', step.extra);
      return 0;
    }
    case Step::kFail: {
      // A failing reader may leave a half-written record behind.
      dxm_header header = {sizeof(dxm_header), 999, 0};
      std::memcpy(record, &header, sizeof header);
      return static_cast<int>(step.value);
    }
    case Step::kEnd:
      return -1;
  }
  return -1;
}

// The scripted source as a RecordSource.
class FakeSource : public RecordSource {
 public:
  explicit FakeSource(MonInfo* info) : info_(info) {}
  SourceStep Open(RecordSpan room) override { return Play(room); }
  SourceStep Next(RecordSpan room) override {
    SourceStep step = Play(room);
    if (g_fake.oversize >= 0 && step.status == SourceStatus::kRecord) {
      const uint32_t size = room.capacity + static_cast<uint32_t>(g_fake.oversize);
      std::memcpy(room.data, &size, sizeof size);
      step.record.capacity = size;
    }
    return step;
  }

 private:
  SourceStep Play(RecordSpan room) {
    SourceStep step = ReaderStep(FakeStep(info_, room.data, room.capacity), room);
    if (g_fake.failWithoutStatus && step.status == SourceStatus::kFailed) step.failStatus = ReadStatus::kOk;
    static const unsigned char kOther[sizeof(dxm_header)] = {12};
    if (g_fake.elsewhere && step.status == SourceStatus::kRecord) step.record.data = kOther;
    return step;
  }
  MonInfo* info_;
};

// What the fake sources are handed: the monitor context alone.
SourceContext OnlyInfo(MonInfo* info) {
  SourceContext cx;
  cx.info = info;
  return cx;
}

std::unique_ptr<RecordSource> MakeFake(const SourceContext& cx) { return std::make_unique<FakeSource>(cx.info); }

// Puts the fake source in the table for one kind while it lives and gives
// each test a fresh monitor context.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_sourceTable;
    g_fake = FakeScript{};
    dispatch_.reset();
    info_ = std::make_unique<MonInfo>();
  }
  void TearDown() override { g_sourceTable = saved_; }

  // Installs the fake for `kind` with `steps` (the first step answers Open).
  void Install(int32_t kind, std::vector<Step> steps) {
    g_sourceTable.entries[kind] = {"fake", MakeFake};
    g_fake.steps = std::move(steps);
    g_fake.next = 0;
    info_->sourceKind = kind;
    info_->outSize = 64000;
  }

  // Runs the source as the main run does; returns the types handed out, and
  // in `outcome` "end" or "fail <status>".
  std::vector<uint32_t> Drain(std::string* outcome) {
    std::vector<uint32_t> types;
    dispatch_ = std::make_unique<SourceDispatch>(OnlyInfo(info_.get()));
    SourceStep step = dispatch_->Open();
    while (step.status == SourceStatus::kRecord) {
      dxm_header header;
      std::memcpy(&header, step.record.data, sizeof header);
      types.push_back(header.type);
      // The record travels spanning exactly its length.
      EXPECT_EQ(step.record.capacity, header.size);
      if (types.size() > 100) break;  // a looping dispatcher fails the test
      step = dispatch_->Next();
    }
    *outcome = step.status == SourceStatus::kEnd ? "end" : "fail " + std::to_string(ReadCode(step.failStatus));
    return types;
  }

  SourceTable saved_;
  std::unique_ptr<MonInfo> info_;
  testsupport::TestContext context_;  // a fresh session: reports print directly
  std::unique_ptr<SourceDispatch> dispatch_;  // the run Drain played
};

TEST_F(DispatchTest, KindWithoutReaderEndsTheRunNamingTheKind) {
  const int32_t kinds[] = {SRC_EVENT_PIPE, SRC_EVENT_FILES, SRC_SNAPSHOT, SRC_HEALTH,
                           SRC_ALERT_CFG, SRC_CONFIG, SRC_PERF, 7, -1};
  for (int32_t kind : kinds) {
    if (kind >= 0 && kind < kSourceKindCount) g_sourceTable.entries[kind].make = nullptr;
    auto info = std::make_unique<MonInfo>();
    info->sourceKind = kind;
    SourceDispatch dispatch(OnlyInfo(info.get()));
    testing::internal::CaptureStdout();
    const SourceStep step = dispatch.Open();
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(step.status, SourceStatus::kFailed) << kind;
    EXPECT_NE(step.failStatus, ReadStatus::kOk) << kind;
    EXPECT_NE(out.find("Source kind " + std::to_string(kind) + " ("), std::string::npos) << out;
    EXPECT_NE(out.find(SourceKindName(kind)), std::string::npos) << out;
    EXPECT_EQ(info->recordCount, 0);
    // Next after a failed Open never pretends a record came.
    EXPECT_EQ(dispatch.Next().status, SourceStatus::kFailed);
  }
}

struct ScriptCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<uint32_t> handedOut;  // record types the main run sees, in order
  std::string outcome;              // "end" or "fail <status>"
  int maxCalls;                     // reader calls allowed (no endless retry)
};

TEST_F(DispatchTest, FailedRecordsAreNeverHandedOnAndStalledSourcesEndTheRun) {
  const ScriptCase cases[] = {
      {"plain run", {Rec(5), Rec(4), Rec(5), End()}, {5, 4, 5}, "end", 4},
      {"empty source", {End()}, {}, "end", 1},
      {"open fails", {Fail(4, false)}, {}, "fail 4", 1},
      {"failure that moves on is skipped", {Rec(5), Fail(1, true), Rec(4), End()}, {5, 4}, "end", 4},
      {"many failures that move on", {Rec(5), Fail(1, true), Fail(1, true), Fail(1, true), Rec(4), End()},
       {5, 4}, "end", 6},
      {"one stalled failure is retried", {Rec(5), Fail(4, false), Rec(4), End()}, {5, 4}, "end", 4},
      {"repeated stalled failure ends the run", {Rec(5), Fail(4, false), Fail(4, false), Rec(4), End()},
       {5}, "fail 4", 3},
      {"stall after progress", {Rec(5), Fail(1, true), Fail(4, false), Fail(12, false)}, {5}, "fail 12", 4},
  };
  for (const ScriptCase& c : cases) {
    SetUp();
    Install(SRC_CONFIG, c.steps);
    std::string outcome;
    testing::internal::CaptureStdout();
    const std::vector<uint32_t> types = Drain(&outcome);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(types, c.handedOut) << c.name;
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_LE(g_fake.calls, c.maxCalls) << c.name;
    EXPECT_EQ(info_->recordCount, static_cast<int32_t>(c.handedOut.size())) << c.name;
    TearDown();
  }
}

struct StepCase {
  const char* name;
  std::vector<Step> steps;
  bool failWithoutStatus;           // the source's failures carry status 0
  bool elsewhere;                   // the source's records lie outside the room
  std::vector<uint32_t> handedOut;  // record types handed out (each spanning its length)
  std::string outcome;
};

TEST_F(DispatchTest, StepsOfARecordSourceBecomeRecordsEndOrFailure) {
  const StepCase cases[] = {
      {"records then end", {Rec(5, 3), Rec(4, 40), End()}, false, false, {5, 4}, "end"},
      {"failure status on open", {Fail(12, false)}, false, false, {}, "fail 12"},
      {"failure without a status still fails", {Fail(4, false)}, true, false, {}, "fail 8"},
      {"failed record skipped while moving on", {Rec(5), Fail(1, true), Rec(4), End()}, false,
       false, {5, 4}, "end"},
      {"stall ends the run", {Rec(5), Fail(4, false), Fail(4, false), Rec(4)}, false, false, {5},
       "fail 4"},
      {"record outside the room is refused", {Rec(5), End()}, false, true, {}, "fail 1"},
  };
  for (const StepCase& c : cases) {
    SetUp();
    Install(SRC_CONFIG, c.steps);
    g_fake.failWithoutStatus = c.failWithoutStatus;
    g_fake.elsewhere = c.elsewhere;
    std::string outcome;
    testing::internal::CaptureStdout();
    const std::vector<uint32_t> types = Drain(&outcome);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(types, c.handedOut) << c.name;
    EXPECT_EQ(outcome, c.outcome) << c.name;
    TearDown();
  }
}

TEST_F(DispatchTest, NextNeverReadsASourceThatFailedOrEnded) {
  const std::vector<Step> scripts[] = {{Fail(8, false), Rec(5)}, {End(), Rec(5)}, {Rec(5), End(), Rec(5)}};
  for (const std::vector<Step>& steps : scripts) {
    SetUp();
    Install(SRC_CONFIG, steps);
    std::string outcome;
    testing::internal::CaptureStdout();
    Drain(&outcome);
    const int calls = g_fake.calls;
    EXPECT_EQ(dispatch_->Next().status, SourceStatus::kFailed);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_fake.calls, calls);  // the reader was not called again
    TearDown();
  }
}

TEST_F(DispatchTest, BookkeepingCountsEveryProducedRecordBySlot) {
  Install(SRC_PERF, {Rec(81), Rec(82), Rec(82), Fail(1, true), Rec(181), Rec(250), End()});
  std::string outcome;
  testing::internal::CaptureStdout();
  Drain(&outcome);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(outcome, "end");
  EXPECT_EQ(info_->recordCount, 5);  // the failed read is not a record
  EXPECT_EQ(info_->typeCount[81], 2);
  EXPECT_EQ(info_->typeSeen[81], 81);
  EXPECT_EQ(info_->typeCount[82], 2);
  EXPECT_EQ(info_->typeCount[99], 0);
}

TEST_F(DispatchTest, RecordBufferNeverSmallerThanARecordCanGrow) {
  // -M 1: a Memory Size of 1,024 bytes for a snapshot run.
  CurrentSourceOptions().memorySize = 1024;
  info_->sourceKind = SRC_SNAPSHOT;
  InitMonInfo(info_.get(), CurrentSourceOptions().memorySize);
  ASSERT_EQ(info_->outSize, 1024u);

  int count = 0;
  const RecordDesc* descs = AllRecordDescs(&count);
  uint32_t largest = 0;
  for (int i = 0; i < count; ++i) largest = std::max<uint32_t>(largest, descs[i].fixedSize);
  EXPECT_GE(MinRecordBufferSize(), largest + 32767u);

  // A record with the whole string area filled fits.
  const uint32_t extra = largest + 32767u - static_cast<uint32_t>(sizeof(dxm_header));
  g_sourceTable.entries[SRC_SNAPSHOT] = {"fake", MakeFake};
  g_fake.steps = {Rec(5, extra), End()};
  SourceDispatch dispatch(OnlyInfo(info_.get()));
  ASSERT_EQ(dispatch.Open().status, SourceStatus::kRecord);
  EXPECT_GE(info_->recordBufferSize, MinRecordBufferSize());
  EXPECT_EQ(g_fake.lastCapacity, info_->recordBufferSize);
  EXPECT_EQ(dispatch.Next().status, SourceStatus::kEnd);
}

TEST_F(DispatchTest, RecordBufferStartsZeroedAndGrowsForALaterRun) {
  Install(SRC_CONFIG, {Rec(97), End()});
  info_->outSize = 1024;
  ASSERT_EQ(SourceDispatch(OnlyInfo(info_.get())).Open().status, SourceStatus::kRecord);
  const unsigned char* bytes = info_->recordBuffer.get();
  size_t nonZero = 0;
  for (uint32_t i = sizeof(dxm_header); i < info_->recordBufferSize; ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  const uint32_t first = info_->recordBufferSize;

  // The same size again keeps the buffer; a larger need gets a larger one.
  EXPECT_EQ(EnsureRecordBuffer(info_.get(), first), 0);
  EXPECT_EQ(info_->recordBufferSize, first);
  Install(SRC_CONFIG, {Rec(97), End()});
  info_->outSize = kEventOutSize;
  ASSERT_EQ(SourceDispatch(OnlyInfo(info_.get())).Open().status, SourceStatus::kRecord);
  EXPECT_GE(info_->recordBufferSize, kEventOutSize);
  // A later smaller run keeps the larger buffer.
  EXPECT_EQ(EnsureRecordBuffer(info_.get(), 1024), 0);
  EXPECT_GE(info_->recordBufferSize, kEventOutSize);
}

TEST_F(DispatchTest, RecordBufferTravelsToTheReaderWithItsSize) {
  Install(SRC_CONFIG, {Rec(97), Rec(97), End()});
  SourceDispatch dispatch(OnlyInfo(info_.get()));
  ASSERT_EQ(dispatch.Open().status, SourceStatus::kRecord);
  EXPECT_EQ(g_fake.lastCapacity, info_->recordBufferSize);
  // A grown buffer goes to the next read with its new size.
  const uint32_t before = info_->recordBufferSize;
  ASSERT_EQ(EnsureRecordBuffer(info_.get(), before * 2), 0);
  EXPECT_GE(info_->recordBufferSize, before * 2);
  ASSERT_EQ(dispatch.Next().status, SourceStatus::kRecord);
  EXPECT_EQ(g_fake.lastCapacity, info_->recordBufferSize);
}

// A record claiming exactly its buffer is handed out; one byte more is dropped.
TEST_F(DispatchTest, RecordLongerThanItsBufferIsDropped) {
  for (int over : {0, 1}) {
    SCOPED_TRACE(over);
    SetUp();
    Install(SRC_CONFIG, {Rec(97), Rec(97), End()});
    // A source that claims a record as long as the buffer and more: patch the size word.
    g_fake.oversize = over;
    std::string outcome;
    testing::internal::CaptureStdout();
    const std::vector<uint32_t> types = Drain(&outcome);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(types, over == 0 ? (std::vector<uint32_t>{97, 97}) : std::vector<uint32_t>{97});
    EXPECT_EQ(outcome, "end");
    EXPECT_EQ(out.find("outside its buffer") != std::string::npos, over > 0) << out;
    TearDown();
  }
}

TEST_F(DispatchTest, EventRunKeepsACopyOfTheLogHeader) {
  Install(SRC_EVENT_FILES, {Rec(100, 20), End()});
  SourceDispatch dispatch(OnlyInfo(info_.get()));
  const SourceStep step = dispatch.Open();
  ASSERT_EQ(step.status, SourceStatus::kRecord);
  ASSERT_TRUE(info_->keptLogHeader);
  EXPECT_EQ(info_->keptLogHeader.size, sizeof(dxm_header) + 20);
  EXPECT_EQ(std::memcmp(info_->keptLogHeader.get(), step.record.data, info_->keptLogHeader.size), 0);
}

struct OrderCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> warnings;  // expected warning texts, in order
  int32_t earlier = 0;  // records counted by earlier runs of the process
};

TEST_F(DispatchTest, EventHeaderRecordsOrderWarnings) {
  const std::string db =
      std::string("record 5; expected Database Header type, not: ") + RecordTypeDesc(108);
  const OrderCase cases[] = {
      {"in order", {Rec(100), Rec(108), Rec(109), Rec(110), Rec(104), End()}, {}},
      {"database header fifth", {Rec(100), Rec(104), Rec(104), Rec(104), Rec(108), End()}, {db}},
      {"start monitor second", {Rec(100), Rec(109), End()},
       {"record 2; expected Start Monitor type, not: "}},
      {"connection header late", {Rec(100), Rec(108), Rec(109), Rec(104), Rec(110), End()},
       {"record 5; using Connection Header"}},
      {"second start monitor not checked", {Rec(100), Rec(108), Rec(109), Rec(104), Rec(109), End()}, {}},
      // The counter runs on across runs; the order is checked within the run.
      {"in order after earlier runs", {Rec(100), Rec(108), Rec(109), Rec(110), End()}, {}, 9},
      {"database header fifth after earlier runs",
       {Rec(100), Rec(104), Rec(104), Rec(104), Rec(108), End()}, {db}, 63},
  };
  for (const OrderCase& c : cases) {
    SetUp();
    Install(SRC_EVENT_FILES, c.steps);
    info_->recordCount = c.earlier;
    std::string outcome;
    testing::internal::CaptureStdout();
    Drain(&outcome);
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcome, "end") << c.name;
    size_t warnings = 0;
    for (size_t at = out.find("** Warning. "); at != std::string::npos;
         at = out.find("** Warning. ", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, c.warnings.size()) << c.name << "\n" << out;
    for (const std::string& w : c.warnings) EXPECT_NE(out.find(w), std::string::npos) << c.name << out;
    TearDown();
  }
}

TEST_F(DispatchTest, HeaderCopiesAreKeptOnceAndMatchTheRecord) {
  Install(SRC_EVENT_FILES, {Rec(100), Rec(108, 8), Rec(108, 40), End()});
  std::string outcome;
  Drain(&outcome);
  ASSERT_TRUE(info_->keptDbHeader);
  EXPECT_EQ(info_->keptDbHeader.size, sizeof(dxm_header) + 8);  // the first, not the second
  EXPECT_FALSE(info_->keptStartMonitor);
  EXPECT_FALSE(info_->keptConnHeader);
}

TEST(DxMemcpy, RefusesLengthWordsOutsideTheRecord) {
  testsupport::TestContext context;  // a fresh session: reports print directly
  alignas(8) unsigned char block[64] = {};
  struct Case {
    uint32_t size;
    uint32_t capacity;
    bool copied;
  } cases[] = {{12, 64, true}, {64, 64, true}, {11, 64, false}, {0, 64, false},
               {65, 64, false}, {0xFFFFFFFFu, 64, false}, {12, 8, false}};
  for (const Case& c : cases) {
    std::memcpy(block, &c.size, sizeof c.size);
    testing::internal::CaptureStdout();
    RecordCopy copy = dxMemcpy(c.capacity, block, "test");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<bool>(copy), c.copied) << c.size << "/" << c.capacity;
    if (copy) {
      EXPECT_EQ(copy.size, c.size);
      EXPECT_EQ(std::memcmp(copy.get(), block, c.size), 0);
    }
  }
}

}  // namespace
