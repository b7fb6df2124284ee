// Shared set-up of the snapshot tests: fresh run options, snapshot state and
// save-file state, and a temporary current directory for the files a run writes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <unistd.h>

#include <climits>
#include <cstring>

#include "acquire/source_options.h"
#include "acquire/mon_info.h"
#include "acquire/server/snap_state.h"
#include "io/snap_save_file.h"
#include "base/diag.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "support/test_support.h"
#include "support/test_context.h"

namespace snaptest {

// Builds a snapshot as a file holds it: a collected group (element 20) of
// `dataBytes` bytes of one character element, so its size word is
// dataBytes + 8 and its whole length dataBytes + 16.
std::string CollectedSnapshot(uint32_t dataBytes, char fill = 'x');

// The 32-bit little-endian word `w` as 4 bytes.
std::string Word(uint32_t w);

// Resets the run options, the snapshot state, the save-file state and the
// monitor context fields the snapshot source uses; runs in a temporary
// current directory that is left again (and removed) by TearDown.
class SnapFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  testsupport::TempDir dir_;
  std::string oldCwd_;
  testsupport::TestContext context_;  // no save file written yet in this session
};

}  // namespace snaptest

// Definitions.
namespace snaptest {

inline std::string Word(uint32_t w) {
  std::string s(4, '\0');
  std::memcpy(&s[0], &w, 4);
  return s;
}

inline std::string Header(uint32_t size, uint16_t type, uint16_t element) {
  std::string s = Word(size);
  s.append(reinterpret_cast<const char*>(&type), 2);
  s.append(reinterpret_cast<const char*>(&element), 2);
  return s;
}

inline std::string CollectedSnapshot(uint32_t dataBytes, char fill) {
  std::string s = Header(dataBytes + 8, 1, 20);
  s += Header(dataBytes, 50, 304);  // server_prdid, as character data
  s.append(dataBytes, fill);
  return s;
}

inline void SnapFixture::SetUp() {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  oldCwd_ = cwd;
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  ResetParmsDefault(&CurrentParms());
  BuildSourceOptions(CurrentParms());
  SetDebugLevel(0);
  ResetSnapState(testsupport::SnapSide());
  SessionMonInfo().instanceInfo = sqlm_collected{};
  SessionMonInfo().dataVersion = 0;
  SessionMonInfo().outSize = 0;
  SessionMonInfo().sourceKind = SRC_SNAPSHOT;
}

inline void SnapFixture::TearDown() {
  ResetSnapState(testsupport::SnapSide());
  ResetParmsDefault(&CurrentParms());
  BuildSourceOptions(CurrentParms());
  SetDebugLevel(0);
  ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
}

}  // namespace snaptest
