// The calls into Java of the row builder and the error posting, made only
// while calls into Java are on (g_jni.enabled). The Java side: the object of
// the JNI call has the instance methods
//   UdbData CreateUdbRowOfType(String type), void AddUdbRow(UdbData row),
//   void setError(String text);
// a row object has one field per name the row builder sets (String, long,
// int or short). Method ids are looked up once per host class and field ids
// once per row class. Each row lives in a local frame of its own that is
// released when the row is added, so a call of any number of rows keeps a
// bounded number of local references.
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

// Stores a value into field `name` of the current row; nothing without a row.
void SetJavaString(const char* name, const char* text);
void SetJavaLong(const char* name, int64_t value);
void SetJavaInt(const char* name, int32_t value);
void SetJavaShort(const char* name, int16_t value);

// Hands one error text to the host's setError (to the error file when the host has none).
void PostJavaError(const char* text);

// The id of field `name` of kind `kind` in the current row's class, looked
// up (and a missing field reported) once per class; null when the class
// has no such field or no row was made yet. Ids stay valid while
// JavaFieldIdsGeneration() is unchanged.
jfieldID JavaFieldId(const char* name, JavaFieldKind kind);
uint32_t JavaFieldIdsGeneration();
// Tells the next stores into field `name` of kind `kind` to use `id` (from
// JavaFieldId) instead of looking the name up; a null `name` ends it.
void SetJavaFieldHint(const char* name, JavaFieldKind kind, jfieldID id);
