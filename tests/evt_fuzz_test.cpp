// Robustness of the event input: seeded mutations of version 5 fixed records
// and version 8 event groups, in either byte order, converted from exactly
// sized buffers into exactly sized record buffers; and mutated event files
// read whole by the event file source.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "base/diag.h"
#include "output/line_printer.h"
#include "sim/db2sim.h"
#include "sim/sim_evmon.h"
#include "stream/raw_layout.h"
#include "stream/stream_swap.h"
#include "stream/stream_walker.h"
#include "stream/v5in.h"
#include "support/fuzz_support.h"
#include "support/snap_fixture.h"
#include "support/snap_run.h"
#include "support/test_support.h"
#include "support/test_context.h"

namespace {

using fuzztest::Bytes;

constexpr uint32_t kSeed = 20261207;
constexpr int kMutationsPerRecord = 60;
constexpr int kMutatedFiles = 40;

// One well-formed record of every event type, in the forms the monitor writes.
struct Input {
  std::string name;
  uint32_t version;
  bool big;
  Bytes bytes;
};

std::vector<Input> Inputs() {
  Db2SimUseDefault();
  std::vector<Input> inputs;
  int names = 0;
  const SimEventName* all = SimEventNames(&names);
  for (uint32_t version : {2u, 4u, 7u}) {
    for (bool big : {false, true}) {
      SimEvmonOptions o;
      o.dataVersion = version;
      o.bigEndian = big;
      const SimEventMonitor mon(o);
      inputs.push_back({"log header v" + std::to_string(version), version, big, mon.LogHeaderBytes()});
      // The fixed log header is converted without its 12-byte stream prefix.
      if (version >= 5) inputs.back().bytes.erase(inputs.back().bytes.begin(), inputs.back().bytes.begin() + 12);
      for (int i = 0; i < names; ++i) {
        Bytes b = mon.EventBytes(all[i].type, static_cast<uint32_t>(i));
        if (!b.empty()) inputs.push_back({std::string(all[i].name) + " v" + std::to_string(version), version, big, b});
      }
    }
  }
  return inputs;
}

class EvtFuzz : public ::testing::Test {
 protected:
  // Converts one input as the event reader does; false when the result is not
  // one the reader knows.
  bool Convert(const Input& in, const Bytes& bytes, std::string* why) {
    fuzztest::ExactCopy copy(bytes);
    fuzztest::ExactRecordBuffer& record = *records_[cases_++ % 2];
    fuzztest::QuietStream quietOut(stdout);  // dumps of unknown input types
    int rc;
    if (in.version >= 5) {
      if (in.big) SwapStream(copy.data.get(), copy.size);
      ResetStream();
      rc = ReadStream(record.span(), copy.data.get(), copy.size);
      if (rc != 0 && rc != 1 && rc != 2) {
        *why = "ReadStream gave " + std::to_string(rc);
        return false;
      }
    } else {
      if (copy.size >= 8) {
        if (in.big) {
          uint32_t type;
          std::memcpy(&type, copy.data.get() + 4, 4);
          if (const RawLayout* l = FindRawLayout(__builtin_bswap32(type))) {
            SwapRawFields(*l, copy.data.get(), copy.size, in.version);
          }
        }
      }
      rc = convertV5Rec(record.span(), copy.data.get(), copy.size, in.version);
      if (rc < 0 || rc > kV5NoRoom) {
        *why = "convertV5Rec gave " + std::to_string(rc);
        return false;
      }
    }
    if (rc == 0 || rc == kV5TextOutside) {
      ++converted_;
      LinePrtEventRec(out_, record.data(), PrintPositionOf(&info_, record.data()));
    }
    return true;
  }

  void SetUp() override {
    SetDiagDest("/dev/null");  // damaged input is reported at length
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
  }
  void TearDown() override {
    if (out_ != nullptr) std::fclose(out_);
    SetDiagDest("stdout");
  }

  testsupport::TestContext context_;  // a fresh cursor for every test

  fuzztest::ExactRecordBuffer roomy_{65536};
  fuzztest::ExactRecordBuffer small_{2048};
  fuzztest::ExactRecordBuffer* records_[2] = {&roomy_, &small_};
  MonInfo info_;
  FILE* out_ = nullptr;
  fuzztest::QuietStream quiet_{stderr};
  int cases_ = 0;
  long converted_ = 0;
};

}  // namespace

TEST_F(EvtFuzz, MutatedRecordsNeverReadPastTheirBuffers) {
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed));
  int failures = 0;
  for (const Input& in : Inputs()) {
    std::string why;
    EXPECT_TRUE(Convert(in, in.bytes, &why)) << in.name << ": " << why;
    std::vector<size_t> headers;
    if (in.version >= 5 && !in.big) {
      fuzztest::HeaderOffsets(in.bytes, 0, in.bytes.size(), &headers);
    } else {
      headers.push_back(0);
    }
    for (int i = 0; i < fuzztest::CaseCount(kMutationsPerRecord); ++i) {
      std::string what;
      const Bytes b = m.Mutate(in.bytes, headers, &what);
      if (!Convert(in, b, &why) && ++failures <= 10) {
        ADD_FAILURE() << in.name << " " << what << ": " << why;
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_GT(converted_, 0);
  RecordProperty("cases", cases_);
  RecordProperty("records", static_cast<int>(converted_));
}

class EvtFileFuzz : public snaptest::SnapFixture {};

// Whole event files with damage anywhere: the run always ends, with the
// records it could frame.
TEST_F(EvtFileFuzz, MutatedFilesAlwaysEnd) {
  Db2SimUseDefault();
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed + 1));
  static const std::string dir = "ev";
  for (int i = 0; i < fuzztest::CaseCount(kMutatedFiles); ++i) {
    SimEvmonOptions o;
    o.dataVersion = i % 2 == 0 ? 4 : 7;
    o.bigEndian = i % 4 >= 2;
    SimEventMonitor mon(o);
    Bytes file = mon.LogHeaderBytes();
    std::vector<size_t> headers = {0};
    for (uint32_t type : {108u, 109u, 110u, 101u, 103u, 104u, 105u, 102u}) {
      headers.push_back(file.size());
      const Bytes e = mon.EventBytes(type, static_cast<uint32_t>(i));
      file.insert(file.end(), e.begin(), e.end());
    }
    std::string what;
    const Bytes b = m.Mutate(file, headers, &what);
    mkdir(dir.c_str(), 0755);
    testsupport::WriteFile(dir + "/00000000.evt", std::string(b.begin(), b.end()));
    SessionMonInfo().sourceName = dir.c_str();
    fuzztest::QuietStream quietErr(stderr);
    const snaptest::SourceRun run = snaptest::RunSnapSource(SRC_EVENT_FILES);
    EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2 || run.status == 4)
        << what << ": status " << run.status;
  }
}
