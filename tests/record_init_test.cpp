/*
 * Tests that InitRecord and InitRecordFields give each record type its defaults, that the
 * descriptor tables agree with the record layouts, and that the typed field accessors read and
 * write the generated structures. Records are prepared in buffers filled with a garbage byte, so
 * any byte the initialiser skips shows up. A record with a header starts with three 32-bit words:
 * used size, type and a zero word. One status mark per field follows the fields at statusOffset.
 * Text fields hold offsets into the space after the fixed part, and the used size grows as texts
 * are appended.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "stream/record_desc.h"
#include "stream/record_fields.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"

namespace {

// Reads through memcpy, so offsets that are not 4-aligned are read without an aligned load.
uint32_t Word(const unsigned char* rec, size_t offset) {
  uint32_t v;
  std::memcpy(&v, rec + offset, sizeof v);
  return v;
}

// An n of 0 gives true.
bool AllBytes(const unsigned char* p, size_t n, unsigned char v) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != v) return false;
  }
  return true;
}

constexpr unsigned char kGarbage = 0xA5;

// A record buffer full of garbage, so the initialiser must set every byte it promises.
struct DirtyRecord {
  // Every type's fixed part and empty text must fit in these 40000 bytes, since the test below
  // expects InitRecord to return 0 for each type.
  RecordBuffer buf{40000};
  DirtyRecord() { std::memset(buf.bytes(), kGarbage, buf.capacity()); }
};

}  // namespace

// Every record type: a fresh record has every mark '-', numbers 0, chars blank,
// times 0, texts empty, and its size is the fixed size plus the shared empty text.
TEST(RecordInit, EveryTypeGetsItsDefaults) {
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  ASSERT_GT(count, 50);
  for (int r = 0; r < count; ++r) {
    const RecordDesc& d = all[r];
    SCOPED_TRACE(d.structName);
    DirtyRecord dirty;
    unsigned char* rec = dirty.buf.bytes();
    ASSERT_EQ(InitRecord(dirty.buf.span(), d.type), 0);
    if (d.hasHeader) {
      // The used size is the fixed part plus one byte for the single empty text that all text
      // fields share, or just the fixed part when the type has no text fields; a fixedSize of 40
      // with texts gives 41.
      EXPECT_EQ(Word(rec, 0), d.fixedSize + (d.textFieldCount > 0 ? 1u : 0u));
      EXPECT_EQ(Word(rec, 4), d.type);
      EXPECT_EQ(Word(rec, 8), 0u);
    } else {
      EXPECT_TRUE(AllBytes(rec, 12, 0));  // the bare entry zeroes the header's place
    }
    for (uint16_t i = 0; i < d.fieldCount; ++i) {
      const FieldDesc& f = d.fields[i];
      SCOPED_TRACE(f.name);
      const unsigned char* p = rec + f.offset;
      const char mark = static_cast<char>(rec[d.statusOffset + i]);
      // The first untouchedLeading fields keep the garbage in their marks; every later mark must
      // be kMarkUnset.
      if (i < d.untouchedLeading) {
        EXPECT_EQ(static_cast<unsigned char>(mark), kGarbage);
      } else {
        EXPECT_EQ(mark, kMarkUnset);
      }
      switch (f.storage) {
        case StorageKind::CHAR:
          EXPECT_EQ(*p, ' ');
          break;
        case StorageKind::STRING: {
          EXPECT_STREQ(RecordFieldText(dirty.buf.span(), f), "");
          dxm_string off;
          std::memcpy(&off, p, sizeof off);
          // The offset must lie at or past the fixed part and below the used size, which is where
          // the shared empty text is.
          EXPECT_GE(off, d.fixedSize);
          EXPECT_LT(off, Word(rec, 0));
          break;
        }
        case StorageKind::SWITCHES: {
          dxm_switch_list sw;
          std::memcpy(&sw, p, sizeof sw);
          for (const dxm_switch_entry& e : sw.sw) {
            EXPECT_EQ(e.output_state, 0u);
            EXPECT_EQ(e.switch_set_time.seconds, 0u);
            EXPECT_EQ(e.switch_set_time.microsec, 0);
            EXPECT_EQ(e.status[0], kMarkUnset);
            EXPECT_EQ(e.status[1], kMarkUnset);
          }
          EXPECT_EQ(sw.node_number, 0);
          EXPECT_TRUE(AllBytes(reinterpret_cast<const unsigned char*>(sw.status),
                               sizeof sw.status, kMarkUnset));
          break;
        }
        // Every other storage kind must be zero over all StorageBytes of its kind.
        default:
          EXPECT_TRUE(AllBytes(p, StorageBytes(f.storage), 0));
      }
    }
  }
}

// The tables themselves: fields in order, inside the fixed part, not overlapping,
// the status array right after the last field, types ascending.
TEST(RecordInit, TablesDescribeTheStructures) {
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  for (int r = 0; r < count; ++r) {
    const RecordDesc& d = all[r];
    SCOPED_TRACE(d.structName);
    // The tables must be sorted by type with no duplicates, and FindRecordDesc must return this
    // very entry.
    if (r > 0) {
      EXPECT_LT(all[r - 1].type, d.type);
    }
    EXPECT_EQ(FindRecordDesc(d.type), &d);
    // Each field must start at or past the end of the one before, and the first at or past the
    // 12-byte header when the record has one.
    size_t end = d.hasHeader ? 12 : 0;
    uint16_t texts = 0;
    for (uint16_t i = 0; i < d.fieldCount; ++i) {
      const FieldDesc& f = d.fields[i];
      EXPECT_GE(f.offset, end) << f.name;
      end = f.offset + StorageBytes(f.storage);
      if (f.storage == StorageKind::STRING) ++texts;
    }
    EXPECT_LE(end, d.statusOffset);
    // One mark per field, so the status array ends statusOffset plus fieldCount bytes in, which
    // must be inside the fixed part.
    EXPECT_LE(d.statusOffset + d.fieldCount, d.fixedSize);
    EXPECT_EQ(texts, d.textFieldCount);
  }
}

// Types 3, 9 and 115 have no initialiser: InitRecord returns 1, notes the type on stderr, writes a
// header of size 0, the type and 0, and leaves the byte after the header unwritten.
TEST(RecordInit, TypeWithoutInitialiserLeavesHeaderOnly) {
  for (uint32_t type : {3u, 9u, 115u}) {
    DirtyRecord dirty;
    unsigned char* rec = dirty.buf.bytes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitRecord(dirty.buf.span(), type), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " : unknown type " + std::to_string(type) + "\n");
    EXPECT_EQ(Word(rec, 0), 0u);
    EXPECT_EQ(Word(rec, 4), type);
    EXPECT_EQ(Word(rec, 8), 0u);
    EXPECT_EQ(rec[12], kGarbage);
  }
}

TEST(RecordInit, AppendAbcStoresOldSizeAndAddsFour) {
  RecordBuffer buf(4096);
  ASSERT_EQ(InitRecord(buf.span(), 4), 0);
  const RecordDesc* d = FindRecordDesc(4);
  const FieldDesc& name = d->fields[static_cast<int>(dxm_appl_info_field::appl_name)];
  const uint32_t before = Word(buf.bytes(), 0);
  // Three characters plus the NUL grow the used size by 4, and the field's offset is the used size
  // before the append.
  EXPECT_EQ(AppendText(buf.span(), name, "abc", 3), AppendStatus::kWhole);
  EXPECT_EQ(Word(buf.bytes(), 0), before + 4);
  dxm_string off;
  std::memcpy(&off, buf.bytes() + name.offset, sizeof off);
  EXPECT_EQ(off, before);
  EXPECT_STREQ(RecordFieldText(buf.span(), name), "abc");
}

// The typed accessors read and write what the generated structures hold.
TEST(RecordFields, AccessorsMatchTheStructures) {
  RecordBuffer buf(4096);
  ASSERT_EQ(InitRecord(buf.span(), 5), 0);
  const RecordDesc& d = *FindRecordDesc(5);
  const FieldDesc& lockWaits = d.fields[static_cast<int>(dxm_appl_field::lock_waits)];
  const FieldDesc& priority = d.fields[static_cast<int>(dxm_appl_field::appl_priority)];
  const FieldDesc& idle = d.fields[static_cast<int>(dxm_appl_field::uow_elapsed_time)];
  EXPECT_TRUE(SetField<uint64_t>(buf.data(), lockWaits, 5000000000ull));
  // lock_waits is 64 bits wide, so a 32-bit write is refused.
  EXPECT_FALSE(SetField<uint32_t>(buf.data(), lockWaits, 1u));  // wrong width
  EXPECT_TRUE(SetField<int32_t>(buf.data(), priority, -7));
  EXPECT_TRUE(SetField(buf.data(), idle, dxm_time{12, 345, 0}));
  EXPECT_TRUE(SetFieldMark(buf.data(), d, static_cast<int>(dxm_appl_field::lock_waits), kMarkSet));
  // An index equal to fieldCount is past the last mark and is refused; FieldMark gives NUL for -1
  // in the same way.
  EXPECT_FALSE(SetFieldMark(buf.data(), d, d.fieldCount, kMarkSet));

  const auto* rec = reinterpret_cast<const dxm_appl*>(buf.bytes());
  EXPECT_EQ(rec->lock_waits, 5000000000ull);
  EXPECT_EQ(rec->appl_priority, -7);
  EXPECT_EQ(rec->uow_elapsed_time.seconds, 12u);
  EXPECT_EQ(rec->status[static_cast<int>(dxm_appl_field::lock_waits)], kMarkSet);
  EXPECT_EQ(FieldInteger(buf.data(), lockWaits), 5000000000ll);
  EXPECT_EQ(FieldInteger(buf.data(), priority), -7);
  EXPECT_EQ(FieldTime(buf.data(), idle).microsec, 345);
  EXPECT_TRUE(FieldIsSet(buf.data(), d, static_cast<int>(dxm_appl_field::lock_waits)));
  // appl_priority was written but its mark was not, so FieldIsSet reports false: writing a value
  // does not set its mark.
  EXPECT_FALSE(FieldIsSet(buf.data(), d, static_cast<int>(dxm_appl_field::appl_priority)));
  EXPECT_EQ(FieldMark(buf.data(), d, -1), '\0');
}

// A descriptor that is not one of the record tables (as a later table or a
// test may bring) is initialised by walking its fields.
TEST(RecordInit, DescriptorOutsideTheTables) {
  // A 12-byte header, three fields and one mark per field.
  struct Mini {
    uint32_t size, type, next_type;
    char flag;
    uint16_t text;
    uint32_t count;
    char status[3];
  };
  const FieldDesc fields[] = {
      {"flag", offsetof(Mini, flag), StorageKind::CHAR, ColumnKind::C, 0},
      {"text", offsetof(Mini, text), StorageKind::STRING, ColumnKind::S, 0},
      {"count", offsetof(Mini, count), StorageKind::U32, ColumnKind::U32, 0},
  };
  // The descriptor is not in the record tables and has one text field.
  const RecordDesc desc{7000, "mini", true, 0, sizeof(Mini), offsetof(Mini, status), 3, fields, 1};
  alignas(8) unsigned char raw[sizeof(Mini) + 8];
  std::memset(raw, kGarbage, sizeof raw);
  // A span of exactly sizeof(Mini) has no byte for the empty text, so the call fails and leaves
  // the flag byte at offset 12 as it was.
  EXPECT_FALSE(InitRecordFields(desc, RecordSpan(raw, sizeof(Mini))));  // no room for the empty text
  EXPECT_EQ(raw[12], kGarbage);
  ASSERT_TRUE(InitRecordFields(desc, RecordSpan(raw, sizeof raw)));
  Mini m;
  std::memcpy(&m, raw, sizeof m);
  // On success the used size is the fixed part plus the byte holding the empty text, and the text
  // field points at that byte.
  EXPECT_EQ(m.size, sizeof(Mini) + 1);
  EXPECT_EQ(m.flag, ' ');
  EXPECT_EQ(m.text, sizeof(Mini));
  EXPECT_EQ(raw[sizeof(Mini)], 0);
  EXPECT_EQ(m.count, 0u);
  EXPECT_EQ(std::string(m.status, 3), "---");
}
