// The row builder: hands each record to the Java side as a row object. It
// selects the record types that take part, dispatches each to the field
// mapping, manages the current row and joins records that belong together
// into one row: a header record is kept in the save buffer and replayed into
// the rows of the records that follow it. Calls into Java are made only while
// they are on (see jni_state.h); otherwise the row builder traces what it
// would set and creates no Java object.
#pragma once
#include <cstdint>

#include "stream/record_span.h"

struct MonInfo;

// How the row builder treats a record type.
enum class JniGroup { kStuffed, kBypassed, kOther };

// The group of record type `type`.
JniGroup JniGroupOf(uint32_t type);

// Passes one record (handed out by the source dispatch: its size word is its
// room) to the row builder; 0, or the per-type result.
int16_t StuffJni(const void* record, MonInfo* info);
// The same for a record with its room.
int16_t StuffJni(RecordView record, MonInfo* info);

// Per-type dispatch of a stuffed record: 0 after its field mapping, or 1 for
// a type without a mapping (or a record too short for its type).
int16_t snsetjni(uint32_t type, RecordView record, int unused);

// Prepares the row for a record: 0 go on and set fields, 1 set none now.
int16_t GetUdbRow(RecordView record);

// The instance name of the monitor context as a text, in the row builder's
// identification text buffer (the name is a fixed array that need not end in a NUL).
const char* ContextInstanceName();

// Completes the row of a record: identification and time fields, the replay
// of a saved header, the saving of headers later rows need, and the hand-over
// of the row. 0, or 1 when the row could not be completed.
int16_t AddUdbRow(RecordView record);
