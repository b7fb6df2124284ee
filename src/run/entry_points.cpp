// The library's exported entry points: a command-line argument vector, one
// parameter string from a native host, and the JNI native methods of the
// Java classes that load the library.
#include <jni.h>

#include "jni/jni_state.h"
#include "base/diag.h"
#include "run/call_lock.h"
#include "run/mainline.h"
#include "run/parm_split.h"
#include "run/parms.h"
#include "run/run_state.h"

#define DBPROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Load and unload notifications of the library: nothing to do.
__attribute__((constructor)) void LibraryLoaded() {}
__attribute__((destructor)) void LibraryUnloaded() {}

}  // namespace

DBPROBE_EXPORT int dbprobe(int count, char** args) {
  CallLock lock("dbprobe");
  if (lock.Refused()) return kRunReentered;
  if (count < 1 || args == nullptr) {
    // No vector at all: run with the program name only.
    char* only[] = {CurrentParms().programName, nullptr};
    return mainline(1, only);
  }
  return mainline(count, args);
}

int RunRequestToSink(int count, char** args, RecordSink* sink) {
  RunSinks sinks;
  sinks.replacing = sink;
  return RunRequestWithSinks(count, args, sinks);
}

int RunRequestWithSinks(int count, char** args, const RunSinks& sinks) {
  CallLock lock("RunRequestWithSinks");
  if (lock.Refused()) return kRunReentered;
  if (count < 1 || args == nullptr) {
    char* only[] = {CurrentParms().programName, nullptr};
    return mainline(1, only, sinks);
  }
  return mainline(count, args, sinks);
}

DBPROBE_EXPORT int dbprobem(const char* parmString) {
  CallLock lock("dbprobem");
  if (lock.Refused()) return kRunReentered;
  ReportNote("Entry dbprobe.dll", "dbprobem");
  char work[kParmStringSize];
  ArgVector vec;
  int rc = SplitParmString(parmString, work, &vec, "dbprobem");
  if (rc == 0) rc = mainline(vec.count, vec.slots);
  if (rc != 0) ReportNoteF("dbprobem", "Error in %s, rc=%d", "dbprobem", rc);
  TraceF(1, "dbprobem", "Exit C code rc=%d", rc);
  return rc;
}

DBPROBE_EXPORT jint Java_DataExtern_callDbprobe(JNIEnv* env, jobject self, jstring parmString) {
  const char* routine = "Java_DataExtern_callSnapshot";
  CallLock lock(routine);
  if (lock.Refused()) return kRunReentered;
  const char* chars = nullptr;
  if (env != nullptr && parmString != nullptr) {
    chars = env->GetStringUTFChars(parmString, nullptr);
    if (chars == nullptr) {
      ReportError("cannot read the parameter string", routine);
      return kRunParmStringRejected;
    }
  }
  ReportNote("Entry dbprobe.dll", routine);
  char work[kParmStringSize];
  ArgVector vec;
  int rc = SplitParmString(chars, work, &vec, routine);
  if (chars != nullptr) env->ReleaseStringUTFChars(parmString, chars);
  if (rc == 0) {
    SetJniEnv(env);
    SetJniThis(self);
    ResetJni();
    EnableJniRowsOnRequest();
    rc = mainline(vec.count, vec.slots);
    EndJniCall();
  }
  if (rc != 0) ReportNoteF(routine, "Error in dbprobe, rc=%d", rc);
  TraceF(1, routine, "Exit C code");
  return rc;
}

DBPROBE_EXPORT jint Java_DataJNI_callSnapshot(JNIEnv* env, jobject self, jstring parmString) {
  return Java_DataExtern_callDbprobe(env, self, parmString);
}

DBPROBE_EXPORT jint Java_Snapshot_DataExtern_callDbprobe(JNIEnv* env, jobject self,
                                                          jstring parmString) {
  return Java_DataExtern_callDbprobe(env, self, parmString);
}

DBPROBE_EXPORT jint Java_com_tarnwick_snapshot_DataExtern_callDbprobe(JNIEnv* env, jobject self,
                                                                       jstring parmString) {
  return Java_DataExtern_callDbprobe(env, self, parmString);
}
