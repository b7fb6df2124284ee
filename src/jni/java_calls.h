// The calls into Java of the row builder and the error posting, made only
// while calls into Java are on (g_jni.enabled). The Java side: the object of
// the JNI call has the instance methods
//   UdbData CreateUdbRowOfType(String type), void AddUdbRow(UdbData row),
//   void setError(String text);
// a row object has one field per name the row builder sets (String, long,
// int or short). Method ids are looked up once per host class and field ids
// once per row class. Rows are made in a rows frame, a local frame closed
// after a run of rows and at the end of the call; each row is released when
// it is added, so a call of any number of rows keeps a bounded number of
// local references. While the frame is open, a String field given the same
// text as the last one stored under its name, or a time stamp handed over
// recently, gets the same String again (see JavaTexts).
#pragma once
#include <cstdint>

#include "jni/jni_state.h"

// Whether calls into Java are on for this call.
bool JavaCallsOn();

// Creates the row object for a record of `type` (the current row from then
// on); false when no row could be created (reported).
bool CreateJavaRow(uint32_t type);

// Hands the current row to the host (AddUdbRow) and releases it.
void AddJavaRow();

// Closes the rows frame: releases the current row and every kept string.
void CloseRowsFrame();

// Stores a value into field `name` of the current row; nothing without a row.
void SetJavaString(const char* name, const char* text);
// A time stamp, as the text FmtTimestamp makes of it.
void SetJavaTime(const char* name, uint32_t seconds, int32_t microsec);
void SetJavaLong(const char* name, int64_t value);
void SetJavaInt(const char* name, int32_t value);
void SetJavaShort(const char* name, int16_t value);

// At the end of a JNI call: an exception still pending in `env` (the library
// throws none into Java; one the JVM raised and nothing cleared) is reported
// as an unexpected error of `routine` and cleared, so the host's Java code
// never sees one it did not cause.
void ClearStrayJavaException(JNIEnv* env, const char* routine);

// Hands one error text to the host's setError (to the error file when the host has none).
void PostJavaError(const char* text);

// The id of field `name` of kind `kind` in the current row's class, looked
// up (and a missing field reported) once per class; null when the class
// has no such field or no row was made yet. With `text`, a String field's
// kept-string entry (-1: none). Ids and entries stay valid while
// JavaFieldIdsGeneration() is unchanged.
jfieldID JavaFieldId(const char* name, JavaFieldKind kind, int32_t* text = nullptr);
uint32_t JavaFieldIdsGeneration();

// Stores into the current row (there must be one) through an id and entry
// from JavaFieldId: no lookup, no trace.
void StoreJavaString(jfieldID id, int32_t text, const char* value);
void StoreJavaTime(jfieldID id, uint32_t seconds, int32_t microsec);
inline void StoreJavaLong(jfieldID id, int64_t value) {
  g_jni.env->SetLongField(g_jni.row, id, static_cast<jlong>(value));
}
inline void StoreJavaInt(jfieldID id, int32_t value) {
  g_jni.env->SetIntField(g_jni.row, id, static_cast<jint>(value));
}
inline void StoreJavaShort(jfieldID id, int16_t value) {
  g_jni.env->SetShortField(g_jni.row, id, static_cast<jshort>(value));
}
