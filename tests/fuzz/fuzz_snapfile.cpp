// libFuzzer harness: a snapshot file read back as a run's input, every record
// printed. The first byte chooses the case (bit 7: a health snapshot run; bit
// 6: the snapshot buffer exactly as long as the first snapshot announces; bit
// 5: the file is a pipe; the rest: CSV or not, the full trace, the input
// dump; see fuzztest::SnapFileRead); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "acquire/dispatch/source_dispatch.h"
#include "fuzz/fuzz_harness.h"
#include "support/fuzz_drivers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzharness::Setup("snapfile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static fuzztest::SnapFileRead* read = new fuzztest::SnapFileRead;
  static fuzztest::QuietStream quiet(stderr);
  const fuzztest::ExactCopy copy(data + 1, size - 1);
  const int32_t kind = (data[0] & 0x80) != 0 ? SRC_HEALTH : SRC_SNAPSHOT;
  int status = 0;
  fuzzharness::InScratch here;
  if (!read->Read(copy.data.get(), copy.size, kind, data[0] & 0x1F, &status, (data[0] & 0x40) != 0,
                  (data[0] & 0x20) != 0)) {
    fuzzharness::Fail("the snapshot file read did not end");
  }
  return 0;
}
