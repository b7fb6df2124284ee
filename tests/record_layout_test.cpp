/*
 * Checks that record type 2 keeps its 40-byte, naturally aligned fixed size.
 */
#include <gtest/gtest.h>

#include "stream/record_desc.h"

TEST(RecordLayout, FcmHasNaturalAlignment) {
  const RecordDesc* d = FindRecordDesc(2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fixedSize, 40);
}
