// libFuzzer harness: a parameter string, split as dbprobem splits it and
// parsed into a run options record of its own, then (when the options ask for
// a cheap run) given to dbprobem for a whole run against the built-in
// simulated instance. The input is the string, in a heap block of exactly its
// length and a NUL.
//
// A whole run is left out when the options would make it slow or reach out of
// the scratch directory: a SLEEP, a snapshot buffer above 4 MB, or a file or
// directory name with a '/'. Between runs the simulated instance, the debug
// level and the save-file state start again and the files a run wrote are
// removed, so every input gives the same run whatever ran before.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "acquire/dispatch/source_dispatch.h"
#include "base/diag.h"
#include "fuzz/fuzz_harness.h"
#include "io/snap_save_file.h"
#include "platform/db2/db2_client.h"
#include "run/parm_split.h"
#include "run/parms.h"
#include "run/run_state.h"
#include "support/fuzz_drivers.h"
#include "support/fuzz_seeds.h"

extern "C" int dbprobem(const char* parms);

namespace {

// Snapshot files a run may read back (-CFG saved.snp, -CFG health.snp).
const char* const kKeep[] = {"saved.snp", "health.snp"};

bool Kept(const char* name) {
  for (const char* k : kKeep) {
    if (std::strcmp(name, k) == 0) return true;
  }
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Removes every file a run wrote in the scratch directory.
void RemoveRunFiles() {
  DIR* d = opendir(".");
  if (d == nullptr) return;
  while (const dirent* e = readdir(d)) {
    if (!Kept(e->d_name)) unlink(e->d_name);
  }
  closedir(d);
}

bool LocalName(const char* name) { return std::strchr(name, '/') == nullptr; }

// Whether a whole run with these options is cheap and stays in the scratch directory.
bool CheapRun(const Parms& p) {
  return p.sleepSeconds == 0 && p.sleepCount == 0 && p.memorySize <= 4 * 1024 * 1024 &&
         LocalName(p.cfgFile) && LocalName(p.path) && LocalName(p.inputFile) &&
         LocalName(p.outputSummaryFile) && LocalName(p.outputFile);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzharness::Setup("parms");
  fuzzharness::InScratch here;
  for (const fuzztest::SnapFileSeed& f : fuzztest::SnapFileSeeds()) {
    fuzztest::WriteBytes(f.kind == SRC_HEALTH ? "health.snp" : "saved.snp", f.bytes.data(), f.bytes.size());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzztest::QuietStream quiet(stderr);  // the about text
  const fuzztest::ExactCopy copy(data, size, true);
  fuzzharness::InScratch here;  // the parser posts its errors to a file

  // Split and parse on their own, as the main run does.
  static ArgVector* vec = new ArgVector;
  char work[kParmStringSize];
  if (SplitParmString(copy.text(), work, vec, "fuzz_parms") != 0) return 0;
  static Parms* p = new Parms;
  ResetParmsDefault(p);
  p->status[kOptO] = kParmAccepted;
  const int16_t rc = parms(vec->count, vec->slots, p);
  if (rc == 0) {
    if (!CheapRun(*p)) return 0;
    PrintParms(p);
  }

  // The whole run (one rejected by the parser ends after its report).
  // The built-in instance, afresh, in the stand-in the run's loader reaches.
  static const Db2StandInControlFn control = TheDb2Client().standInControl();
  if (control == nullptr) fuzzharness::Fail("the stand-in DB2 client library is not loaded");
  control("default", nullptr, 0);
  SessionSaveFile() = SaveFileState{};
  dbprobem(copy.text());
  SetDebugLevel(0);
  SetDiagDest("/dev/null");
  RemoveRunFiles();
  return 0;
}
