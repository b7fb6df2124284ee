// The JNI environment, object and enabling flag of the Java bridge.
#include "jni/jni_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jni/java_calls.h"

JniState g_jni;

void SetJniEnv(JNIEnv* env) { g_jni.env = env; }

void SetJniThis(jobject self) {
  g_jni.self = self;
  g_jni.ids.hostClassOfCall = false;
}

void ResetJni() { g_jni.enabled = 0; }

void EnableJniRowsOnRequest() {
  const char* value = std::getenv(kJniRowsVariable);
  if (value != nullptr && std::strcmp(value, "1") == 0 && g_jni.env != nullptr &&
      g_jni.self != nullptr) {
    g_jni.enabled = 1;
  }
}

void EndJniCall() {
  CloseRowsFrame();
  // The one-byte fields and switch times written to standard output reach
  // the host before the call returns.
  std::fflush(stdout);
  g_jni.enabled = 0;
  g_jni.env = nullptr;
  g_jni.self = nullptr;
  g_jni.ids.hostClassOfCall = false;
}
