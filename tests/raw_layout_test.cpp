#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stream/byte_swap.h"
#include "stream/raw_layout.h"
#include "stream/record.h"
#include "stream/record_fields.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"
#include "stream/v5in.h"

namespace {

// Bytes a raw kind occupies at its position, 0 where the row gives the width.
size_t KindWidth(RawKind k) {
  switch (k) {
    case RawKind::U8: case RawKind::I8: return 1;
    case RawKind::U16: case RawKind::I16: return 2;
    case RawKind::U32: case RawKind::I32: return 4;
    case RawKind::U64: case RawKind::I64: case RawKind::F64: case RawKind::TIME: return 8;
    case RawKind::SQLCA: return 136;
    default: return 0;
  }
}

// A raw input of `length` bytes with a header of the given type, blank texts elsewhere.
std::vector<uint8_t> Input(uint32_t type, size_t length) {
  std::vector<uint8_t> in(length, ' ');
  const uint32_t words[2] = {static_cast<uint32_t>(length), type};
  std::memcpy(in.data(), words, sizeof words);
  return in;
}

template <typename T>
void Put(std::vector<uint8_t>& in, size_t pos, T v) {
  std::memcpy(in.data() + pos, &v, sizeof v);
}

const FieldDesc& Field(uint32_t type, const char* name, int* index = nullptr) {
  const RecordDesc* d = FindRecordDesc(type);
  for (int i = 0; i < d->fieldCount; ++i) {
    if (std::strcmp(d->fields[i].name, name) == 0) {
      if (index) *index = i;
      return d->fields[i];
    }
  }
  ADD_FAILURE() << name;
  return d->fields[0];
}

}  // namespace

// Every layout names the structure of its record type, lists input types in
// ascending order, gives each number its kind's width and lies in 16-bit positions.
TEST(RawLayout, EveryLayoutMatchesItsRecordAndKinds) {
  int count = 0;
  const RawLayout* all = AllRawLayouts(&count);
  ASSERT_GE(count, 15);
  for (int i = 0; i < count; ++i) {
    const RawLayout& l = all[i];
    SCOPED_TRACE(l.structName);
    if (i > 0) {
      EXPECT_LT(all[i - 1].inputType, l.inputType);
    }
    const RecordDesc* d = FindRecordDesc(l.recordType);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->structName, l.structName);
    EXPECT_EQ(FindRawLayout(l.inputType), &l);
    for (uint16_t f = 0; f < l.fieldCount; ++f) {
      const RawField& r = l.fields[f];
      ASSERT_LT(r.field, d->fieldCount);
      if (KindWidth(r.kind) != 0) {
        EXPECT_EQ(r.width, KindWidth(r.kind)) << d->fields[r.field].name;
      }
      if (r.kind == RawKind::TEXT || r.kind == RawKind::TEXT_AT) {
        EXPECT_EQ(d->fields[r.field].storage, StorageKind::STRING) << d->fields[r.field].name;
      }
    }
  }
  EXPECT_EQ(V5ToRecordType(5), 5u);
  EXPECT_EQ(V5ToRecordType(8), 106u);
  EXPECT_EQ(V5ToRecordType(16), 114u);
}

// Lengths and data versions: an input one byte short of its layout at that
// version is refused whole; the version decides which fields are present.
TEST(RawLayout, LengthAndVersionLimits) {
  struct Row {
    uint32_t version;
    size_t length;
    int16_t result;
    char reorgMark;
  };
  // The table event reads 72 bytes up to version 3, 76 from version 4.
  const Row rows[] = {
      {3, 71, kV5Short, 0},  {3, 72, 0, '-'},       {3, 73, 0, '-'},
      {4, 75, kV5Short, 0},  {4, 76, 0, 'u'},       {4, 77, 0, 'u'},
  };
  RecordBuffer buf(4096);
  int reorg = 0;
  Field(102, "page_reorgs", &reorg);
  const RecordDesc& d = *FindRecordDesc(102);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.version) + "/" + std::to_string(r.length));
    std::memset(buf.bytes(), 0x5A, buf.capacity());
    std::vector<uint8_t> in = Input(3, r.length);
    if (r.length >= 76) Put<uint32_t>(in, 72, 7);
    EXPECT_EQ(convertV5Rec(buf.span(), in.data(), in.size(), r.version), r.result);
    if (r.result != 0) continue;
    EXPECT_EQ(FieldMark(buf.data(), d, reorg), r.reorgMark);
    dxm_header h;
    std::memcpy(&h, buf.data(), sizeof h);
    EXPECT_EQ(h.type, 102u);
  }
}

