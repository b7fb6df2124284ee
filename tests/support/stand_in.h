// Control of the stand-in DB2 client library the process's loader loaded:
// tests set its instance up through its exported control call, the way a
// test would reach a real server's set-up, never through its internals.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/db2/db2_client.h"

// Runs `command` on the loaded stand-in (see sim/db2_exports.h) and returns
// its answer; a failed command, or a client that is not the stand-in, fails
// the calling test.
inline std::string StandIn(const std::string& command) {
  const Db2Client& client = TheDb2Client();
  if (!client.ok() || !client.isStandIn()) {
    ADD_FAILURE() << "the stand-in DB2 client library is not loaded: " << client.Describe();
    return "";
  }
  char answer[512] = "";
  if (client.standInControl()(command.c_str(), answer, sizeof answer) != 0) {
    ADD_FAILURE() << "stand-in: " << command << ": " << answer;
  }
  return answer;
}
