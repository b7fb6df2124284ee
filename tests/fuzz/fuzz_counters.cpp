// libFuzzer harness: the performance counter source over a fixture root
// (DBPROBE_PDH_ROOT) of which one file is the input: the counter layer's
// /proc parsers, its /sys/block look-up and the counter list file (-CFG) are
// read the way a -PERFMON run reads them, every record printed. The first
// byte chooses the case: its low nibble (modulo the number of files) which
// file of fuzztest::PerfFixtureFiles the rest of the input replaces (for
// "/sys/block" its lines name the disks given a device entry); bit 7 a
// second run, which samples again and computes rates between the two
// samples; bits 4 to 6 the output case (see fuzztest::RunSource). Every
// input starts from a fresh counter source and the fixture's text of the
// other files; file-system sizes are fixed.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "acquire/counters/perf_state.h"
#include "fuzz/fuzz_harness.h"
#include "platform/pdh/pdh_sysroot.h"
#include "run/parms.h"
#include "support/fuzz_drivers.h"
#include "support/test_context.h"
#include "support/fuzz_seeds.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCounters = "counters.txt";

std::string& Root() {
  static std::string root;
  return root;
}

bool FixedFsStat(const char*, uint64_t* total, uint64_t* avail) {
  *total = 100ull << 30;
  *avail = 25ull << 30;
  return true;
}

// Writes one fixture file: a /proc file under the root, the disks of
// /sys/block (one line each), or the counter list in the scratch directory.
void Put(const std::string& path, const uint8_t* bytes, size_t size) {
  if (path == "counters") {
    fuzztest::WriteBytes(kCounters, bytes, size);
    return;
  }
  std::error_code ec;
  if (path == "/sys/block") {
    fs::remove_all(Root() + "/sys/block", ec);
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i != text.size() && text[i] != '\n') continue;
      const std::string name = text.substr(start, i - start);
      start = i + 1;
      // Only plain names: a disk entry stays under the root.
      if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
          name.find('\0') != std::string::npos || name.size() > 200) {
        continue;
      }
      const std::string dir = Root() + "/sys/block/" + name;
      fs::create_directories(dir, ec);
      fuzztest::WriteBytes((dir + "/device").c_str(), nullptr, 0);
    }
    return;
  }
  const std::string file = Root() + path;
  fs::create_directories(fs::path(file).parent_path(), ec);
  fuzztest::WriteBytes(file.c_str(), bytes, size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Root() = fuzzharness::Setup("counters") + "/root";
  setenv(kPdhRootVariable, Root().c_str(), 1);
  setenv("COMPUTERNAME", "FUZZBOX", 1);
  PdhSetFsStat(FixedFsStat);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::vector<fuzztest::PerfFixtureFile>* files =
      new std::vector<fuzztest::PerfFixtureFile>(fuzztest::PerfFixtureFiles());
  FILE* out = fuzztest::HarnessOutput();
  const fuzztest::ExactCopy copy(data + 1, size - 1);
  fuzzharness::InScratch here;
  // The file the last input replaced goes back to the fixture's text (all of
  // them the first time), then the input replaces the chosen one.
  static size_t last = files->size();
  const size_t chosen = (data[0] & 0x0F) % files->size();
  for (size_t i = 0; i < files->size(); ++i) {
    const fuzztest::PerfFixtureFile& f = (*files)[i];
    if (i == chosen) continue;
    if (i == last || last == files->size()) {
      Put(f.path, reinterpret_cast<const uint8_t*>(f.text.data()), f.text.size());
    }
  }
  Put((*files)[chosen].path, copy.data.get(), copy.size);
  last = chosen;
  ResetPerfState(SessionPerf());
  const int runs = (data[0] & 0x80) != 0 ? 2 : 1;
  for (int run = 0; run < runs; ++run) {
    testsupport::TestContext context;  // every run starts from a fresh session and call
    SessionMonInfo().instanceInfo = {};
    ResetParmsDefault(&CurrentParms());
    std::strcpy(CurrentParms().cfgFile, kCounters);
    CurrentParms().type = SRC_PERF;
    long records = 0;
    int status = 0;
    // The records of one pass: at most one per counter and a few per
    // object, and counters come from lines of the list or instances of files.
    if (!fuzztest::RunSource(out, (data[0] >> 4) & 0x07, copy.size + 4096, &records, &status)) {
      fuzzharness::Fail("the counter run did not end");
    }
  }
  return 0;
}
