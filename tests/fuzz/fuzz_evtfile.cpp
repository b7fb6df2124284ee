// libFuzzer harness: event files read by the event file source (-PATH) the
// way a run reads them, every record printed. The first byte chooses the case
// (CSV or not, the full trace, the input dump; see fuzztest::RunSource); the
// second where the data is split into two numbered files (0: one file, else
// at that many 256ths of it), so the reader moves from 00000000.evt to
// 00000001.evt within a record or between two; the rest is the data. The
// log header inside the data chooses the version (fixed version 5 records
// or the stream) and the byte order.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "acquire/event/evt_log_read.h"
#include "acquire/mon_info.h"
#include "fuzz/fuzz_harness.h"
#include "sim/db2sim.h"
#include "run/parms.h"
#include "support/fuzz_drivers.h"
#include "support/test_context.h"

namespace {

constexpr const char* kDir = "ev";
constexpr const char* kFirst = "ev/00000000.evt";
constexpr const char* kSecond = "ev/00000001.evt";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzharness::Setup("evtfile");
  // A file cut short is reported at once, not waited on to grow.
  setenv(kEvtGrowWaitEnv, "0", 1);
  Db2SimUseDefault();
  fuzzharness::InScratch here;
  mkdir(kDir, 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  FILE* out = fuzztest::HarnessOutput();
  const fuzztest::ExactCopy copy(data + 2, size - 2);
  const size_t split = data[1] == 0 ? copy.size : copy.size * data[1] / 256;
  fuzzharness::InScratch here;
  fuzztest::WriteBytes(kFirst, copy.data.get(), split);
  if (data[1] != 0) {
    fuzztest::WriteBytes(kSecond, copy.data.get() + split, copy.size - split);
  } else {
    unlink(kSecond);
  }
  testsupport::TestContext context;  // every input starts from a fresh session and call
  fuzztest::FreshSourceRun();
  std::strcpy(CurrentParms().path, kDir);
  CurrentParms().type = SRC_EVENT_FILES;
  SessionMonInfo().sourceName = CurrentParms().path;
  long records = 0;
  int status = 0;
  // Every record takes at least one 8-byte header of the data.
  if (!fuzztest::RunSource(out, data[0], copy.size / 8 + 64, &records, &status)) {
    fuzzharness::Fail("the event file read did not end");
  }
  return 0;
}
