// The diagnostics hooks the main run installs.
#include "run/run_state.h"

#include "base/diag.h"
#include "jni/error_post.h"
#include "run/parms.h"
#include "run/session.h"

// Errors posted after the parameters are parsed go to the Java error posting
// while the run hands records to Java; otherwise they have been printed.
static void HandErrorToJava(int /*level*/, const char* text) {
  if (TheSession().run.javaSwitch != 0) {
    PostErrorToJNI(text);
  } else {
    NotePostedErrorPrinted();
  }
}

void InstallRunDiagnostics() {
  InstallDiagHooks(CurrentParms().programName, &TheSession().postErrors, HandErrorToJava);
}
