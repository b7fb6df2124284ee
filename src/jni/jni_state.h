// Process-wide state of the Java bridge.
#pragma once
#include <jni.h>

#include <cstdint>

// The JNI environment and object of the current call, and the flags that
// govern every call into Java.
struct JniState {
  JNIEnv* env = nullptr;       // environment of the current JNI call
  jobject self = nullptr;      // Java object of the current JNI call
  int16_t enabled = 0;         // calls into Java only while set; nothing sets it
  int16_t errorFileSwitch = 1; // posted errors go to "seterror.txt"
  int16_t do2PartHdr = 0;      // 1 while a saved header record is replayed
};
extern JniState g_jni;

// Records the JNI environment of the current call.
void SetJniEnv(JNIEnv* env);
// Records the Java object of the current call.
void SetJniThis(jobject self);
// Turns calls into Java off.
void ResetJni();
