// libFuzzer harness: a scenario file of the simulated DB2 instance. The text
// (in a heap block of exactly its length) is read as a scenario; when it reads
// without error the instance it describes answers a few snapshots (instance,
// databases, applications, and the instance's health), and each answer is
// walked, converted and printed like any monitor stream.
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <istream>
#include <string>

#include "fuzz/fuzz_harness.h"
#include "platform/db2/db2api.h"
#include "platform/db2/db2sim.h"
#include "support/fuzz_drivers.h"

namespace {

// A read-only stream buffer over bytes the caller keeps.
class ByteBuf : public std::streambuf {
 public:
  ByteBuf(const uint8_t* data, size_t size) {
    char* p = const_cast<char*>(reinterpret_cast<const char*>(data));
    setg(p, p, p + size);
  }
};

// The snapshots each instance answers.
struct Ask {
  uint32_t objType;
  const char* name;
  bool health;
};
const Ask kAsks[] = {
    {SQLMA_DB2, "", false},
    {SQLMA_DBASE_ALL, "", false},
    {SQLMA_APPL_ALL, "", false},
    {SQLMA_DB2, "", true},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzharness::Setup("scenario");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzztest::StreamWalk* walk = new fuzztest::StreamWalk;
  static fuzztest::QuietStream* quiet = new fuzztest::QuietStream(stderr);
  (void)quiet;
  const fuzztest::ExactCopy copy(data, size);
  ByteBuf buf(copy.data.get(), copy.size);
  std::istream in(&buf);
  SimInstance inst;
  if (!SimReadScenarioText(in, "fuzz.scenario", &inst).empty()) return 0;
  Db2SimUseInstance(std::move(inst), "fuzz.scenario");
  uint32_t caseNo = 0;
  for (const Ask& a : kAsks) {
    const fuzztest::Bytes snap = fuzztest::SimSnapshotOf(a.objType, a.name, a.health);
    if (snap.empty()) continue;
    const fuzztest::ExactCopy answer(snap);
    std::string why;
    if (!walk->Walk(answer.data.get(), answer.size, a.health, caseNo++, &why)) fuzzharness::Fail(why);
  }
  return 0;
}
