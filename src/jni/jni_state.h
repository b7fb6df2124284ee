// Process-wide state of the Java bridge.
#pragma once
#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/time_text.h"
#include "stream/record_span.h"

struct MonInfo;

// Size of the save buffer: any record the record buffer can hold fits.
constexpr uint32_t kSaveBufferSize = 0x2000B0;  // 2,097,328 bytes
// Size of the text buffer of a row's identification and time fields.
constexpr size_t kIdTextSize = 260;
// Name of the environment variable with which a host asks for rows ("1").
constexpr const char* kJniRowsVariable = "DBPROBE_JNI_ROWS";

// The kinds of Java field a setter stores into (each has its own signature).
enum class JavaFieldKind : uint8_t { kString, kLong, kInt, kShort, kCount };

// What the enabled path keeps of the Java side: method ids of the host's
// class and field ids of the row class, each looked up once per class.
struct JavaIds {
  jclass hostClass = nullptr;  // global reference; class the method ids belong to
  // Whether hostClass is the class of the current call's object (an object's
  // class never changes: it is checked once per call).
  bool hostClassOfCall = false;
  jmethodID createRow = nullptr;
  jmethodID addRow = nullptr;
  jmethodID setError = nullptr;
  bool createLooked = false, addLooked = false, setErrorLooked = false;
  jclass rowClass = nullptr;   // global reference; class the field ids belong to
  struct FieldIds {
    jfieldID id[static_cast<int>(JavaFieldKind::kCount)] = {};
    bool looked[static_cast<int>(JavaFieldKind::kCount)] = {};
    int32_t text = -1;  // the name's entry in the kept strings (JavaTexts); -1 while none
  };
  // Field ids by field name. Names are the record tables' texts and the row
  // builder's literals: they live for the process, so their addresses are the
  // keys (a name at two addresses gets two entries with the same ids). An
  // open-addressed table: the lookup is on every field of every row.
  struct FieldSlot {
    const char* name = nullptr;
    FieldIds ids;
  };
  static constexpr size_t kFieldSlots = 4096;  // a power of two, above twice the names
  std::vector<FieldSlot> fields;
  size_t fieldsUsed = 0;
  uint32_t generation = 0;  // changes whenever the entries are forgotten
  // A global reference to the empty Java string, which many fields carry.
  jstring emptyText = nullptr;
};

// The Java strings kept for reuse while the rows frame is open: a text field
// given the same text as the last one stored under its name, and a time
// stamp field given a time stamp recently handed over under any name, get
// the same String object again instead of a new one. Strings are immutable,
// so a host reading the values sees no difference. Each kept string is a
// local reference of the rows frame: closing the frame releases them all,
// so none outlives the JNI call.
struct JavaTexts {
  struct Entry {
    jstring string = nullptr;  // local reference of the rows frame; null while none is kept
    std::string text;          // the text the string was made from; grows, never shrinks
  };
  // Entries are handed to String field names as they are met (FieldIds::text);
  // names beyond the last entry get a new string for every value.
  static constexpr size_t kEntries = 512;
  std::vector<Entry> entries;  // reserved once: never moves
  Entry rowType;               // the type text handed to CreateUdbRowOfType
  uint32_t rowTypeNumber = 0;  // the type number rowType.string was made from
  // Time stamps by value: a slot per hash of the time, the last time that
  // hashed there kept.
  struct TimeSlot {
    jstring string = nullptr;  // local reference of the rows frame; null while none is kept
    uint32_t seconds = 0;
    int32_t microsec = 0;
  };
  static constexpr size_t kTimeSlots = 256;  // a power of two
  std::vector<TimeSlot> times;               // kTimeSlots once a time stamp was stored
};

// The JNI environment and object of the current call, the flags that govern
// every call into Java, and the row builder's buffers.
struct JniState {
  JNIEnv* env = nullptr;       // environment of the current JNI call
  jobject self = nullptr;      // Java object of the current JNI call
  int16_t enabled = 0;         // calls into Java only while set (DBPROBE_JNI_ROWS=1)
  int16_t errorFileSwitch = 1; // posted errors go to "seterror.txt"
  int16_t do2PartHdr = 0;      // 1 while a saved header record is replayed

  // The record being stuffed and its context (set by StuffJni).
  RecordView record;
  MonInfo* info = nullptr;
  FILE* stream = nullptr;      // where one-byte fields and switch times are written
  int32_t recordCount = 0;
  uint32_t snapSeconds = 0;
  int32_t snapMicrosec = 0;

  // A copy of the header record that later rows replay; null until first use.
  std::unique_ptr<unsigned char[]> saveBuffer;
  uint32_t savedSize = 0;      // used length of the saved record; 0 while none is saved
  // Texts passed to the string setter; grows, never shrinks.
  std::unique_ptr<char[]> stmtBuffer;
  size_t stmtSize = 0;
  char idText[kIdTextSize] = {};
  char tsText[kTimeTextSize] = {};

  // The enabled path: the current row object (a local reference of the rows
  // frame, a local frame that holds a run of rows and the kept strings), the
  // ids looked up so far and the kept strings.
  jobject row = nullptr;
  bool rowsFrameOpen = false;
  uint32_t rowsInFrame = 0;    // rows made since the rows frame was opened
  JavaIds ids;
  JavaTexts texts;
  std::string javaText;        // a text re-encoded for NewStringUTF; grows
};
extern JniState g_jni;

// Records the JNI environment of the current call.
void SetJniEnv(JNIEnv* env);
// Records the Java object of the current call.
void SetJniThis(jobject self);
// Turns calls into Java off.
void ResetJni();
// Turns calls into Java on when the host's environment says DBPROBE_JNI_ROWS=1
// (read at every JNI call); leaves them off otherwise.
void EnableJniRowsOnRequest();
// Ends the Java side of a JNI call: releases a row that was never added and
// the kept strings (the rows frame closes) and forgets the call's environment
// and object.
void EndJniCall();
