// The JNI environment, object and enabling flag of the Java bridge.
#include "jni/jni_state.h"

JniState g_jni;

void SetJniEnv(JNIEnv* env) { g_jni.env = env; }

void SetJniThis(jobject self) { g_jni.self = self; }

void ResetJni() { g_jni.enabled = 0; }
