// The process's session: made when the library is loaded, before any call or
// report, so every call of the process finds it.
#include "run/session.h"

#include <cstdio>

#include "io/file_access.h"
#include "run/run_state.h"

namespace {

// The newest session alive, or null before the process's is made.
Session* newestSession = nullptr;

Session& ProcessSession() {
  static Session session;
  return session;
}

// Made at load time rather than at first use, with the diagnostics hooks
// installed: code that runs before the first call (a host's direct use of the
// save file, any report) already finds the session, the run options and the
// error sink. Every program that calls the library links this file (the main
// run reaches the session through it), so this runs wherever a call can.
const bool kSessionMade = (ProcessSession(), InstallRunDiagnostics(), true);

}  // namespace

Session::Session()
    : previousSwitch_(SetPostingSwitch(&postErrors)), previousSession_(newestSession) {
  newestSession = this;
}

Session::~Session() {
  if (saveFile.stream != nullptr) FileClose(saveFile.stream);
  // What the sources hold open beyond a call goes with a session made over
  // another (a test's): the counter query and a snapshot file still being
  // read. The process's session keeps them to the end of the process, whose
  // other static state (the counter layer) may already be gone by then.
  if (previousSession_ != nullptr) {
    if (perf.query != nullptr) PdhCloseQuery(perf.query);
    if (snap.file.in != nullptr && snap.file.in != stdin) std::fclose(snap.file.in);
  }
  SetPostingSwitch(previousSwitch_);
  newestSession = previousSession_;
}

Session& TheSession() {
  return newestSession != nullptr ? *newestSession : ProcessSession();
}
