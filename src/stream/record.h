// Internal records: one fixed structure per record type, generated from the
// record tables, with the shared layout every record follows:
//   header words size/type/next_type (except the bare switch entry),
//   the type's fields in table order with natural alignment,
//   one status mark per field ('-' no value, 'u' value set),
//   then the string area (texts addressed by 16-bit offsets from the record start).
#pragma once
#include <cstddef>
#include <cstdint>

#include "stream/sqlca.h"

// How a field is held in a record.
enum class StorageKind : uint8_t {
  U8, I8, CHAR, U16, I16, U32, I32, U64, I64, TIME, ELAPSED, DOUBLE, STRING, SQLCA, SWITCHES
};

// How the line printer writes a field (NONE: the type has no data line).
enum class ColumnKind : uint8_t {
  NONE, C, E, EL, F, I16, I32, I32_ALWAYS, I64, S, SC, SWITCH_BLOCK, TS, U16, U32, U64, X
};

// Status marks.
constexpr char kMarkUnset = '-';
constexpr char kMarkSet = 'u';

// A point in time (seconds since 1970-01-01 UTC, microseconds; negative
// microseconds: no fraction) or a duration. The third word is never read but
// belongs to the stored layout.
struct dxm_time {
  uint32_t seconds;
  int32_t microsec;
  uint32_t reserved;
};
static_assert(sizeof(dxm_time) == 12, "a time field is three 32-bit words");

// Offset of a NUL-terminated text in the record's string area.
using dxm_string = uint16_t;

// One monitor switch entry: no header. The same layout as the record
// dxm_timestamp_sw (type 38), which is how a switch group handed out on its own looks.
struct dxm_switch_entry {
  uint32_t output_state;
  dxm_time switch_set_time;
  char status[2];
};
static_assert(sizeof(dxm_switch_entry) == 20, "a switch entry is a 20-byte group");

// Indexes of the seven entries of a switch list.
enum SwitchIndex : int {
  kSwUow = 0, kSwStatement, kSwTable, kSwBufferpool, kSwLock, kSwSort, kSwTimestamp, kSwitchCount
};

// The monitor switch list carried by dxm_db2 and dxm_collected.
struct dxm_switch_list {
  dxm_switch_entry sw[kSwitchCount];  // uow, statement, table, bufferpool, lock, sort, timestamp
  uint16_t node_number;
  char status[kSwitchCount + 1];      // one per entry, then one for node_number
};
static_assert(sizeof(dxm_switch_list) == 152, "switch list layout");

// Storage type of each kind, used by the generated structures.
namespace dxm_storage {
using U8 = uint8_t;
using I8 = int8_t;
using CHAR = char;
using U16 = uint16_t;
using I16 = int16_t;
using U32 = uint32_t;
using I32 = int32_t;
using U64 = uint64_t;
using I64 = int64_t;
using TIME = dxm_time;
using ELAPSED = dxm_time;
using DOUBLE = double;
using STRING = dxm_string;
using SQLCA = ::sqlca;
using SWITCHES = dxm_switch_list;
}  // namespace dxm_storage

// The three header words every record type but the switch entry starts with.
struct dxm_header {
  uint32_t size;       // used length: end of the fixed part plus every text appended
  uint32_t type;       // record type id
  uint32_t next_type;  // element id of the next group of a collected stream, 0 when none
};

// Field index enums: dxm_xxx_field::name is the field's position (and the
// index of its status mark); dxm_xxx_field::kCount the number of fields.
#define RECORD(TYPE, NAME, HDR, KEEP, DESC, ABBREV, PROPS, HEALTH) enum class NAME##_field : int {
#define FIELD(REC, NAME, SK, CK, EID) NAME,
#define END_RECORD(NAME) kCount };
#include "stream/record_tables.def"

#define DXM_HEADER_1 uint32_t size; uint32_t type; uint32_t next_type;
#define DXM_HEADER_0

// The record structures, named dxm_xxx as in the tables.
#define RECORD(TYPE, NAME, HDR, KEEP, DESC, ABBREV, PROPS, HEALTH) \
  struct NAME { DXM_HEADER_##HDR
#define FIELD(REC, NAME, SK, CK, EID) dxm_storage::SK NAME;
#define END_RECORD(NAME)                                       \
    char status[static_cast<int>(NAME##_field::kCount)];       \
  };
#include "stream/record_tables.def"
#undef DXM_HEADER_0
#undef DXM_HEADER_1

// The type id of each record structure: RecordTypeOf<dxm_collected>::value is
// the type of the collected record.
template <typename Record>
struct RecordTypeOf;
#define RECORD(TYPE, NAME, HDR, KEEP, DESC, ABBREV, PROPS, HEALTH) \
  template <>                                                       \
  struct RecordTypeOf<NAME> {                                       \
    static constexpr uint32_t value = TYPE;                         \
  };
#include "stream/record_tables.def"

static_assert(sizeof(dxm_timestamp_sw) == sizeof(dxm_switch_entry) &&
                  offsetof(dxm_timestamp_sw, switch_set_time) ==
                      offsetof(dxm_switch_entry, switch_set_time) &&
                  offsetof(dxm_timestamp_sw, status) == offsetof(dxm_switch_entry, status),
              "a switch entry and the type-38 record share one layout");
static_assert(sizeof(dxm_fcm) == 40, "natural alignment of the record layout");
