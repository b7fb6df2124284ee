/*
 * Tests the text store of a record. AppendText, AppendTrimmed and AppendCString put each text at
 * the end of the used length, store its offset in the field and grow the size word at offset 0;
 * RecordText and RecordFieldText read texts back without leaving the record. An append is bounded
 * both by an offset limit of 32767 and by the span's capacity. It gives kWhole, kCut when the text
 * is cut but still ends in a NUL, kEmpty when nothing fits, or kRefused for bad arguments, and
 * every result but kWhole prints a note naming the field. Fill brings a record to an exact used
 * length, so each case starts right at a limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/diag.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"

namespace {

uint32_t Size(const void* rec) {
  uint32_t v;
  std::memcpy(&v, rec, sizeof v);
  return v;
}

// Writes the used size directly, so a test can give a record a size the appends would never
// produce.
void SetSize(void* rec, uint32_t v) { std::memcpy(rec, &v, sizeof v); }

// Reads the field's stored text offset through memcpy, since the field need not be aligned for a
// direct read.
dxm_string Offset(const void* rec, const FieldDesc& f) {
  dxm_string v;
  std::memcpy(&v, static_cast<const unsigned char*>(rec) + f.offset, sizeof v);
  return v;
}

const FieldDesc& Field(uint32_t type, int index) { return FindRecordDesc(type)->fields[index]; }

const FieldDesc& ApplName() { return Field(4, static_cast<int>(dxm_appl_info_field::appl_name)); }

// An appl_info record in a buffer of `capacity` bytes whose used length is
// brought to `used` by one long text.
void Fill(RecordBuffer& buf, uint32_t used) {
  ASSERT_EQ(InitRecord(buf.span(), 4), 0);
  const FieldDesc& f = Field(4, static_cast<int>(dxm_appl_info_field::appl_id));
  // The filler's NUL takes one byte, so n is one less than the gap; a size of 500 brought to 1000
  // takes 499 'f's and the NUL. The used length must exceed the size after InitRecord.
  const size_t n = used - Size(buf.data()) - 1;
  const std::string filler(n, 'f');
  ASSERT_EQ(AppendText(buf.span(), f, filler.data(), filler.size()), AppendStatus::kWhole);
  ASSERT_EQ(Size(buf.data()), used);
}

// What an append at a limit does.
struct LimitCase {
  const char* what;
  size_t capacity;      // record buffer size
  uint32_t used;        // used length before the append
  size_t length;        // text length
  AppendStatus status;  // expected outcome
  size_t kept;          // bytes of the text kept
  uint32_t sizeAfter;   // used length after
};

}  // namespace

TEST(RecordStrings, AppendsAreBoundedByTheOffsetLimitAndTheBufferEnd) {
  // At a used length of 32700, 66 characters and a NUL end exactly at 32767; a 67th character is
  // cut. At 32766 only the NUL fits, so the text is empty but the status is kCut; at 32767 nothing
  // fits and the status is kEmpty. The 1000-byte buffer behaves the same way at its end.
  const LimitCase cases[] = {
      {"fits exactly under the offset limit", 40000, 32700, 66, AppendStatus::kWhole, 66, 32767},
      {"one byte too long for the offset limit", 40000, 32700, 67, AppendStatus::kCut, 66, 32767},
      {"far too long for the offset limit", 40000, 32700, 5000, AppendStatus::kCut, 66, 32767},
      {"only the NUL fits", 40000, 32766, 10, AppendStatus::kCut, 0, 32767},
      {"full: points at the last text's NUL", 40000, 32767, 10, AppendStatus::kEmpty, 0, 32767},
      {"fits exactly at the buffer end", 1000, 900, 99, AppendStatus::kWhole, 99, 1000},
      {"cut at the buffer end", 1000, 900, 150, AppendStatus::kCut, 99, 1000},
      {"full buffer", 1000, 1000, 1, AppendStatus::kEmpty, 0, 1000},
      {"an empty text in a full buffer", 1000, 1000, 0, AppendStatus::kEmpty, 0, 1000},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBuffer buf(c.capacity);
    Fill(buf, c.used);
    const std::string text(c.length, 'x');
    testing::internal::CaptureStdout();
    EXPECT_EQ(AppendText(buf.span(), ApplName(), text.data(), text.size()), c.status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Size(buf.data()), c.sizeAfter);
    EXPECT_EQ(std::strlen(RecordFieldText(buf.span(), ApplName())), c.kept);
    // Even with kEmpty the field points inside the used length, at the NUL of the last text, so
    // readers still get a valid empty text.
    EXPECT_LT(Offset(buf.data(), ApplName()), c.sizeAfter);
    if (c.status == AppendStatus::kWhole) {
      EXPECT_EQ(out, "");
    } else {
      // The note names the structure and the field together, as "dxm_appl_info.appl_name".
      EXPECT_NE(out.find("dxm_appl_info.appl_name"), std::string::npos) << out;
    }
  }
}

TEST(RecordStrings, OffsetFormNamesTheFieldToo) {
  RecordBuffer buf(1000);
  Fill(buf, 1000);
  testing::internal::CaptureStdout();
  // Given only the field's offset, the append still finds the field's name for its note.
  EXPECT_EQ(AppendText(buf.span(), ApplName().offset, "abc", 3), AppendStatus::kEmpty);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("dxm_appl_info.appl_name"), std::string::npos) << out;
}

TEST(RecordStrings, TextsAreCopiedWholeAndReplacedByAppending) {
  RecordBuffer buf(4096);
  ASSERT_EQ(InitRecord(buf.span(), 4), 0);
  const char withNul[] = {'a', 'b', '\0', 'c'};
  // All four bytes are copied, embedded NUL included, so the text takes five bytes.
  ASSERT_EQ(AppendText(buf.span(), ApplName(), withNul, 4), AppendStatus::kWhole);
  const dxm_string first = Offset(buf.data(), ApplName());
  EXPECT_STREQ(RecordFieldText(buf.span(), ApplName()), "ab");  // readers cut at the NUL
  ASSERT_EQ(AppendText(buf.span(), ApplName(), "second", 6), AppendStatus::kWhole);
  // Replacing a text appends a new one after the old, 4 bytes plus its NUL past it; the old text
  // stays where it was and still reads "ab".
  EXPECT_EQ(Offset(buf.data(), ApplName()), first + 5);
  EXPECT_STREQ(RecordFieldText(buf.span(), ApplName()), "second");
  EXPECT_STREQ(RecordText(buf.span(), first), "ab");
}

TEST(RecordStrings, ExplicitCapacityBoundsTheCurrentRecord) {
  alignas(8) unsigned char raw[512];
  std::memset(raw, 0, sizeof raw);
  const size_t fixed = FindRecordDesc(4)->fixedSize;
  ASSERT_LT(fixed + 10, sizeof raw);
  // The span's capacity limits the record rather than the 512-byte array: the empty text takes one
  // of the 10 spare bytes, so "0123456789" keeps 8 characters and a NUL.
  const RecordSpan record(raw, fixed + 10);
  ASSERT_EQ(InitRecord(record, 4), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(AppendText(record, ApplName(), "0123456789", 10), AppendStatus::kCut);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Size(raw), fixed + 10);
  EXPECT_STREQ(RecordFieldText(record, ApplName()), "01234567");
}

TEST(RecordStrings, RecordWithRoomForItsFixedPartAndOneByteCannotGrow) {
  const size_t fixed = FindRecordDesc(4)->fixedSize;
  alignas(8) unsigned char raw[1024];
  std::memset(raw, 0x5a, sizeof raw);
  // Room for the fixed part and the empty text only, so the append gives kEmpty and the byte past
  // the room keeps its fill.
  const RecordSpan record(raw, fixed + 1);
  ASSERT_EQ(InitRecord(record, 4), 0);
  EXPECT_EQ(raw[fixed + 1], 0x5a);  // nothing written past the empty text
  testing::internal::CaptureStdout();
  EXPECT_EQ(AppendText(record, ApplName(), "abc", 3), AppendStatus::kEmpty);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Size(raw), fixed + 1);
  EXPECT_EQ(raw[fixed + 1], 0x5a);
}

TEST(RecordStrings, CapacityTooSmallForTheFixedPartIsRefused) {
  alignas(8) unsigned char raw[64];
  std::memset(raw, 0x5a, sizeof raw);
  testing::internal::CaptureStdout();
  // 64 bytes are too small for type 5's fixed part, and 8 bytes are too small for even the header;
  // both calls return 1 with a note naming type 5, and nothing from byte 12 onward is written.
  EXPECT_EQ(InitRecord(RecordSpan(raw, sizeof raw), 5), 1);
  EXPECT_EQ(InitRecord(RecordSpan(raw, 8), 5), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("type 5"), std::string::npos) << out;
  for (size_t i = 12; i < sizeof raw; ++i) ASSERT_EQ(raw[i], 0x5a) << i;
}

TEST(RecordStrings, ReaderNeverLeavesTheRecord) {
  RecordBuffer buf(4096);
  ASSERT_EQ(InitRecord(buf.span(), 4), 0);
  ASSERT_EQ(AppendText(buf.span(), ApplName(), "abc", 3), AppendStatus::kWhole);
  const uint32_t size = Size(buf.data());
  // size - 4 is where "abc" starts: three characters and their NUL end at the used size.
  EXPECT_STREQ(RecordText(buf.span(), size - 4), "abc");
  EXPECT_STREQ(RecordText(buf.span(), size), "");        // at the used length
  EXPECT_STREQ(RecordText(buf.span(), 60000), "");       // far outside
  EXPECT_STREQ(RecordText(RecordView(), 0), "");
  // A text whose NUL lies past the used length is not a text of the record.
  SetSize(buf.data(), size - 1);
  // With the size one byte shorter, the NUL lies outside the record, so the reader gives an empty
  // text instead of "abc".
  EXPECT_STREQ(RecordText(buf.span(), size - 4), "");
  // A used length beyond the buffer is bounded by the buffer.
  std::memset(buf.bytes() + size, 'z', 4096 - size);
  // The fill leaves no NUL between the old end and the buffer's end, so the reader must stop at
  // the buffer and return an empty text.
  SetSize(buf.data(), 100000);
  EXPECT_STREQ(RecordText(buf.span(), size), "");
}

TEST(RecordStrings, BadArgumentsAreRefused) {
  RecordBuffer buf(4096);
  ASSERT_EQ(InitRecord(buf.span(), 4), 0);
  const uint32_t size = Size(buf.data());
  const dxm_string before = Offset(buf.data(), ApplName());
  testing::internal::CaptureStdout();
  // A null source, an empty span, a field that holds a number, and an offset of 60000 outside the
  // record are each refused; none of them changes the size or the field's offset.
  EXPECT_EQ(AppendText(buf.span(), ApplName(), nullptr, 3), AppendStatus::kRefused);
  EXPECT_EQ(AppendText(RecordSpan(), ApplName(), "a", 1), AppendStatus::kRefused);
  EXPECT_EQ(AppendText(buf.span(), Field(4, 0), "a", 1), AppendStatus::kRefused);  // a number
  EXPECT_EQ(AppendText(buf.span(), size_t{60000}, "a", 1), AppendStatus::kRefused);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Size(buf.data()), size);
  EXPECT_EQ(Offset(buf.data(), ApplName()), before);
}

TEST(RecordStrings, XdinitTracesATypeWithoutInitialiser) {
  RecordBuffer buf(256);
  // The debug level is restored after the captures, so later tests see the level they started
  // with.
  const int saved = DebugLevel();
  SetDebugLevel(2);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // xdinit returns 1 for a type without an initialiser, as InitRecord does, and at debug level 2
  // it also writes a trace line to stdout.
  EXPECT_EQ(xdinit(9, buf.span()), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  SetDebugLevel(saved);
  EXPECT_EQ(err, " : unknown type 9\n");
  EXPECT_NE(out.find("(2)dbprobe.xdinit No processing routine in xdinit for type (9)"),
            std::string::npos)
      << out;
}

TEST(RecordStrings, TrimmedAndTerminatedTexts) {
  struct Case {
    const char* what;
    std::string source;
    const char* expected;
  };
  const Case cases[] = {
      {"trailing blanks go", "SAMPLE  ", "SAMPLE"},
      {"all blanks give an empty text", std::string(20, ' '), ""},
      {"inner blanks stay", "MY DB   ", "MY DB"},
      {"a NUL ends the text", std::string("AB\0CD   ", 8), "AB"},
      {"no padding", "FULLWIDTH", "FULLWIDTH"},
      // Blanks are dropped eight at a time: a run of 7, 8 and 9.
      {"seven blanks", "X" + std::string(7, ' '), "X"},
      {"eight blanks", "X" + std::string(8, ' '), "X"},
      {"nine blanks", "X" + std::string(9, ' '), "X"},
      {"a blank inside the last eight", "ABCDEFGH IJ" + std::string(5, ' '), "ABCDEFGH IJ"},
      {"shorter than eight", "AB ", "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBuffer buf(1024);
    ASSERT_EQ(InitRecord(buf.span(), 4), 0);
    const uint32_t before = Size(buf.data());
    EXPECT_EQ(AppendTrimmed(buf.span(), ApplName(), c.source.data(), c.source.size()),
              AppendStatus::kWhole);
    EXPECT_STREQ(RecordFieldText(buf.span(), ApplName()), c.expected);
    // The size grows by the trimmed length plus its NUL, so dropped blanks take no room: "SAMPLE
    // " grows it by 7.
    EXPECT_EQ(Size(buf.data()), before + std::strlen(c.expected) + 1);
  }
  RecordBuffer buf(1024);
  ASSERT_EQ(InitRecord(buf.span(), 4), 0);
  EXPECT_EQ(AppendCString(buf.span(), ApplName(), "host01"), AppendStatus::kWhole);
  EXPECT_STREQ(RecordFieldText(buf.span(), ApplName()), "host01");
  testing::internal::CaptureStdout();
  // A null C string is refused.
  EXPECT_EQ(AppendCString(buf.span(), ApplName(), nullptr), AppendStatus::kRefused);
  testing::internal::GetCapturedStdout();
}

// The room a record travels with, at the limit of what initialising a type
// needs: nothing is written past the room, and one byte short is refused.
TEST(RecordStrings, InitialisingAtTheLimitOfTheRoom) {
  const RecordDesc& desc = *FindRecordDesc(4);
  // RecordRoomNeeded gives the exact room that initialising this type takes.
  const size_t need = RecordRoomNeeded(desc);
  struct Row {
    size_t room;
    int16_t result;
  };
  // One byte short returns 1; exactly enough or one byte more returns 0.
  const Row rows[] = {{need - 1, 1}, {need, 0}, {need + 1, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.room);
    RecordBuffer buf(need + 16);
    std::memset(buf.bytes(), 0x5a, buf.capacity());
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitRecord(RecordSpan(buf.bytes(), r.room), 4), r.result);
    testing::internal::GetCapturedStdout();
    // Each byte from the room's end to the buffer's end must keep its 0x5a fill.
    for (size_t i = r.room; i < buf.capacity(); ++i) ASSERT_EQ(buf.bytes()[i], 0x5a) << i;
    if (r.result == 0) {
      // The used size equals the room needed even with a spare byte, so initialising takes no more
      // than it needs.
      EXPECT_EQ(Size(buf.data()), need);
    }
  }
}
