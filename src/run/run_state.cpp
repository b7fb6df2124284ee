// The main run's process-wide state, and the diagnostics hooks it installs.
#include "run/run_state.h"

#include "base/diag.h"
#include "jni/error_post.h"
#include "run/parms.h"

RunState g_run;

// Errors posted after the parameters are parsed go to the Java error posting
// while the run hands records to Java; otherwise they have been printed.
static void HandErrorToJava(int /*level*/, const char* text) {
  if (g_run.javaSwitch != 0) {
    PostErrorToJNI(text);
  } else {
    NotePostedErrorPrinted();
  }
}

void InstallRunDiagnostics() {
  InstallDiagHooks(g_parms.programName, &g_parms.postErrors, HandErrorToJava);
}

// Installed at load time, so that every report of the process, before and
// after the first call, finds the run options and the error sink.
static const bool kDiagnosticsInstalled = (InstallRunDiagnostics(), true);