// Number copies by width: same width keeps the bits, wider fields extend,
// narrower fields saturate; times are copied and left unmarked; blank texts are empty.
TEST(RawLayout, NumberTextAndTimeCopies) {
  RecordBuffer buf(4096);
  std::vector<uint8_t> in = Input(0, 80);
  Put<int32_t>(in, 0, -1);                // byte_order: I32 into a U32 field
  Put<uint32_t>(in, 8, 4);                // version
  std::memcpy(in.data() + 12, "EVMON1              ", 20);
  Put<uint16_t>(in, 32, 0xFFFF);          // codepage_id: U16 into U32
  Put<uint32_t>(in, 76, 70000);           // num_nodes: U32 into U16, saturates
  ASSERT_EQ(convertV5Rec(buf.span(), in.data(), in.size(), 4), 0);
  const auto* h = static_cast<const dxm_event_log_header*>(buf.data());
  EXPECT_EQ(h->type, 114u);
  EXPECT_EQ(h->byte_order, 0xFFFFFFFFu);
  EXPECT_EQ(h->codepage_id, 0xFFFFu);
  EXPECT_EQ(h->num_nodes_in_db2_instance, 0xFFFFu);
  EXPECT_STREQ(RecordText(buf.span(), h->event_monitor_name), "EVMON1");
  EXPECT_STREQ(RecordText(buf.span(), h->server_prdid), "");  // all blanks

  std::vector<uint8_t> t = Input(3, 76);
  Put<uint32_t>(t, 52, 0xFFFFFFFFu);      // rows_written: U32 into U64, zero-extended
  Put<uint32_t>(t, 64, 1000);
  Put<int32_t>(t, 68, 5);
  ASSERT_EQ(convertV5Rec(buf.span(), t.data(), t.size(), 4), 0);
  const auto* tab = static_cast<const dxm_event_table*>(buf.data());
  EXPECT_EQ(tab->rows_written, 0xFFFFFFFFull);
  EXPECT_EQ(tab->event_time.seconds, 1000u);
  EXPECT_EQ(tab->event_time.microsec, 5);
  int ti = 0;
  Field(102, "event_time", &ti);
  EXPECT_EQ(FieldMark(tab, *FindRecordDesc(102), ti), '-');
}

// A statement's text at offset+length: inside the input, at its very end, one past.
TEST(RawLayout, TextAtOffsetStaysInsideTheInput) {
  struct Row {
    uint16_t offset, length;
    int16_t result;
    const char* text;
  };
  const size_t size = 340;
  const Row rows[] = {
      {332, 8, 0, "SELECT 1"},              // ends at the input's last byte
      {333, 8, kV5TextOutside, ""},         // one past
      {340, 0, 0, ""},                      // empty at the end
      {341, 0, kV5TextOutside, ""},         // offset beyond
      {0xFFFF, 0xFFFF, kV5TextOutside, ""}, // offset + length overflows 16 bits
  };
  RecordBuffer buf(4096);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.offset);
    std::vector<uint8_t> in = Input(4, size);
    if (r.offset + 8u <= size) std::memcpy(in.data() + r.offset, "SELECT 1", 8);
    Put<uint16_t>(in, 328, r.length);
    Put<uint16_t>(in, 330, r.offset);
    EXPECT_EQ(convertV5Rec(buf.span(), in.data(), in.size(), 4), r.result);
    const auto* s = static_cast<const dxm_event_stmt*>(buf.data());
    EXPECT_STREQ(RecordText(buf.span(), s->stmt_text), r.text);
  }
}

// A layout's byte-order conversion turns an input written in the other order
// into the same record as the native input.
TEST(RawLayout, SwappedInputConvertsAlike) {
  std::vector<uint8_t> in = Input(12, 224);
  std::memcpy(in.data() + 8, "*LOCAL.DB2.000001               ", 32);
  Put<uint32_t>(in, 196, 4242);
  Put<uint16_t>(in, 204, 1208);
  Put<uint32_t>(in, 212, 1700000000);
  Put<int32_t>(in, 216, 123456);
  Put<uint16_t>(in, 220, 3);
  std::vector<uint8_t> swapped = in;
  const RawLayout* l = FindRawLayout(12);
  ASSERT_NE(l, nullptr);
  SwapRawFields(*l, swapped.data(), swapped.size(), 4);
  EXPECT_NE(swapped, in);
  SwapRawFields(*l, swapped.data(), swapped.size(), 4);
  EXPECT_EQ(swapped, in);
  // A field cut by the input's end is left alone, never read past it.
  SwapRawFields(*l, swapped.data(), 206, 4);
  EXPECT_EQ(swapped[204], in[205]);
  EXPECT_EQ(std::memcmp(swapped.data() + 206, in.data() + 206, 18), 0);
}

