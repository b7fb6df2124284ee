// The check of a host's DB2 set-up: which client library answers, whether the
// instance can be attached, what server it is, the monitor switches, whether
// the user may take a snapshot and whether each named database is known. One
// line per finding, for a DBA to read before the first real request.
#pragma once
#include <string>
#include <vector>

struct Db2CheckRequest {
  std::string node;      // "" for the local instance (no attach)
  std::string user;
  std::string password;
  std::vector<std::string> databases;
};

struct Db2CheckResult {
  std::vector<std::string> lines;  // "client: ...", "attach: ...", ...
  bool snapshotAllowed = false;    // a snapshot can be taken
  bool databasesKnown = true;      // every database asked about is known
  std::string clientPath;          // the client library's path ("" when none loaded)
  std::string clientRelease;       // its release level as it reports it ("" when unknown)
};

// Runs the checks in order, stopping at the first that makes the rest
// meaningless (no client library, no attachment).
Db2CheckResult CheckDb2Setup(const Db2CheckRequest& request);
