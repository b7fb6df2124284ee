// The library's exported entry points: a command-line argument vector, one
// parameter string from a native host, and the JNI native methods of the
// Java classes that load the library.
#include <jni.h>

// The public C header: its declarations must match the definitions below.
#include "run/dbprobe.h"
#include "jni/java_calls.h"
#include "jni/jni_state.h"
#include "base/call_guard.h"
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

// Every entry below runs its call inside RunGuarded (base/call_guard.h):
// nothing thrown inside a call reaches the host.

DBPROBE_EXPORT int dbprobe(int count, char** args) {
  return RunGuarded("dbprobe", [&]() -> int {
    CallLock lock("dbprobe");
    if (lock.Refused()) return kRunReentered;
    if (count < 1 || args == nullptr) {
      // No vector at all: run with the program name only.
      char* only[] = {CurrentParms().programName, nullptr};
      return mainline(1, only);
    }
    return mainline(count, args);
  });
}

int RunRequestToSink(int count, char** args, RecordSink* sink) {
  RunSinks sinks;
  sinks.replacing = sink;
  return RunRequestWithSinks(count, args, sinks);
}

int RunRequestWithSinks(int count, char** args, const RunSinks& sinks) {
  return RunGuarded("RunRequestWithSinks", [&]() -> int {
    CallLock lock("RunRequestWithSinks");
    if (lock.Refused()) return kRunReentered;
    if (count < 1 || args == nullptr) {
      char* only[] = {CurrentParms().programName, nullptr};
      return mainline(1, only, sinks);
    }
    return mainline(count, args, sinks);
  });
}

DBPROBE_EXPORT int dbprobem(const char* parmString) {
  return RunGuarded("dbprobem", [&]() -> int {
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
  });
}

namespace {

// The parameter string's characters, released when the call leaves by any way.
class JavaChars {
 public:
  JavaChars(JNIEnv* env, jstring text) : env_(env), text_(text) {
    if (env_ != nullptr && text_ != nullptr) chars_ = env_->GetStringUTFChars(text_, nullptr);
  }
  ~JavaChars() { Release(); }
  JavaChars(const JavaChars&) = delete;
  JavaChars& operator=(const JavaChars&) = delete;
  // Whether a string was given and could not be read.
  bool Unreadable() const { return env_ != nullptr && text_ != nullptr && chars_ == nullptr; }
  const char* get() const { return chars_; }
  void Release() {
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(text_, chars_);
    chars_ = nullptr;
  }

 private:
  JNIEnv* env_;
  jstring text_;
  const char* chars_ = nullptr;
};

// The Java side of the call ends however the run leaves.
struct JniCallScope {
  JniCallScope(JNIEnv* env, jobject self) {
    SetJniEnv(env);
    SetJniThis(self);
    ResetJni();
    EnableJniRowsOnRequest();
  }
  ~JniCallScope() { EndJniCall(); }
  JniCallScope(const JniCallScope&) = delete;
  JniCallScope& operator=(const JniCallScope&) = delete;
};

int JavaCall(JNIEnv* env, jobject self, jstring parmString, const char* routine) {
  CallLock lock(routine);
  if (lock.Refused()) return kRunReentered;
  JavaChars chars(env, parmString);
  if (chars.Unreadable()) {
    // GetStringUTFChars failed with an OutOfMemoryError pending: it is
    // cleared at the boundary, the error reported here.
    ReportError("cannot read the parameter string", routine);
    return kRunParmStringRejected;
  }
  ReportNote("Entry dbprobe.dll", routine);
  char work[kParmStringSize];
  ArgVector vec;
  int rc = SplitParmString(chars.get(), work, &vec, routine);
  chars.Release();
  if (rc == 0) {
    JniCallScope scope(env, self);
    rc = mainline(vec.count, vec.slots);
  }
  if (rc != 0) ReportNoteF(routine, "Error in dbprobe, rc=%d", rc);
  TraceF(1, routine, "Exit C code");
  return rc;
}

}  // namespace

DBPROBE_EXPORT jint Java_DataExtern_callDbprobe(JNIEnv* env, jobject self, jstring parmString) {
  const char* routine = "Java_DataExtern_callSnapshot";
  const int rc = RunGuarded(routine, [&] { return JavaCall(env, self, parmString, routine); });
  // The library throws nothing into Java: an exception still pending here
  // (one the JVM raised in a call the library made) is reported and cleared.
  if (env != nullptr) ClearStrayJavaException(env, routine);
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
