// Shared set-up of the stream tests: a clean walker, a record
// buffer, and helpers that hand a whole buffer out record by record.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/diag.h"
#include "stream/stream_options.h"
#include "stream/record.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"
#include "stream/stream_encoder.h"
#include "stream/stream_walker.h"
#include "stream/v6in.h"
#include "support/test_context.h"

namespace streamtest {

// One record handed out by ReadStream.
struct Handed {
  int16_t rc;
  uint32_t type;
  uint32_t nextType;
};

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDebugLevel(0); }
  void TearDown() override { SetDebugLevel(0); }

  testsupport::TestContext context_;  // a fresh cursor; a snapshot, no input dump

  template <typename T>
  T* Rec() {
    return reinterpret_cast<T*>(record_.data());
  }
  const dxm_header* Header() { return reinterpret_cast<const dxm_header*>(record_.data()); }

  // Text of a string field of the record.
  template <typename T>
  const char* Text(dxm_string T::*field) {
    return RecordText(record_.span(), Rec<T>()->*field);
  }

  // Status mark of field index i of a record of type `type`.
  char Mark(uint32_t type, int i) {
    const RecordDesc* d = FindRecordDesc(type);
    return reinterpret_cast<const char*>(record_.bytes())[d->statusOffset + i];
  }
  char Mark(uint32_t type, const char* name) {
    const RecordDesc* d = FindRecordDesc(type);
    for (int i = 0; i < d->fieldCount; ++i) {
      if (std::strcmp(d->fields[i].name, name) == 0) return Mark(type, i);
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
  }

  // Hands out the whole buffer the way the snapshot reader does: ResetStream,
  // then ReadStream until the next-type word is 0 or the stream is exhausted.
  // `bytes` is copied into an exactly sized heap buffer (reads past it are caught).
  std::vector<Handed> HandOutAll(const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX) {
    data_ = bytes;
    if (length < data_.size()) data_.resize(length);
    data_.shrink_to_fit();
    std::vector<Handed> out;
    ResetStream();
    for (int guard = 0; guard < 1000; ++guard) {
      const int16_t rc = ReadStream(record_.span(), data_.data(), data_.size());
      if (rc == 2) break;
      out.push_back({rc, Header()->type, Header()->next_type});
      if (rc == 0 && Header()->next_type == 0) break;
    }
    return out;
  }

  // Converts a single-group buffer (no collected stream).
  int16_t ConvertOne(const std::vector<uint8_t>& bytes) {
    data_ = bytes;
    data_.shrink_to_fit();
    ResetStream();
    return ReadStream(record_.span(), data_.data(), data_.size());
  }

  RecordBuffer record_{65536};
  std::vector<uint8_t> data_;
};

}  // namespace streamtest