// A statement event written in big-endian order by hand (not by any swap
// routine of ours), with a known value in each kind of fixed field: numbers,
// times (both words), the SQLCA's words and the statement text's length and
// offset. After the layout's byte-order conversion it reads as written.
TEST(RawLayout, BigEndianInputReadsItsKnownValues) {
  std::vector<uint8_t> in = Input(4, 340);  // header words stay native: the reader turns them
  auto be = [&in](size_t pos, uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) in[pos + i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
  };
  std::memcpy(in.data() + 8, "*LOCAL.DB2.000001", 17);
  be(44, 2, 4);                               // stmt_type
  be(52, 0x01020304, 4);                      // fetch_count
  be(60, 1700000123, 4);                      // start_time seconds
  be(64, 654321, 4);                          // start_time microseconds
  be(136, 3, 4);                              // user_cpu_time seconds
  be(140, 250000, 4);                         // user_cpu_time microseconds
  std::memcpy(in.data() + 184, "SQLCA   ", 8);
  be(184 + 8, 136, 4);                        // sqlcabc
  be(184 + 12, static_cast<uint32_t>(-911), 4);  // sqlcode
  be(184 + 16, 2, 2);                         // sqlerrml
  std::memcpy(in.data() + 184 + 18, "68", 2);
  be(184 + 96 + 4 * 2, 5, 4);                 // sqlerrd[2]
  be(320, 77, 4);                             // agent_id
  be(328, 8, 2);                              // stmt_text length
  be(330, 332, 2);                            // stmt_text offset
  std::memcpy(in.data() + 332, "SELECT 1", 8);
  const RawLayout* l = FindRawLayout(4);
  ASSERT_NE(l, nullptr);
  SwapRawFields(*l, in.data(), in.size(), 4);
  RecordBuffer buf(4096);
  ASSERT_EQ(convertV5Rec(buf.span(), in.data(), in.size(), 4), 0);
  const auto* s = static_cast<const dxm_event_stmt*>(buf.data());
  EXPECT_EQ(s->stmt_type, 2u);
  EXPECT_EQ(s->fetch_count, 0x01020304u);
  EXPECT_EQ(s->start_time.seconds, 1700000123u);
  EXPECT_EQ(s->start_time.microsec, 654321);
  EXPECT_EQ(s->user_cpu_time.seconds, 3u);
  EXPECT_EQ(s->user_cpu_time.microsec, 250000);
  EXPECT_EQ(s->sqlca.sqlcabc, 136);
  EXPECT_EQ(s->sqlca.sqlcode, -911);
  EXPECT_EQ(s->sqlca.sqlerrml, 2);
  EXPECT_EQ(s->sqlca.sqlerrd[2], 5);
  EXPECT_EQ(s->agent_id, 77u);
  EXPECT_STREQ(RecordText(buf.span(), s->appl_id), "*LOCAL.DB2.000001");
  EXPECT_STREQ(RecordText(buf.span(), s->stmt_text), "SELECT 1");
}

// A converted record's size is its fixed part and its texts: a table event
// with "MY TABLE" and "APP" takes both texts and nothing more; a statement
// event whose layout lacks two of the record's texts gives them one shared
// empty text after the input's texts.
TEST(RawLayout, RecordSizeIsTheFixedPartAndItsTexts) {
  RecordBuffer buf(4096);
  std::vector<uint8_t> t = Input(3, 76);
  std::memcpy(t.data() + 8, "MY TABLE", 8);
  std::memcpy(t.data() + 28, "APP", 3);
  ASSERT_EQ(convertV5Rec(buf.span(), t.data(), t.size(), 4), 0);
  const auto* tab = static_cast<const dxm_event_table*>(buf.data());
  EXPECT_EQ(sizeof(dxm_event_table), 160u);
  EXPECT_EQ(tab->size, 160u + 9u + 4u);
  EXPECT_STREQ(RecordText(buf.span(), tab->table_name), "MY TABLE");
  EXPECT_STREQ(RecordText(buf.span(), tab->table_schema), "APP");

  std::vector<uint8_t> in = Input(4, 340);
  std::memcpy(in.data() + 8, "APPL", 4);
  Put<uint16_t>(in, 328, 8);
  Put<uint16_t>(in, 330, 332);
  std::memcpy(in.data() + 332, "SELECT 1", 8);
  ASSERT_EQ(convertV5Rec(buf.span(), in.data(), in.size(), 4), 0);
  const auto* s = static_cast<const dxm_event_stmt*>(buf.data());
  // appl_id "APPL", four empty blank texts, "SELECT 1", then the shared empty text.
  EXPECT_EQ(s->size, sizeof(dxm_event_stmt) + 5u + 4u + 9u + 1u);
  EXPECT_STREQ(RecordText(buf.span(), s->package_version_id), "");
  EXPECT_STREQ(RecordText(buf.span(), s->consistency_token), "");
  EXPECT_EQ(s->package_version_id, s->consistency_token);
  EXPECT_EQ(s->package_version_id, s->size - 1u);
}
