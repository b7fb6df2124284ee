// Robustness of the stream walker, the converters and the line printer against
// damaged monitor streams: well-formed snapshots of the simulated instance and
// encoder-built groups, mutated with a fixed seed (bit flips, size, type and
// element-id words, truncation, inserted and removed bytes). Every input sits
// in a heap block of exactly its length, so the sanitizer build catches a read
// one byte past it; every walk must end within a bounded number of calls, and
// every converted record is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "platform/db2/db2api.h"
#include "sim/db2sim.h"
#include "base/diag.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/record.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"
#include "stream/stream_encoder.h"
#include "stream/stream_options.h"
#include "stream/stream_walker.h"
#include "stream/v6in.h"
#include "support/fuzz_seeds.h"
#include "support/fuzz_support.h"

namespace {

using fuzztest::Bytes;

// Fixed seed and number of mutated copies of each well-formed input (fewer of
// the one-type groups, which are many).
constexpr uint32_t kSeed = 20261207;
constexpr int kMutationsPerInput = 400;
constexpr int kMutationsPerTypeGroup = 120;
// Inputs up to this length are also cut at every length and given every odd size word.
constexpr size_t kSmallInput = 400;
// Failures reported in full before the rest are only counted.
constexpr int kMaxReported = 20;

using Input = fuzztest::StreamSeed;
using fuzztest::StreamSeeds;

class StreamFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDebugLevel(0);
    SetDiagDest("/dev/null");  // damaged input is reported at length
  }
  void TearDown() override {
    SetDiagDest("stdout");
    SetDebugLevel(0);
    ResetParmsDefault(&CurrentParms());
    ApplyRunOptions(CurrentParms());
  }

  // Hands out every record of `bytes` (in a copy of exactly its length) and
  // prints each converted one; false when the walk did not end or ReadStream
  // gave a result other than 0, 1 or 2. The cases take turns at the record
  // buffer, the output mode, the full trace and the input dump.
  bool WalkAll(const Bytes& bytes, bool health, std::string* why) {
    fuzztest::ExactCopy copy(bytes);
    return walk_.Walk(copy.data.get(), copy.size, health, static_cast<uint32_t>(cases_++), why);
  }

  // Walks one case and reports a failure (the first few in full).
  void Check(const Input& input, const Bytes& bytes, const std::string& what) {
    std::string why;
    if (WalkAll(bytes, input.health, &why)) return;
    if (++failures_ <= kMaxReported) {
      ADD_FAILURE() << input.name << " " << what << " (" << bytes.size() << " bytes): " << why;
    }
  }

  fuzztest::QuietStream quiet_{stderr};
  fuzztest::StreamWalk walk_;
  int cases_ = 0;
  int failures_ = 0;
};

TEST_F(StreamFuzz, WellFormedInputsGiveRecords) {
  for (const Input& input : StreamSeeds()) {
    std::string why;
    cases_ = 0;  // the roomy record buffer, no trace
    EXPECT_TRUE(WalkAll(input.bytes, input.health, &why)) << input.name << ": " << why;
    // A bare switch entry handed out alone has no record header: it is
    // dropped, as the source dispatch drops it.
    const bool headerless = std::string(input.name) == "time-stamp switch group";
    EXPECT_EQ(walk_.info().recordCount > 0, !headerless) << input.name;
    EXPECT_EQ(walk_.printedBytes() > 0, !headerless) << input.name;
  }
}

TEST_F(StreamFuzz, MutatedInputsNeverReadPastTheBufferAndAlwaysEnd) {
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed));
  for (const Input& input : StreamSeeds()) {
    std::vector<size_t> headers;
    fuzztest::HeaderOffsets(input.bytes, 0, input.bytes.size(), &headers);
    const int count = fuzztest::CaseCount(input.typeGroup ? kMutationsPerTypeGroup : kMutationsPerInput);
    for (int i = 0; i < count; ++i) {
      std::string what;
      Bytes b = m.Mutate(input.bytes, headers, &what);
      Check(input, b, what);
    }
  }
  EXPECT_EQ(failures_, 0) << "of " << cases_ << " cases";
  RecordProperty("cases", cases_);
  RecordProperty("records", static_cast<int>(walk_.converted()));
}

