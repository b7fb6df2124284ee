#include "stream/record_time.h"

#include <cstring>

#include "stream/record_desc.h"

namespace {

// The time fields that say when a record's data was taken, most telling
// first: an event's own time (event_time; a statement's or transaction's
// stop_time, a connection's disconn_time, else when it began: start_time,
// conn_time) and a snapshot's or health snapshot's collection time
// (time_stamp, hi_time_stamp). Every record type whose structure has one of
// these TIME fields uses the first in this order; the others (an application,
// a table, a database of a snapshot) count at the time they were read.
constexpr const char* kRecordTimeFields[] = {
    "event_time", "stop_time", "disconn_time", "start_time", "conn_time", "time_stamp",
    "hi_time_stamp",
};

// The time field of every record structure, found once (thread-safely: a
// function-local static) from the record tables.
struct TimeFields {
  int16_t field[kRecordStructCount];
  TimeFields() {
    int count = 0;
    const RecordDesc* all = AllRecordDescs(&count);
    for (int slot = 0; slot < kRecordStructCount; ++slot) {
      field[slot] = -1;
      if (slot >= count) continue;
      const RecordDesc& desc = all[slot];
      for (const char* name : kRecordTimeFields) {
        for (uint16_t i = 0; i < desc.fieldCount && field[slot] < 0; ++i) {
          const FieldDesc& f = desc.fields[i];
          if (f.storage == StorageKind::TIME && std::strcmp(f.name, name) == 0) {
            field[slot] = static_cast<int16_t>(i);
          }
        }
        if (field[slot] >= 0) break;
      }
    }
  }
};

// Index of the record time field of `desc` (-1: none).
int TimeFieldOf(const RecordDesc* desc) {
  static const TimeFields fields;
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  const ptrdiff_t slot = desc - all;
  if (slot < 0 || slot >= count || slot >= kRecordStructCount) return -1;
  return fields.field[slot];
}

}  // namespace

bool RecordOwnTime(const void* record, dxm_time* time) {
  dxm_header header;
  std::memcpy(&header, record, sizeof header);
  const RecordDesc* desc = FindRecordDesc(header.type);
  if (desc == nullptr || !desc->hasHeader) return false;
  const int i = TimeFieldOf(desc);
  if (i < 0) return false;
  const unsigned char* bytes = static_cast<const unsigned char*>(record);
  if (bytes[desc->statusOffset + i] != kMarkSet) return false;
  dxm_time t;
  std::memcpy(&t, bytes + desc->fields[i].offset, sizeof t);
  if (t.seconds == 0) return false;
  *time = t;
  return true;
}
