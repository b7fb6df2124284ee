// libFuzzer harness: a Configuration File read back by the configuration
// source (-CFG file) the way a run reads it: its blocks framed, whole raw
// configuration records converted and printed, other blocks reported. The
// first byte chooses the case (bit 7: an alert request rather than a
// configuration request; the rest: CSV or not, the full trace, the input
// dump; see fuzztest::RunSource); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "acquire/config/cfg_state.h"
#include "acquire/mon_info.h"
#include "acquire/server/snap_state.h"
#include "fuzz/fuzz_harness.h"
#include "sim/db2sim.h"
#include "run/parms.h"
#include "support/fuzz_drivers.h"
#include "support/test_context.h"

namespace {

constexpr const char* kFile = "in.cfg";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzharness::Setup("cfgfile");
  Db2SimUseDefault();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FILE* out = fuzztest::HarnessOutput();
  const fuzztest::ExactCopy copy(data + 1, size - 1);
  fuzzharness::InScratch here;
  fuzztest::WriteBytes(kFile, copy.data.get(), copy.size);
  ResetSnapState(testsupport::SnapSide());
  testsupport::TestContext context;  // every input starts from a fresh session and call
  fuzztest::FreshSourceRun();
  std::strcpy(CurrentParms().cfgFile, kFile);
  const bool alert = (data[0] & 0x80) != 0;
  CurrentParms().type = alert ? SRC_ALERT_CFG : SRC_CONFIG;
  std::strcpy(alert ? CurrentParms().alert : CurrentParms().configuration, "dbm");
  CurrentParms().cfgType = alert ? kAlertDbm : kCfgDbm;
  long records = 0;
  int status = 0;
  // Every block takes at least its 8-byte frame.
  if (!fuzztest::RunSource(out, data[0] & 0x7F, copy.size / 8 + 64, &records, &status)) {
    fuzzharness::Fail("the configuration file read did not end");
  }
  return 0;
}
