// The DB2 client library, loaded at run time: which library answers the
// client calls (the one a user names, the DB2 instance's own, or the stand-in
// simulated instance), loaded with dlopen and every call resolved with dlsym
// once per process. A library that cannot be loaded, or lacks a call, is an
// error that names the library and the reason; there is no silent fall-back
// when the user named a library.
#pragma once
#include <string>

#include "platform/db2/db2api.h"

// Environment variable naming the client library to load (set by the tools'
// --db2-client option).
constexpr const char* kDb2ClientEnv = "DBPROBE_DB2_CLIENT";
// File name of the stand-in library (the simulated DB2 instance).
constexpr const char* kDb2StandInName = "libdbprobe-db2sim.so";
// The stand-in's control call (scenario, clock, refusals), which no DB2 client
// exports: its presence is how a loaded library is known to be the stand-in.
constexpr const char* kDb2StandInControl = "dbprobe_db2sim_control";
// Type of the stand-in's control call: runs `command`, writes its answer
// (terminated, cut to `room`) to `answer`; returns 0 or a non-zero failure.
typedef int (*Db2StandInControlFn)(const char* command, char* answer, size_t room);

// One pointer per client call, in the order of DBPROBE_DB2_CALLS.
struct Db2Calls {
#define DBPROBE_DB2_CALL_POINTER(name, params, args) SQL_API_RC(*name) params = nullptr;
  DBPROBE_DB2_CALLS(DBPROBE_DB2_CALL_POINTER)
#undef DBPROBE_DB2_CALL_POINTER
};

// Where the loader looks, read from the environment (or given by a test).
struct Db2ClientEnvironment {
  std::string explicitPath;  // DBPROBE_DB2_CLIENT
  std::string instHome;      // INSTHOME
  std::string instance;      // DB2INSTANCE
  std::string ownDirectory;  // directory of the object holding this loader
  // Home directory of a user ("" when unknown); getpwnam_r unless a test replaces it.
  std::string (*homeOf)(const std::string& user) = nullptr;

  static Db2ClientEnvironment FromProcess();
};

// Which library to load and why.
struct Db2ClientChoice {
  std::string path;       // a path, or a bare file name for the dynamic linker's search
  std::string reason;     // "DBPROBE_DB2_CLIENT", "instance db2inst1", "stand-in", ...
  bool named = false;     // the user named it: its failure is final
  std::string looked;     // where the instance's library was looked for and not found
};

// The library to load: the named one; else the instance's own
// sqllib/lib64/libdb2.so (INSTHOME, or DB2INSTANCE's home) when it exists;
// else the stand-in beside this library, or by name.
Db2ClientChoice ChooseDb2Client(const Db2ClientEnvironment& env);

// A loaded client library with its calls resolved.
class Db2Client {
 public:
  // Loads `choice.path` and resolves every call. Never throws; on failure
  // ok() is false, error() says why and calls() holds stubs that fail.
  static Db2Client Load(const Db2ClientChoice& choice);

  Db2Client(Db2Client&& other) noexcept;
  Db2Client& operator=(Db2Client&&) = delete;
  Db2Client(const Db2Client&) = delete;
  ~Db2Client();

  bool ok() const { return error_.empty(); }
  // One line: the library's path and what went wrong ("" when loaded).
  const std::string& error() const { return error_; }
  // The path the library was loaded from (resolved when the linker searched).
  const std::string& path() const { return path_; }
  const Db2ClientChoice& choice() const { return choice_; }
  bool isStandIn() const { return control_ != nullptr; }
  // The stand-in's control call (nullptr for a DB2 client).
  Db2StandInControlFn standInControl() const { return control_; }
  const Db2Calls& calls() const { return calls_; }
  // One line for --version and traces: "stand-in /x/libdbprobe-db2sim.so".
  std::string Describe() const;

 private:
  Db2Client() = default;

  Db2ClientChoice choice_;
  std::string path_;
  std::string error_;
  void* handle_ = nullptr;
  Db2StandInControlFn control_ = nullptr;
  Db2Calls calls_;
};

// The process's client library: chosen from the environment and loaded on
// first use, thread-safely; the same object for the life of the process.
const Db2Client& TheDb2Client();
