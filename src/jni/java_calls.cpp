// The calls into Java: method and field lookups with their caches, the rows
// frame, the exception check after every Java method call and object
// creation (a field store of the right signature raises none), texts made
// safe for NewStringUTF and the strings kept for reuse.
#include "jni/java_calls.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "jni/error_post.h"
#include "io/time_text.h"

namespace {

constexpr const char* kJavaRoutine = "snsetjni.c";
constexpr const char* kSignatures[] = {"Ljava/lang/String;", "J", "I", "S"};
// Rows made in one rows frame before it is closed and a new one opened: a
// local reference left behind by a failed call goes with its frame.
constexpr uint32_t kRowsPerFrame = 256;
// Local references the rows frame needs: the kept strings, and the row, its
// class, its type text and one text at a time.
constexpr jint kRowsFrameRefs = static_cast<jint>(JavaTexts::kEntries + JavaTexts::kTimeSlots) + 8;

unsigned PointerBits(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// After a call into Java: a pending exception is reported, described and
// cleared. It is taken off while the report is posted (posting an error may
// call into Java, which is not allowed with an exception pending) and thrown
// again for ExceptionDescribe. True when there was one.
bool ExceptionCleared() {
  JNIEnv* env = g_jni.env;
  if (env->ExceptionCheck() == JNI_FALSE) return false;
  jthrowable pending = env->ExceptionOccurred();
  env->ExceptionClear();
  ReportUnexpected("ExceptionDescribe() output follows", kJavaRoutine);
  if (pending != nullptr) {
    env->Throw(pending);
    env->ExceptionDescribe();
    env->ExceptionClear();
    env->DeleteLocalRef(pending);
  }
  return true;
}

}  // namespace

void ClearStrayJavaException(JNIEnv* env, const char* routine) {
  if (env->ExceptionCheck() == JNI_FALSE) return;
  env->ExceptionClear();
  ReportUnexpected("a Java exception was pending at the end of the call; cleared", routine);
  // Posting may have called into Java again.
  if (env->ExceptionCheck() != JNI_FALSE) env->ExceptionClear();
}

namespace {

// Replaces the global reference `*cached` with one to `cls` unless it is
// already that class; true when it changed (the ids of the old class go).
bool AdoptClass(jclass* cached, jclass cls) {
  JNIEnv* env = g_jni.env;
  if (*cached != nullptr && env->IsSameObject(*cached, cls) == JNI_TRUE) return false;
  if (*cached != nullptr) env->DeleteGlobalRef(*cached);
  *cached = static_cast<jclass>(env->NewGlobalRef(cls));
  return true;
}

// The host's class: method ids are kept while the object of the call has it.
jclass HostClass() {
  JavaIds& ids = g_jni.ids;
  if (ids.hostClassOfCall) return ids.hostClass;
  JNIEnv* env = g_jni.env;
  jclass cls = env->GetObjectClass(g_jni.self);
  if (cls == nullptr) return nullptr;
  if (AdoptClass(&ids.hostClass, cls)) {
    ids.createRow = ids.addRow = ids.setError = nullptr;
    ids.createLooked = ids.addLooked = ids.setErrorLooked = false;
  }
  env->DeleteLocalRef(cls);
  ids.hostClassOfCall = ids.hostClass != nullptr;
  return ids.hostClass;
}

// The id of the host's method `name` with signature `sig`, looked up once.
jmethodID HostMethod(jmethodID* id, bool* looked, const char* name, const char* sig) {
  jclass cls = HostClass();
  if (cls == nullptr) return nullptr;
  if (!*looked) {
    *looked = true;
    *id = g_jni.env->GetMethodID(cls, name, sig);
    if (*id == nullptr) {
      g_jni.env->ExceptionClear();  // NoSuchMethodError: reported below instead
      ReportUnexpectedF(kJavaRoutine, "Method (%s, %s) not found. env= %x, cls= %x, mid= %x", name,
                        sig, PointerBits(g_jni.env), PointerBits(cls), PointerBits(*id));
    }
  }
  return *id;
}

// Drops the kept strings; with `release`, their local references are deleted
// (without it, the frame that held them has gone).
void DropKeptStrings(bool release) {
  JavaTexts& texts = g_jni.texts;
  auto drop = [release](JavaTexts::Entry& e) {
    if (release && e.string != nullptr) g_jni.env->DeleteLocalRef(e.string);
    e.string = nullptr;
  };
  for (JavaTexts::Entry& e : texts.entries) drop(e);
  drop(texts.rowType);
  for (JavaTexts::TimeSlot& t : texts.times) {
    if (release && t.string != nullptr) g_jni.env->DeleteLocalRef(t.string);
    t.string = nullptr;
  }
}

// Forgets every field id and the names' kept strings (the row class changed,
// or the table is half full).
void ClearFieldIds() {
  JavaIds& ids = g_jni.ids;
  std::fill(ids.fields.begin(), ids.fields.end(), JavaIds::FieldSlot{});
  ids.fieldsUsed = 0;
  ++ids.generation;
  DropKeptStrings(true);
  g_jni.texts.entries.clear();
}

// The cache entry of field name `name`, made on first use.
JavaIds::FieldIds* FieldSlotOf(const char* name) {
  JavaIds& ids = g_jni.ids;
  if (ids.fields.empty()) ids.fields.resize(JavaIds::kFieldSlots);
  const size_t mask = JavaIds::kFieldSlots - 1;
  size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> 40) & mask;
  for (;; i = (i + 1) & mask) {
    JavaIds::FieldSlot& slot = ids.fields[i];
    if (slot.name == name) return &slot.ids;
    if (slot.name != nullptr) continue;
    // A full table would never end the probe: start again rather than let it fill.
    if (ids.fieldsUsed >= JavaIds::kFieldSlots / 2) {
      ClearFieldIds();
      return FieldSlotOf(name);
    }
    ++ids.fieldsUsed;
    slot.name = name;
    return &slot.ids;
  }
}

// The id of field `name` of the current row for a setter of `kind`, looked up
// once per row class; with `text`, the name's kept-string entry (-1: none).
jfieldID RowField(const char* name, JavaFieldKind kind, int32_t* text = nullptr) {
  JavaIds::FieldIds& slot = *FieldSlotOf(name);
  if (text != nullptr) {
    JavaTexts& texts = g_jni.texts;
    if (slot.text < 0 && texts.entries.size() < JavaTexts::kEntries) {
      if (texts.entries.capacity() < JavaTexts::kEntries) texts.entries.reserve(JavaTexts::kEntries);
      texts.entries.emplace_back();
      slot.text = static_cast<int32_t>(texts.entries.size() - 1);
    }
    *text = slot.text;
  }
  const int k = static_cast<int>(kind);
  if (!slot.looked[k]) {
    slot.looked[k] = true;
    slot.id[k] = g_jni.env->GetFieldID(g_jni.ids.rowClass, name, kSignatures[k]);
    if (slot.id[k] == nullptr) {
      g_jni.env->ExceptionClear();  // NoSuchFieldError: reported below instead
      ReportUnexpectedF(kJavaRoutine, "Field (%s, %s) not found. env= %x, cls= %x, fid= %x", name,
                        kSignatures[k], PointerBits(g_jni.env), PointerBits(g_jni.ids.rowClass),
                        PointerBits(slot.id[k]));
    }
  }
  return slot.id[k];
}

// `text` as NewStringUTF takes it: record texts are bytes, and a byte above
// 0x7f is taken as the Latin-1 character of that code (two bytes in modified
// UTF-8) instead of being handed over as malformed UTF-8.
const char* JavaText(const char* text) {
  // Most texts are ASCII: eight bytes at a time tell.
  const size_t len = std::strlen(text);
  size_t i = 0;
  for (uint64_t word; i + sizeof word <= len; i += sizeof word) {
    std::memcpy(&word, text + i, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + i;
  while (*p != 0 && *p < 0x80) ++p;
  if (*p == 0) return text;
  std::string& out = g_jni.javaText;
  out.clear();
  for (p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p < 0x80) {
      out.push_back(static_cast<char>(*p));
    } else {
      out.push_back(static_cast<char>(0xC0 | (*p >> 6)));
      out.push_back(static_cast<char>(0x80 | (*p & 0x3F)));
    }
  }
  return out.c_str();
}

// A Java string of `text`; nullptr when it could not be made (reported).
jstring NewJavaString(const char* text) {
  if (*text == '\0' && g_jni.ids.emptyText != nullptr) {
    return static_cast<jstring>(g_jni.env->NewLocalRef(g_jni.ids.emptyText));
  }
  jstring s = g_jni.env->NewStringUTF(JavaText(text));
  if (s == nullptr) {
    ExceptionCleared();
    ReportUnexpectedF(kJavaRoutine, "NewStringUTF failed. env= %x, string= %s", PointerBits(g_jni.env),
                      text);
  }
  return s;
}

// Makes `s` (a new local reference) the kept string of `e`, in place of the one before.
void Keep(JavaTexts::Entry& e, jstring s) {
  if (e.string != nullptr) g_jni.env->DeleteLocalRef(e.string);
  e.string = s;
}

// The Java string of the non-empty `text` kept in `e`: the one kept when it
// was made from the same bytes, a new one otherwise; nullptr when it could
// not be made (reported). It stays `e`'s: the caller does not delete it.
jstring KeptString(JavaTexts::Entry& e, const char* text) {
  const size_t len = std::strlen(text);
  if (e.string != nullptr && e.text.size() == len && std::memcmp(e.text.data(), text, len) == 0) {
    return e.string;
  }
  jstring s = NewJavaString(text);
  if (s == nullptr) return nullptr;
  Keep(e, s);
  e.text.assign(text, len);
  return s;
}

// The Java string of a time stamp, kept in its time slot: the one kept when
// it was made from the same time, a new one (replacing the slot's) otherwise;
// nullptr when it could not be made (reported). It stays the slot's.
jstring KeptTime(uint32_t seconds, int32_t microsec) {
  std::vector<JavaTexts::TimeSlot>& times = g_jni.texts.times;
  if (times.empty()) times.resize(JavaTexts::kTimeSlots);
  const uint32_t hash = seconds * 0x9E3779B1u + static_cast<uint32_t>(microsec) * 0x85EBCA77u;
  JavaTexts::TimeSlot& slot = times[(hash >> 16) & (JavaTexts::kTimeSlots - 1)];
  if (slot.string != nullptr && slot.seconds == seconds && slot.microsec == microsec) return slot.string;
  char text[kTimeTextSize];
  jstring s = NewJavaString(FmtTimestamp(text, seconds, microsec));
  if (s == nullptr) return nullptr;
  if (slot.string != nullptr) g_jni.env->DeleteLocalRef(slot.string);
  slot = {s, seconds, microsec};
  return s;
}

// The kept-string entry `text` of a field name, or nullptr (none, or no rows
// frame to keep it in).
JavaTexts::Entry* TextEntry(int32_t text) {
  // An entry from before the names were forgotten may be gone.
  if (text < 0 || !g_jni.rowsFrameOpen || static_cast<size_t>(text) >= g_jni.texts.entries.size()) return nullptr;
  return &g_jni.texts.entries[static_cast<size_t>(text)];
}

// The empty Java string, made once; nullptr when it could not be made.
jstring EmptyString() {
  if (g_jni.ids.emptyText == nullptr) {
    jstring s = NewJavaString("");
    if (s == nullptr) return nullptr;
    g_jni.ids.emptyText = static_cast<jstring>(g_jni.env->NewGlobalRef(s));
    g_jni.env->DeleteLocalRef(s);
  }
  return g_jni.ids.emptyText;
}

// Releases the current row, if any: a row still open was never completed.
void DropRow() {
  if (g_jni.row != nullptr) g_jni.env->DeleteLocalRef(g_jni.row);
  g_jni.row = nullptr;
}

}  // namespace

jfieldID JavaFieldId(const char* name, JavaFieldKind kind, int32_t* text) {
  if (text != nullptr) *text = -1;
  if (g_jni.row == nullptr || g_jni.ids.rowClass == nullptr) return nullptr;
  return RowField(name, kind, kind == JavaFieldKind::kString ? text : nullptr);
}

uint32_t JavaFieldIdsGeneration() { return g_jni.ids.generation; }

void CloseRowsFrame() {
  DropRow();
  if (g_jni.rowsFrameOpen && g_jni.env != nullptr) g_jni.env->PopLocalFrame(nullptr);
  g_jni.rowsFrameOpen = false;
  g_jni.rowsInFrame = 0;
  DropKeptStrings(false);
}

bool JavaCallsOn() { return g_jni.enabled != 0 && g_jni.env != nullptr && g_jni.self != nullptr; }

bool CreateJavaRow(uint32_t type) {
  JNIEnv* env = g_jni.env;
  DropRow();
  JavaIds& ids = g_jni.ids;
  jmethodID create = HostMethod(&ids.createRow, &ids.createLooked, "CreateUdbRowOfType",
                                "(Ljava/lang/String;)LUdbData;");
  if (create == nullptr) return false;
  if (g_jni.rowsInFrame >= kRowsPerFrame) CloseRowsFrame();
  if (!g_jni.rowsFrameOpen) {
    if (env->PushLocalFrame(kRowsFrameRefs) != 0) {
      ExceptionCleared();
      return false;
    }
    g_jni.rowsFrameOpen = true;
  }
  ++g_jni.rowsInFrame;
  JavaTexts& texts = g_jni.texts;
  if (texts.rowType.string == nullptr || texts.rowTypeNumber != type) {
    char number[16];
    std::snprintf(number, sizeof number, "%u", type);
    if (KeptString(texts.rowType, number) == nullptr) return false;
    texts.rowTypeNumber = type;
  }
  jstring typeText = texts.rowType.string;
  jobject row = env->CallObjectMethod(g_jni.self, create, typeText);
  if (ExceptionCleared() || row == nullptr) {
    if (row != nullptr) env->DeleteLocalRef(row);
    return false;
  }
  jclass cls = env->GetObjectClass(row);
  if (AdoptClass(&ids.rowClass, cls)) ClearFieldIds();
  env->DeleteLocalRef(cls);
  g_jni.row = row;
  return true;
}

void AddJavaRow() {
  if (g_jni.row == nullptr) return;
  JavaIds& ids = g_jni.ids;
  jmethodID add = HostMethod(&ids.addRow, &ids.addLooked, "AddUdbRow", "(LUdbData;)V");
  if (add != nullptr) {
    g_jni.env->CallVoidMethod(g_jni.self, add, g_jni.row);
    ExceptionCleared();
  }
  DropRow();
}

void StoreJavaString(jfieldID id, int32_t text, const char* value) {
  JNIEnv* env = g_jni.env;
  // Storing into a field of the right signature raises no exception.
  if (*value == '\0') {
    // The empty string is made once and shared by every field that is empty.
    if (jstring empty = EmptyString()) env->SetObjectField(g_jni.row, id, empty);
    return;
  }
  if (JavaTexts::Entry* e = TextEntry(text)) {
    if (jstring s = KeptString(*e, value)) env->SetObjectField(g_jni.row, id, s);
    return;
  }
  jstring s = NewJavaString(value);
  if (s == nullptr) return;
  env->SetObjectField(g_jni.row, id, s);
  env->DeleteLocalRef(s);
}

void StoreJavaTime(jfieldID id, uint32_t seconds, int32_t microsec) {
  if (g_jni.rowsFrameOpen) {
    if (jstring s = KeptTime(seconds, microsec)) g_jni.env->SetObjectField(g_jni.row, id, s);
    return;
  }
  char value[kTimeTextSize];
  StoreJavaString(id, -1, FmtTimestamp(value, seconds, microsec));
}

void SetJavaString(const char* name, const char* text) {
  if (g_jni.row == nullptr) return;
  int32_t entry = -1;
  if (jfieldID fid = RowField(name, JavaFieldKind::kString, &entry)) StoreJavaString(fid, entry, text);
}

void SetJavaTime(const char* name, uint32_t seconds, int32_t microsec) {
  if (g_jni.row == nullptr) return;
  if (jfieldID fid = RowField(name, JavaFieldKind::kString)) StoreJavaTime(fid, seconds, microsec);
}

void SetJavaLong(const char* name, int64_t value) {
  if (g_jni.row == nullptr) return;
  if (jfieldID fid = RowField(name, JavaFieldKind::kLong)) {
    g_jni.env->SetLongField(g_jni.row, fid, static_cast<jlong>(value));
  }
}

void SetJavaInt(const char* name, int32_t value) {
  if (g_jni.row == nullptr) return;
  if (jfieldID fid = RowField(name, JavaFieldKind::kInt)) {
    g_jni.env->SetIntField(g_jni.row, fid, static_cast<jint>(value));
  }
}

void SetJavaShort(const char* name, int16_t value) {
  if (g_jni.row == nullptr) return;
  if (jfieldID fid = RowField(name, JavaFieldKind::kShort)) {
    g_jni.env->SetShortField(g_jni.row, fid, static_cast<jshort>(value));
  }
}

void PostJavaError(const char* text) {
  JavaIds& ids = g_jni.ids;
  jmethodID method =
      HostMethod(&ids.setError, &ids.setErrorLooked, "setError", "(Ljava/lang/String;)V");
  if (method == nullptr) {
    // A host without setError still gets the error: in the error file, as
    // when calls into Java are off.
    setError(text);
    return;
  }
  TraceF(9, "PostErrorToJNI", "env= %x, cls= %x, obj= %x, mid= %x", PointerBits(g_jni.env),
         PointerBits(ids.hostClass), PointerBits(g_jni.self), PointerBits(method));
  // The text goes in a frame of its own: the caller may be inside a row's frame.
  if (g_jni.env->PushLocalFrame(2) != 0) {
    ExceptionCleared();
    return;
  }
  jstring s = NewJavaString(text);
  if (s != nullptr) {
    g_jni.env->CallVoidMethod(g_jni.self, method, s);
    ExceptionCleared();
  }
  g_jni.env->PopLocalFrame(nullptr);
}
