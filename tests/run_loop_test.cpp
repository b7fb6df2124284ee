// The run loop: every record of a feed reaches every sink in order, with its
// place; the feed's end, failure and deferred failure and a refusing sink
// decide the status.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "run/run_loop.h"
#include "stream/record_desc.h"

namespace {

// One step of the fake feed: a record of `type`, the end (type 0) or a
// failure (type 0, fail != 0).
struct FeedStep {
  uint32_t type;
  int fail;
};

// Hands out its steps in order, counting each record like the dispatch does.
class FakeFeed : public RecordFeed {
 public:
  FakeFeed(std::vector<FeedStep> steps, int deferred, MonInfo* counts)
      : steps_(std::move(steps)), counts_(counts) {
    if (deferred != 0) NoteDeferredFailure(&deferred_, LossKind::kEventRecord, ReadStatusOf(deferred));
  }
  SourceStep Open() override { return Step(); }
  SourceStep Next() override { return Step(); }
  const DeferredFailure& Deferred() const override { return deferred_; }

 private:
  SourceStep Step() {
    if (at_ >= steps_.size()) return SourceStep::End();
    const FeedStep s = steps_[at_++];
    if (s.fail != 0) return SourceStep::Failed(ReadStatusOf(s.fail));
    if (s.type == 0) return SourceStep::End();
    const RecordDesc* desc = FindRecordDesc(s.type);
    const uint32_t size = desc != nullptr ? desc->fixedSize : sizeof(dxm_header);
    room_.assign(size, 0);
    const dxm_header header{size, s.type, 0};
    std::memcpy(room_.data(), &header, sizeof header);
    CountRecord(counts_, room_.data());
    return SourceStep::Record(RecordView(room_.data(), size));
  }
  std::vector<FeedStep> steps_;
  DeferredFailure deferred_;
  MonInfo* counts_;
  size_t at_ = 0;
  std::vector<unsigned char> room_;
};

// Notes each record it takes as "<name><number>/<count of its type>"; refuses
// the record numbered `refuseAt`. `every` takes records without a descriptor too.
class LogSink : public RecordSink {
 public:
  LogSink(std::string name, bool every, int refuseAt, std::string* log)
      : name_(std::move(name)), every_(every), refuseAt_(refuseAt), log_(log) {}
  bool TakeRecord(const RecordDesc* desc, RecordView record, const RecordPlace& place) override {
    if (every_) return Note(place);
    return RecordSink::TakeRecord(desc, record, place);
  }
  bool Take(const RecordDesc&, RecordView, const RecordPlace& place) override { return Note(place); }

 private:
  bool Note(const RecordPlace& place) {
    *log_ += name_ + std::to_string(place.number) + "/" + std::to_string(place.typeCount) + " ";
    return place.number != refuseAt_;
  }
  std::string name_;
  bool every_;
  int refuseAt_;
  std::string* log_;
};

// 108 is a described type (database header), 96 has no descriptor.
constexpr uint32_t kDescribed = 108;
constexpr uint32_t kUndescribed = 96;

TEST(RunLoop, StatusAndSinkOrderFollowTheFeedAndTheSinks) {
  ASSERT_NE(FindRecordDesc(kDescribed), nullptr);
  ASSERT_EQ(FindRecordDesc(kUndescribed), nullptr);
  struct Row {
    const char* name;
    std::vector<FeedStep> steps;
    int deferred;
    int refuseAt;  // record number sink b refuses (0: none)
    int16_t status;
    const char* log;
  };
  const Row rows[] = {
      {"empty source", {{0, 0}}, 0, 0, 0, ""},
      {"empty source, deferred failure", {{0, 0}}, 1, 0, kRunFailed, ""},
      {"open fails", {{0, 4}}, 0, 0, kRunFailed, ""},
      {"two records", {{kDescribed, 0}, {kDescribed, 0}, {0, 0}}, 0, 0, 0, "a1/1 b1/1 a2/2 b2/2 "},
      {"fails after a record", {{kDescribed, 0}, {0, 4}}, 0, 0, kRunFailed, "a1/1 b1/1 "},
      {"deferred failure after every record", {{kDescribed, 0}, {0, 0}}, 4, 0, kRunFailed,
       "a1/1 b1/1 "},
      // A reader's "no memory" (12) is the call's no-memory status, never
      // the call's 12 (unknown configuration keyword).
      {"no memory after a record", {{kDescribed, 0}, {0, kStatusNoMemory}}, 0, 0, kRunNoMemory,
       "a1/1 b1/1 "},
      {"no memory at the open", {{0, kStatusNoMemory}}, 0, 0, kRunNoMemory, ""},
      {"no memory deferred", {{kDescribed, 0}, {0, 0}}, kStatusNoMemory, 0, kRunNoMemory,
       "a1/1 b1/1 "},
      {"sink refuses the first record", {{kDescribed, 0}, {kDescribed, 0}}, 0, 1, kRunOutputFailed,
       "a1/1 b1/1 "},
      {"sink refuses the last record", {{kDescribed, 0}, {kDescribed, 0}}, 0, 2, kRunOutputFailed,
       "a1/1 b1/1 a2/2 b2/2 "},
      {"undescribed record reaches only the every-record sink",
       {{kUndescribed, 0}, {kDescribed, 0}}, 0, 0, 0, "a1/1 a2/1 b2/1 "},
  };
  for (const Row& row : rows) {
    MonInfo counts;
    std::string log;
    FakeFeed feed(row.steps, row.deferred, &counts);
    LogSink a("a", true, 0, &log);
    LogSink b("b", false, row.refuseAt, &log);
    RecordSink* sinks[] = {&a, &b};
    EXPECT_EQ(HostStatus(RunRecords(feed, counts, SinkList{sinks, 2})), row.status) << row.name;
    EXPECT_EQ(log, row.log) << row.name;
  }
}

}  // namespace
