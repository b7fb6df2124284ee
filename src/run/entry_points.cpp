// Placeholder entry points until the main run lands.
#include <jni.h>

#define DBPROBE_EXPORT extern "C" __attribute__((visibility("default")))

DBPROBE_EXPORT int dbprobe(int, char**) { return 1; }
DBPROBE_EXPORT int dbprobem(const char*) { return 1; }
DBPROBE_EXPORT jint Java_DataExtern_callDbprobe(JNIEnv*, jobject, jstring) { return 1; }
DBPROBE_EXPORT jint Java_DataJNI_callSnapshot(JNIEnv*, jobject, jstring) { return 1; }
DBPROBE_EXPORT jint Java_Snapshot_DataExtern_callDbprobe(JNIEnv*, jobject, jstring) { return 1; }
DBPROBE_EXPORT jint Java_com_tarnwick_snapshot_DataExtern_callDbprobe(JNIEnv*, jobject, jstring) { return 1; }
