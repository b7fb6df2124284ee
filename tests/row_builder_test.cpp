// The row builder with calls into Java off: record selection, the save buffer
// and the replay of a saved header, rows continued by the next record, the
// direct writes to standard output, and the save buffer's limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "base/diag.h"
#include "jni/jni_state.h"
#include "jni/row_builder.h"
#include "stream/record_desc.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"
#include "support/test_context.h"

namespace {

// One record to stuff: its type, next type, one-byte fields set by name and
// one long text.
struct Rec {
  // Record type given to InitRecord and FindRecordDesc; it picks the layout and the field names
  // used below.
  uint32_t type;
  // Written into the header's next_type after InitRecord has laid out the record; 0 leaves no
  // following type.
  uint32_t next = 0;
  // Each pair is written as one byte at the named field's offset; a name the descriptor lacks is
  // skipped without failing.
  std::vector<std::pair<const char*, uint8_t>> bytes = {};
  const char* longText = nullptr;  // field that gets a 300-character text
  const char* outside = nullptr;   // text field whose offset points past the record
};

// Linear search by exact name over the descriptor's fieldCount entries; nullptr when nothing
// matches, which every caller checks.
const FieldDesc* Field(const RecordDesc& d, const char* name) {
  for (uint16_t i = 0; i < d.fieldCount; ++i)
    if (std::strcmp(d.fields[i].name, name) == 0) return &d.fields[i];
  return nullptr;
}

// Stuffs `rec`; the result of StuffJni.
int Stuff(const Rec& rec) {
  // Zero-filled and large enough for any fixed record plus the appended 300-character text.
  std::vector<unsigned char> buf(8192);
  RecordSpan span(buf.data(), buf.size());
  EXPECT_EQ(InitRecord(span, rec.type), 0) << rec.type;
  // Written after InitRecord so the chosen next type replaces whatever InitRecord put in the
  // header.
  std::memcpy(buf.data() + offsetof(dxm_header, next_type), &rec.next, sizeof rec.next);
  // The descriptor supplies the offsets for the byte, long-text and outside-text fields.
  const RecordDesc* d = FindRecordDesc(rec.type);
  for (const auto& [name, value] : rec.bytes) {
    const FieldDesc* f = Field(*d, name);
    if (f != nullptr) std::memcpy(buf.data() + f->offset, &value, 1);
  }
  if (rec.longText != nullptr) {
    const FieldDesc* f = Field(*d, rec.longText);
    EXPECT_NE(f, nullptr) << rec.longText;
    if (f != nullptr) AppendCString(span, *f, std::string(300, 'x').c_str());
  }
  if (rec.outside != nullptr) {
    const FieldDesc* f = Field(*d, rec.outside);
    EXPECT_NE(f, nullptr) << rec.outside;
    // The offset slot of the text field gets 0xFFFF, so the text it names lies outside both the
    // record and the 8192-byte buffer.
    const uint16_t past = 0xFFFF;  // beyond the record's size and the buffer
    if (f != nullptr) std::memcpy(buf.data() + f->offset, &past, sizeof past);
  }
  // Each call hands the whole buffer and the session's monitor info; the loop in the test keeps
  // only the last call's result.
  return StuffJni(buf.data(), &SessionMonInfo());
}

TEST(RowBuilder, RowsHeadersAndReplay) {
  struct Case {
    const char* what;
    std::vector<Rec> records;
    int level;
    int lastResult;
    // Each text is searched from the end of the previous match, so both order and repeats count:
    // the two "Long Field size" entries need two separate occurrences.
    std::vector<std::string> inOrder;  // appear in this order on standard output
    std::vector<std::string> absent;
    // The first occurrence of the first text must lie after the first occurrence of the second;
    // the instance case uses it so stats_time shows only after the FCM record is stuffed.
    std::pair<std::string, std::string> notBefore = {};  // first text not before the second
  };
  // Trace line printed for each field passed over while calls into Java are off; it carries level
  // 6 in its prefix.
  const std::string bypass = "(6)dbprobe.snsetjni.c Bypass JNI ";
  const Case cases[] = {
      {"a lock record is passed over", {{16}}, 6, 0, {"JNI bypassing of type 16"}, {"Bypass JNI"}},
      {"a table without a saved header", {{15}}, 6, 0,
       {bypass + "Long Field tablespace_id", "Record Type (15) (no saved record)"}, {"stats_time"}},
      {"a table snapshot: header saved, replayed into each table row",
       {{28, 15}, {15, 15}, {15}}, 7, 0,
       {"\"Record type (28), next type (15)\"", "\"Record type (28) saved (not yet processed) first\"",
        "JNI stuffing of type 15", "\"DoFirst( ) fDo2PartHdr=0\"", bypass + "String Field server_instance_name",
        bypass + "Integer Field node_number", bypass + "Long Field server_version",
        bypass + "Long Field size", bypass + "Long Field type", bypass + "Long Field table_file_id",
        bypass + "String Field table_name", bypass + "Long Field tablespace_id",
        "\"DoLast( ) fDo2PartHdr=0\"", "\"DoFirst( ) fDo2PartHdr=1\"", bypass + "Long Field size",
        bypass + "String Field db_conn_time", bypass + "String Field db_name",
        bypass + "String Field db_path", "\"DoLast( ) fDo2PartHdr=1\"",
        "\"Record Type (15) using Saved type (28)\"", "(7)dbprobe.AddUdbRow stats_time = ",
        bypass + "String Field stats_time", "Record Type (15) using Saved type (28)",
        bypass + "String Field stats_time"},
       {"CreateObject for Type( 15)"}},
      {"an instance row completed by the FCM record", {{1, 2}, {2}}, 6, 0,
       {bypass + "String Field id_name", "CreateObject for Type( 2) bypassed at this time",
        bypass + "Long Field buff_free", bypass + "String Field stats_time"},
       {}, {"stats_time", "JNI stuffing of type 2"}},
      {"an application completed by its header, which a statement replays",
       {{5, 4, {}, "inbound_comm_address"}, {4, 33}, {33}}, 5, 0,
       {"JNI stuffing of type 5", "JNI stuffing of type 4", "\"Record type (4) saved (not yet processed) last\"",
        "JNI stuffing of type 33", "\"DoFirst( ) fDo2PartHdr=1\"", "\"Record Type (33) using Saved type (4)\""},
       {}},
      {"a text offset outside the record passes an empty text",
       {{28, 15}, {15, 0, {}, nullptr, "table_name"}}, 6, 0,
       {bypass + "String Field table_name", bypass + "Long Field tablespace_id"}, {}},
      {"one-byte fields of a table space go to standard output",
       {{29, 17},
        {17, 0, {{"tablespace_type", 0xa}, {"tablespace_content_type", 0xb}, {"tablespace_fs_caching", 0xc},
                 {"tablespace_auto_resize_enabled", 0xd}, {"tablespace_using_auto_storage", 0xe}}}},
       6, 0, {bypass + "Long Field tablespace_id", "abcde", "Saved type (29)"}, {}},
  };
  for (const Case& c : cases) {
    // Clears any header a previous case saved, so it cannot be replayed into this case's rows.
    g_jni.savedSize = 0;
    // Levels 5 to 7 choose which trace lines reach standard output; the lock case at 6 still shows
    // its bypass line.
    SetDebugLevel(c.level);
    testing::internal::CaptureStdout();
    // Standard error is captured only to keep it out of the test's output and is dropped below.
    testing::internal::CaptureStderr();
    int rc = 0;
    for (const Rec& r : c.records) rc = Stuff(r);
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Reset before the checks so a failed expectation leaves no raised level for later tests.
    SetDebugLevel(0);
    EXPECT_EQ(rc, c.lastResult) << c.what;
    size_t pos = 0;
    for (const std::string& s : c.inOrder) {
      const size_t at = out.find(s, pos);
      EXPECT_NE(at, std::string::npos) << c.what << ": missing <" << s << "> after " << pos << "\n" << out;
      if (at != std::string::npos) pos = at + s.size();
    }
    for (const std::string& s : c.absent) EXPECT_EQ(out.find(s), std::string::npos) << c.what << ": " << s;
    if (!c.notBefore.first.empty()) {
      EXPECT_GT(out.find(c.notBefore.first), out.find(c.notBefore.second)) << c.what << "\n" << out;
    }
  }
}

TEST(RowBuilder, SaveBufferLimit) {
  testsupport::TestContext context;  // a fresh session: reports print directly
  const uint32_t limit = kSaveBufferSize;
  std::vector<unsigned char> buf(limit + 1);
  // One below, at and one above the limit: the first two are saved whole, the third leaves
  // savedSize at 0 and prints the size message.
  for (uint32_t size : {limit - 1, limit, limit + 1}) {
    // Three header words: size, type 28 and next type 15, a table header that announces table
    // records and so is saved.
    const uint32_t header[3] = {size, 28, 15};
    std::memcpy(buf.data(), header, sizeof header);
    g_jni.savedSize = 0;
    testing::internal::CaptureStdout();
    // The call reports 1 in all three cases; only the saving and the message differ.
    EXPECT_EQ(GetUdbRow(RecordView(buf.data(), size)), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_jni.savedSize, size <= limit ? size : 0u) << size;
    EXPECT_EQ(out.find("header size (" + std::to_string(size) + ") larger than buffer") != std::string::npos,
              size > limit)
        << out;
  }
  // Cleared so the last saved header cannot reach a later test.
  g_jni.savedSize = 0;
}

}  // namespace
