// libFuzzer harness: a monitor stream handed out record by record, each record
// converted and printed. The first byte chooses the case (bit 7: a health
// stream; the rest: the record buffer, DEL or not, the full trace, the input
// dump; see fuzztest::StreamWalk); the rest is the stream, in a heap block of
// exactly its length.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_harness.h"
#include "sim/db2sim.h"
#include "support/fuzz_drivers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzharness::Setup("stream");
  Db2SimUseDefault();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static fuzztest::StreamWalk* walk = new fuzztest::StreamWalk;
  static fuzztest::QuietStream quiet(stderr);  // unknown-type lines
  const fuzztest::ExactCopy copy(data + 1, size - 1);
  std::string why;
  if (!walk->Walk(copy.data.get(), copy.size, (data[0] & 0x80) != 0, data[0] & 0x7F, &why)) {
    fuzzharness::Fail(why);
  }
  return 0;
}
