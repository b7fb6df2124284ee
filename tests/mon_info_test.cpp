// Monitor context: initialisation by source kind and per-record bookkeeping.
#include <gtest/gtest.h>

#include <cstring>

#include "acquire/source_options.h"
#include "acquire/mon_info.h"
#include "run/parms.h"
#include "stream/record.h"
#include "support/test_context.h"

namespace {

// One row: the source kind and memory size given, and the outSize that InitMonInfo must leave.
struct OutSizeCase {
  int32_t kind;
  int32_t memorySize;
  uint32_t expected;
};

TEST(InitMonInfo, SetsOutSizeBySourceKind) {
  // The event pipe, event files, config and perf kinds take kEventOutSize whatever the memory
  // size. The snapshot, health and alert-config kinds take the memory size passed in, so 1024
  // stays 1024. Kind 7 matches none of them and keeps the 777 set before the call.
  const OutSizeCase cases[] = {
      {SRC_EVENT_PIPE, 64000, kEventOutSize}, {SRC_EVENT_FILES, 64000, kEventOutSize},
      {SRC_SNAPSHOT, 64000, 64000},           {SRC_HEALTH, 1024, 1024},
      {SRC_ALERT_CFG, 65536, 65536},          {SRC_CONFIG, 1024, kEventOutSize},
      {SRC_PERF, 1024, kEventOutSize},        {7, 1024, 777},  // unknown kind: unchanged
  };
  for (const OutSizeCase& c : cases) {
    // A fresh MonInfo for each row, so nothing set for one kind carries over to the next.
    auto info = std::make_unique<MonInfo>();
    info->sourceKind = c.kind;
    info->outSize = 777;
    CurrentSourceOptions().memorySize = c.memorySize;
    InitMonInfo(info.get(), CurrentSourceOptions().memorySize);
    EXPECT_EQ(info->outSize, c.expected) << "kind " << c.kind;
  }
}

TEST(InitMonInfo, ResetsCountersAndSelectsEveryType) {
  auto info = std::make_unique<MonInfo>();
  // Nonzero values are planted first so the checks show InitMonInfo clearing them rather than
  // finding them zero; selectType[7] = 0 must come back as 1.
  info->recordCount = 42;
  info->typeCount[5] = 3;
  info->typeSeen[5] = 5;
  info->selectType[7] = 0;
  InitMonInfo(info.get(), CurrentSourceOptions().memorySize);
  EXPECT_EQ(info->recordCount, 0);
  for (int i = 0; i < kTypeSlots; ++i) {
    EXPECT_EQ(info->typeCount[i], 0);
    EXPECT_EQ(info->selectType[i], 1);
  }
}

TEST(TypeSlot, MapsTypesToSlots) {
  const struct {
    uint32_t type;
    int slot;
  } cases[] = {{0, 0}, {5, 5}, {99, 99}, {100, 0}, {108, 8}, {199, 99},
               {200, -1}, {250, -1}, {50001, -1}, {0xFFFFFFFFu, -1}};
  for (const auto& c : cases) EXPECT_EQ(TypeSlot(c.type), c.slot) << c.type;
}

TEST(CountRecord, CountsRecordsAndFirstTypeOfEachSlot) {
  auto info = std::make_unique<MonInfo>();
  // 5, 105 and 5 share slot 5 and 108 takes slot 8, while 250 and 50001 have no slot.
  const uint32_t types[] = {5, 105, 5, 250, 50001, 108};
  for (uint32_t type : types) {
    // The header's first field is set to its own size and the second to the type.
    dxm_header rec = {sizeof(dxm_header), type, 0};
    CountRecord(info.get(), &rec);
  }
  EXPECT_EQ(info->recordCount, 6);          // every record counts
  EXPECT_EQ(info->typeCount[5], 3);         // 5, 105, 5 share slot 5
  EXPECT_EQ(info->typeSeen[5], 5);          // the first type that used it
  EXPECT_EQ(info->typeCount[8], 1);
  EXPECT_EQ(info->typeSeen[8], 108);
  int total = 0;
  for (int c : info->typeCount) total += c;
  EXPECT_EQ(total, 4);                      // 250 and 50001 are not counted
}

}  // namespace
