// libFuzzer harness: a scenario file of the simulated DB2 instance. The text
// (in a heap block of exactly its length) is read as a scenario; when it reads
// without error the instance it describes answers a few snapshots (instance,
// databases, applications, and the instance's health), each walked, converted
// and printed like any monitor stream, then an attach, its database directory
// (every entry read whole), two configuration values (in buffers of exactly
// their size) and the instance's alert settings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "fuzz/fuzz_harness.h"
#include "platform/db2/db2api.h"
#include "sim/db2sim.h"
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

// Where the sum of the bytes read goes (so the reads are not optimised away).
volatile uint32_t g_sink = 0;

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

// Folds bytes into a sum, so every byte is read (AddressSanitizer checks each).
uint32_t Touch(const void* p, size_t n, uint32_t sum) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) sum = sum * 31 + b[i];
  return sum;
}

// The answers other than snapshots, every byte handed back read.
void AskTheRest() {
  sqlca ca;
  sqleatin_api(nullptr, nullptr, nullptr, &ca);
  uint32_t sum = 0;
  unsigned short handle = 0, count = 0;
  if (sqledosd_api(nullptr, &handle, &count, &ca) == 0) {
    for (unsigned i = 0; i < count; ++i) {
      sqledinfo* e = nullptr;
      if (sqledgne_api(handle, &e, &ca) != 0 || e == nullptr) break;
      sum = Touch(e, sizeof *e, sum);
    }
    sqledcls_api(handle, &ca);
  }
  auto nodeType = std::make_unique<unsigned char[]>(2);
  auto release = std::make_unique<unsigned char[]>(2);
  sqlfupd items[2] = {{SQLF_KTN_NODETYPE, reinterpret_cast<char*>(nodeType.get())},
                      {SQLF_KTN_RELEASE, reinterpret_cast<char*>(release.get())}};
  if (sqlfxsys(2, items, &ca) == 0) sum = Touch(release.get(), 2, Touch(nodeType.get(), 2, sum));
  db2GetAlertCfgData alerts{};
  alerts.iObjType = DB2ALERTCFG_OBJTYPE_DBM;
  if (db2GetAlertCfg(db2Version810, &alerts, &ca) == 0) {
    for (db2Uint32 i = 0; i < alerts.ioNumIndicators; ++i) {
      const db2GetAlertCfgInd& ind = alerts.pioIndicators[i];
      sum = Touch(&ind, sizeof ind, sum);
      if (ind.poFormula != nullptr) sum = Touch(ind.poFormula, std::strlen(ind.poFormula), sum);
    }
    db2GetAlertCfgFree(db2Version810, &alerts, &ca);
  }
  g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzharness::Setup("scenario");
  AskTheRest();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzztest::StreamWalk* walk = new fuzztest::StreamWalk;
  static fuzztest::QuietStream quiet(stderr);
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
  AskTheRest();
  return 0;
}