TEST_F(StreamFuzz, SmallInputsCutAtEveryLengthAndWithEveryOddSizeWord) {
  const uint32_t sizes[] = {0, 1, 7, 8, 9, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8, 0xFFFFFFF7};
  for (const Input& input : StreamSeeds()) {
    const Bytes& full = input.bytes;
    if (full.size() > kSmallInput) continue;
    for (size_t len = 0; len < full.size(); ++len) {
      Check(input, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len)),
            "cut at " + std::to_string(len));
    }
    std::vector<size_t> headers;
    fuzztest::HeaderOffsets(full, 0, full.size(), &headers);
    for (size_t at : headers) {
      const uint32_t toEnd = static_cast<uint32_t>(full.size() - at - 8);
      std::vector<uint32_t> all(std::begin(sizes), std::end(sizes));
      for (uint32_t d : {toEnd - 1, toEnd, toEnd + 1, toEnd + 8}) all.push_back(d);
      for (uint32_t v : all) {
        Bytes b = full;
        std::memcpy(&b[at], &v, 4);
        Check(input, b, "size word at " + std::to_string(at) + " = " + std::to_string(v));
      }
    }
  }
  EXPECT_EQ(failures_, 0) << "of " << cases_ << " cases";
}

// Everything a walk of one stream shows: per ReadStream call its result, where
// the walker stands, the record's bytes up to its used length (the whole
// buffer when the length word does not say), and all the walk wrote to
// standard output and standard error (the reports, at debug level 0).
std::string WalkTranscript(const Bytes& bytes, bool health, fuzztest::ExactRecordBuffer& record,
                           bool oneWalk) {
  fuzztest::ExactCopy copy(bytes);
  FILE* out = std::tmpfile();
  if (out == nullptr) return "no temporary file";
  FILE* const savedOut = stdout;
  FILE* const savedErr = stderr;
  stdout = out;
  stderr = out;
  SetDiagDest("stderr");
  CurrentStreamOptions().healthSource = health;
  CurrentStreamOptions().oneWalk = oneWalk;
  std::memset(record.data(), 0, record.capacity());
  std::string t;
  ResetStream();
  const size_t cap = copy.size / 8 + 16;
  for (size_t i = 0; i < cap; ++i) {
    const int16_t rc = ReadStream(record.span(), copy.data.get(), copy.size);
    const uint8_t* rec = static_cast<const uint8_t*>(record.data());
    uint32_t used = 0;
    std::memcpy(&used, rec + offsetof(dxm_header, size), sizeof used);
    if (used < sizeof(dxm_header) || used > record.capacity()) used = static_cast<uint32_t>(record.capacity());
    const long at = CurrentStream().next == nullptr ? -1L : static_cast<long>(CurrentStream().next - copy.data.get());
    t += "rc " + std::to_string(rc) + " next " + std::to_string(at) + " remaining " +
         std::to_string(CurrentStream().remaining) + " record ";
    t.append(reinterpret_cast<const char*>(rec), used);
    t += '\n';
    if (rc == 2 || (rc == 1 && !CurrentStream().collected)) break;
  }
  std::fflush(out);
  std::rewind(out);
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) t.append(chunk, n);
  stdout = savedOut;
  stderr = savedErr;
  SetDiagDest("/dev/null");
  std::fclose(out);
  CurrentStreamOptions() = StreamOptions();
  return t;
}

// Converting a record and finding the next one in one walk of its elements
// gives what the two walks give: the same results, records and reports, on
// well-formed and damaged streams, in a roomy, a tight and a small record
// buffer (the small one too small for some types).
TEST_F(StreamFuzz, OneWalkPerRecordGivesWhatTwoWalksGive) {
  fuzztest::ExactRecordBuffer roomy(65536), small(512), tiny(64);
  fuzztest::ExactRecordBuffer* buffers[] = {&roomy, &small, &tiny};
  fuzztest::Mutator m(fuzztest::CaseSeed(kSeed + 1));
  int cases = 0, differing = 0;
  for (const Input& input : StreamSeeds()) {
    std::vector<size_t> headers;
    fuzztest::HeaderOffsets(input.bytes, 0, input.bytes.size(), &headers);
    const int count = fuzztest::CaseCount(input.typeGroup ? 8 : 150);
    for (int i = 0; i <= count; ++i) {
      std::string what = "well-formed";
      const Bytes b = i == 0 ? input.bytes : m.Mutate(input.bytes, headers, &what);
      fuzztest::ExactRecordBuffer& record = *buffers[cases++ % 3];
      const std::string one = WalkTranscript(b, input.health, record, true);
      const std::string two = WalkTranscript(b, input.health, record, false);
      if (one != two && ++differing <= kMaxReported) {
        ADD_FAILURE() << input.name << " " << what << " (" << b.size() << " bytes, record buffer "
                      << record.capacity() << "): one walk and two walks differ";
      }
    }
  }
  EXPECT_EQ(differing, 0) << "of " << cases << " cases";
}

}  // namespace
