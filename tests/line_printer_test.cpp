// Data lines and heading lines over every column kind and output mode.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "output/field_format.h"
#include "output/heading.h"
#include "output/jsonl_sink.h"
#include "output/line_batch.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "output/text_sink.h"
#include "io/time_text.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/enumerations.h"
#include "stream/record_catalog.h"
#include "stream/record_fields.h"
#include "stream/record_init.h"
#include "stream/record_strings.h"
#include "support/test_context.h"

namespace {

// The output modes the tests run the printer in. SetMode maps each one onto the parms: the three
// DEL modes turn on delFormat, kDelCsv adds csvFormat, kDelQuote swaps the character delimiter for
// an apostrophe, and kSqlOnly is plain output with sqlOnly set.
enum class Mode { kPlain, kDel, kDelCsv, kDelQuote, kSqlOnly };

// The mode's label for failure messages. The trailing "?" is reached only for a value outside the
// five enumerators.
const char* ModeName(Mode m) {
  switch (m) {
    case Mode::kPlain: return "plain";
    case Mode::kDel: return "DEL";
    case Mode::kDelCsv: return "DEL+CSV";
    case Mode::kDelQuote: return "DEL CharDel '";
    case Mode::kSqlOnly: return "plain SQL only";
  }
  return "?";
}

void SetMode(Mode m) {
  // Parms are reset to their defaults first, so a mode never inherits an option that an earlier
  // case or test changed.
  ResetParmsDefault(&CurrentParms());
  CurrentParms().delFormat = (m == Mode::kDel || m == Mode::kDelCsv || m == Mode::kDelQuote) ? 1 : 0;
  CurrentParms().csvFormat = m == Mode::kDelCsv ? 1 : 0;
  CurrentParms().charDel = m == Mode::kDelQuote ? '\'' : '"';
  CurrentParms().sqlOnly = m == Mode::kSqlOnly ? 1 : 0;
  // Both heading switches are set so that a printed record is its data line alone. Tests that want
  // headings change them after SetMode and apply the parms again.
  CurrentParms().headingOnTypeChange = 0;
  CurrentParms().noHeadings = 1;
  // The options take effect only when applied. Tests that edit CurrentParms() after SetMode, such
  // as HeadingDecisions, call ApplyRunOptions again for the same reason.
  ApplyRunOptions(CurrentParms());
}

// Fixed time zone two hours east of UTC, so local times are known.
void FixTimeZone() {
  // In a POSIX TZ string the offset's sign is inverted, so "XYZ-2" is two hours east of UTC. For
  // example, 01:01:01 UTC prints as 03:01:01 local, which the expected texts rely on.
  setenv("TZ", "XYZ-2", 1);
  // tzset makes the library's local-time conversions pick up the new TZ at once, not at some later
  // call.
  tzset();
}

// Everything written to a temporary stream.
std::string Contents(FILE* f) {
  // The flush pushes bytes still held in the stream's buffer into the file before the rewind;
  // without it the read could miss the tail. The read then goes from the start in 4096-byte pieces
  // until fread returns 0.
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// Splits at every occurrence of `sep` and keeps empty fields. For example, "7, , 3" with ", "
// gives {"7", "", "3"}, and an empty line gives {""}. A trailing newline stays in the last field,
// which some expectations include ("2\n").
std::vector<std::string> Split(const std::string& line, const std::string& sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = line.find(sep, start);
    if (p == std::string::npos) {
      out.push_back(line.substr(start));
      return out;
    }
    out.push_back(line.substr(start, p - start));
    start = p + sep.size();
  }
}

// The name of the operating system ("Linux").
std::string SystemName() {
  struct utsname u {};
  // If uname fails, the name is empty, and the type-81 title is then expected to start with "
  // server counters".
  return ::uname(&u) == 0 ? u.sysname : "";
}

std::string Pad(const std::string& s, size_t width) {
  // Right-aligns to `width` and never truncates. Pad("-171", 7) gives "   -171", while
  // Pad("4000000000", 7) returns the ten digits unchanged.
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Fixture for the printer tests. It owns a 64 KiB record buffer, reused by every record a test
// makes, and a MonInfo whose record count (7) leads every printed line.
class PrinterTest : public testing::Test {
 public:
  void SetUp() override {
    // Each test starts in the fixed zone, so time stamps print as local times the expectations
    // know.
    FixTimeZone();
    // Record number 7 is the "7, " that starts DEL lines and the "7)" that ends the plain prefix.
    info_.recordCount = 7;
    // Type counters start at zero; HeadingDecisions and AlternatingTypes set the slot they need
    // before each print.
    std::memset(info_.typeCount, 0, sizeof info_.typeCount);
    buffer_ = std::make_unique<RecordBuffer>(64 * 1024);
  }
  // A fresh record of `type` in the test's record buffer.
  unsigned char* Fresh(uint32_t type) {
    // The whole buffer is zeroed before InitRecord, so no byte of an earlier record survives. The
    // returned pointer is always the buffer's start, so each call replaces the record an earlier
    // pointer refers to.
    std::memset(buffer_->bytes(), 0, buffer_->capacity());
    EXPECT_EQ(InitRecord(buffer_->span(), type), 0);
    return buffer_->bytes();
  }
  // The descriptor pointer is dereferenced unchecked, so `type` must be one FindRecordDesc knows.
  const RecordDesc& Desc(uint32_t type) { return *FindRecordDesc(type); }
  // Index of field `name` in the descriptor of `type`.
  int FieldIndex(uint32_t type, const char* name) {
    // Linear search by name. A missing name records a test failure and returns 0, so the caller
    // goes on with field 0 instead of indexing out of range.
    const RecordDesc& d = Desc(type);
    for (int i = 0; i < d.fieldCount; ++i) {
      if (std::strcmp(d.fields[i].name, name) == 0) return i;
    }
    ADD_FAILURE() << "no field " << name;
    return 0;
  }
  // Copies sizeof(T) bytes of `value` to the field's offset, so T must match the field's storage
  // width. It then writes `mark` into the field's status byte at statusOffset + index: 'u' marks
  // the field set, and any other mark (the tests use '-') leaves it unset.
  template <typename T>
  void Set(unsigned char* rec, uint32_t type, const char* name, T value, char mark = 'u') {
    const RecordDesc& d = Desc(type);
    int i = FieldIndex(type, name);
    std::memcpy(rec + d.fields[i].offset, &value, sizeof value);
    rec[d.statusOffset + i] = static_cast<unsigned char>(mark);
  }
  // The text goes through AppendText over a span covering the buffer's whole capacity, and the
  // field's status byte is then marked as in Set.
  void SetText(unsigned char* rec, uint32_t type, const char* name, const std::string& text, char mark = 'u') {
    const RecordDesc& d = Desc(type);
    int i = FieldIndex(type, name);
    AppendText(RecordSpan(rec, buffer_->capacity()), d.fields[i], text.data(), text.size());
    rec[d.statusOffset + i] = static_cast<unsigned char>(mark);
  }
  std::string SizeOf(const unsigned char* rec) {
    // The record's first four bytes are its size, read in host order. The expected lines use this
    // decimal text as their second column.
    uint32_t size;
    std::memcpy(&size, rec, 4);
    return std::to_string(size);
  }
  // The printed output (heading lines included) of one record.
  std::string Print(const void* rec, int16_t* rc = nullptr) {
    // Prints through LinePrtEventRec, so heading lines the run options call for are part of the
    // returned text. The return code is handed back only when `rc` is given.
    FILE* f = std::tmpfile();
    int16_t r = LinePrtEventRec(f, rec, PrintPositionOf(&info_, rec));
    if (rc) *rc = r;
    std::string s = Contents(f);
    std::fclose(f);
    return s;
  }

  // What a sink of type `Sink` writes for one record of `type`.
  template <typename Sink>
  std::string Sunk(uint32_t type, const unsigned char* rec) {
    // The sink lives in the inner block so its destructor has written everything to the file
    // before Contents reads it.
    FILE* f = std::tmpfile();
    {
      Sink sink(f);  // gone (what it batched written) before the file is read
      // The place the sink sees: record 7 of the run and the third of its type. The JSON test
      // expects the 7 as "record".
      RecordPlace place;
      place.number = 7;
      place.type = type;
      place.typeCount = 3;
      EXPECT_TRUE(sink.Take(Desc(type), RecordView(rec, buffer_->capacity()), place));
      EXPECT_TRUE(sink.EndRun());  // the run's end: what the sink holds back is written
    }
    std::string s = Contents(f);
    std::fclose(f);
    return s;
  }

  // Each test gets a fresh session and call context, so printer state such as field counts,
  // heading state and the output-failed flag does not leak between tests.
  testsupport::TestContext context_;  // a fresh session and call for every test
  MonInfo info_;
  std::unique_ptr<RecordBuffer> buffer_;
};

// One record of type 46 (Hlth: size, type, hi_number u32, hi_value x,
// hi_time_stamp ts, hi_alert_state u32, hi_formula s) per case and mode.
struct HlthCase {
  // Names the case in failure messages. `fill` sets the fields of a record that Fresh has just
  // made.
  const char* what;
  // Each expected vector holds five columns, for hi_number, hi_value, hi_time_stamp,
  // hi_alert_state and hi_formula in that order.
  std::function<void(PrinterTest*, unsigned char*)> fill;
  // Expected columns after size and type, per mode (plain, DEL, DEL+CSV, DEL ').
  std::vector<std::string> plain, del, csv, quote;
};

// A one-byte hexadecimal column (a table space's type): two digits, one
// digit below 16, quoted as a text in the DEL modes.
TEST_F(PrinterTest, HexColumnInEveryMode) {
  // Type 17 holds the one-byte tablespace_type field.
  const uint32_t kT = 17;
  struct Row {
    uint8_t value;
    const char* plain;
    const char* del;
    const char* quote;
  };
  // Per row: 0xab prints as "ab", and 5 as a single "5" with no leading zero. Plain mode surrounds
  // the value with blanks; the DEL modes wrap it in the character delimiter.
  const Row rows[] = {{0xab, " ab ", ", \"ab\", ", ", 'ab', "}, {5, " 5 ", ", \"5\", ", ", '5', "}};
  for (const Row& r : rows) {
    for (Mode m : {Mode::kPlain, Mode::kDel, Mode::kDelCsv, Mode::kDelQuote}) {
      SetMode(m);
      unsigned char* rec = Fresh(kT);
      Set<uint8_t>(rec, kT, "tablespace_type", r.value);
      // kDel and kDelCsv share the same expectation: CSV does not change how this column is
      // quoted.
      const char* want = m == Mode::kPlain ? r.plain : m == Mode::kDelQuote ? r.quote : r.del;
      // Only a substring is checked, the column with its neighbours' separators, so the rest of
      // the line does not matter here.
      EXPECT_NE(Print(rec).find(want), std::string::npos) << ModeName(m) << " " << int{r.value};
    }
  }
}

TEST_F(PrinterTest, HealthIndicatorColumnsInEveryMode) {
  const uint32_t kT = 46;
  // 86400 + 3600 + 61 = 90061 seconds. With the fixed zone's two hours added, that prints as
  // 03:01:01 local on 1970-01-02.
  const uint32_t kStamp = 86400 + 3600 + 61;  // 1970-01-02 01:01:01 UTC, 03:01:01 local
  const std::vector<HlthCase> cases = {
      {"all missing", [](PrinterTest*, unsigned char*) {},
       {"", "", "", "", "-"}, {"", "", "\"\"", "", "\"\""}, {"", "", "", "", "\"\""},
       {"", "", "''", "", "''"}},
      {"values set",
       [&](PrinterTest* t, unsigned char* r) {
         // 4000000000 exceeds INT32_MAX, so the expected digits show that the u32 column prints
         // unsigned.
         t->Set<uint32_t>(r, kT, "hi_number", 4000000000u);
         t->Set<int64_t>(r, kT, "hi_value", -171);
         // Five microseconds print as the six-digit fraction ".000005".
         t->Set(r, kT, "hi_time_stamp", dxm_time{kStamp, 5, 0});
         t->Set<uint32_t>(r, kT, "hi_alert_state", 0);
         t->SetText(r, kT, "hi_formula", "x/y");
       },
       {Pad("4000000000", 7), Pad("-171", 7), "1970-01-02-03.01.01.000005", Pad("0", 7), "x/y"},
       {"4000000000", "-171", "\"1970-01-02-03.01.01.000005\"", "0", "\"x/y\""},
       {"4000000000", "-171", "1970-01-02-03.01.01.000005", "0", "\"x/y\""},
       {"4000000000", "-171", "'1970-01-02-03.01.01.000005'", "0", "'x/y'"}},
      {"negative microseconds drop the fraction",
       [&](PrinterTest* t, unsigned char* r) {
         t->Set<int64_t>(r, kT, "hi_value", 5);
         // A negative microsecond count drops the fraction entirely, leaving seconds precision.
         t->Set(r, kT, "hi_time_stamp", dxm_time{kStamp, -1, 0});
       },
       {"", Pad("5", 7), "1970-01-02-03.01.01", "", "-"}, {"", "5", "\"1970-01-02-03.01.01\"", "", "\"\""},
       {"", "5", "1970-01-02-03.01.01", "", "\"\""}, {"", "5", "'1970-01-02-03.01.01'", "", "''"}},
      {"text with delimiters, blanks and unprintable bytes",
       [&](PrinterTest* t, unsigned char* r) { t->SetText(r, kT, "hi_formula", "a\"b c'\x01\xC3"); },
       {"", "", "", "", "a\"b-c'.."}, {"", "", "\"\"", "", "\"a\"\"b c'..\""},
       {"", "", "", "", "\"a\"\"b c'..\""}, {"", "", "''", "", "'a\"b c''..'"}},
      {"empty text that is set", [&](PrinterTest* t, unsigned char* r) { t->SetText(r, kT, "hi_formula", ""); },
       {"", "", "", "", "-"}, {"", "", "\"\"", "", "\"\""}, {"", "", "", "", "\"\""},
       {"", "", "''", "", "''"}},
      {"text whose mark is not set is not printed",
       [&](PrinterTest* t, unsigned char* r) { t->SetText(r, kT, "hi_formula", "hidden", '-'); },
       {"", "", "", "", "-"}, {"", "", "\"\"", "", "\"\""}, {"", "", "", "", "\"\""},
       {"", "", "''", "", "''"}},
  };
  // Each case runs in the four modes on a fresh record. The expected line is built from the
  // record's actual size, so the expectations do not depend on the record's length.
  for (const HlthCase& c : cases) {
    for (Mode m : {Mode::kPlain, Mode::kDel, Mode::kDelCsv, Mode::kDelQuote}) {
      SetMode(m);
      unsigned char* rec = Fresh(kT);
      c.fill(this, rec);
      const std::string size = SizeOf(rec);
      std::string expected;
      const std::vector<std::string>* cols;
      if (m == Mode::kPlain) {
        // Plain line: the "Hlth" prefix ending in the record number and ")", then size and type,
        // each right-aligned to seven, then each column after a blank.
        expected = "Hlth     7)" + Pad(size, 7) + " " + Pad("46", 7);
        cols = &c.plain;
        for (const std::string& col : *cols) expected += " " + col;
      } else {
        // DEL line: record number, size and type, then each column, all joined by ", ".
        expected = "7, " + size + ", 46";
        cols = m == Mode::kDel ? &c.del : m == Mode::kDelCsv ? &c.csv : &c.quote;
        for (const std::string& col : *cols) expected += ", " + col;
      }
      // The comparison is of the whole output, so any heading line or stray column would fail it.
      EXPECT_EQ(Print(rec), expected + "\n") << c.what << " / " << ModeName(m);
    }
  }
}

// Hostile texts and time zones in the text and JSON sinks, on a record of
// type 46 (hi_formula a text, hi_time_stamp a time stamp).
struct HostileRow {
  // Names the row in the scoped trace.
  const char* what;
  // Set as hi_formula. A NUL inside it ends the text the sinks see.
  std::string text;     // hi_formula
  // Set as TZ before the record is printed. The test ends by restoring the fixed zone.
  const char* zone;     // TZ
  // A negative count, as in the NUL row, drops the fraction in both time stamps.
  int32_t microsec;     // of hi_time_stamp
  // The text sink's expected value. When it is empty, the test derives it by turning every byte
  // outside printable ASCII into a dot.
  std::string shown;    // the text sink's value ("" : every byte outside printable ASCII a dot)
  // When empty, only the decode-and-compare check applies, not an exact text match.
  std::string json;     // the JSON string's text between its quotes ("": only round-tripped)
  std::string jsonTime; // the JSON time stamp
  std::string textTime; // the text sink's time stamp
};

std::string EveryByte() {
  // Bytes 1 through 255. The NUL is left out because it would end the text after nothing.
  std::string s;
  for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

// 1970-01-02 01:01:01 UTC.
constexpr uint32_t kHostileStamp = 86400 + 3600 + 61;

std::vector<HostileRow> HostileRows() {
  return {
      {"controls", "\x01\t\n\r\x1b[31m\x1f", "UTC0", 5, ".....[31m.",
       "\\u0001\\u0009\\u000a\\u000d\\u001b[31m\\u001f", "1970-01-02T01:01:01.000005+00:00",
       "1970-01-02-01.01.01.000005"},
      {"a NUL ends the text", std::string("a\0b", 3), "XYZ-2", -1, "a", "a", "1970-01-02T03:01:01+02:00",
       "1970-01-02-03.01.01"},
      {"DEL and bytes above 127", "\x7f\x80\xc3\xa9\xff", "ABC3:30", 999999, ".....",
       "\\u007f\\u0080\\u00c3\\u00a9\\u00ff", "1970-01-01T21:31:01.999999-03:30",
       "1970-01-01-21.31.01.999999"},
      {"quotes and backslashes", "\"C:\\db\\\" '", "UTC0", 0, "\"C:\\db\\\" '", "\\\"C:\\\\db\\\\\\\" '",
       "1970-01-02T01:01:01.000000+00:00", "1970-01-02-01.01.01.000000"},
      {"every byte", EveryByte(), "CET-1CEST,M3.5.0,M10.5.0/3", 0, "", "",
       "1970-01-02T02:01:01.000000+01:00", "1970-01-02-02.01.01.000000"},
  };
}

// The bytes of the JSON string starting at s[at] (its opening quote), each
// \u00XX one byte; false when it holds a raw byte outside printable ASCII,
// an escape JSON does not know or no closing quote.
bool JsonStringBytes(const std::string& s, size_t at, std::string* out) {
  out->clear();
  // The character at `at` must be the opening quote. The loop then reads up to the closing one, or
  // fails.
  if (at >= s.size() || s[at] != '"') return false;
  for (size_t i = at + 1; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Any raw byte outside printable ASCII fails the check. This rejects the sink if it wrote a
    // control or high byte unescaped.
    if (c < 0x20 || c > 0x7E) return false;
    if (c == '"') return true;
    if (c != '\\') {
      out->push_back(static_cast<char>(c));
      continue;
    }
    // A backslash at the end of the text, with no escape letter after it, fails.
    if (++i >= s.size()) return false;
    const char e = s[i];
    if (e == '"' || e == '\\' || e == '/') {
      out->push_back(e);
    } else if (e == 'u' && i + 4 < s.size()) {
      const unsigned long cp = std::strtoul(s.substr(i + 1, 4).c_str(), nullptr, 16);
      if (cp > 0xFF) return false;  // the sink writes bytes as Latin-1
      out->push_back(static_cast<char>(cp));
      i += 4;
    } else {
      return false;
    }
  }
  // Reaching the end without the closing quote fails.
  return false;
}

TEST_F(PrinterTest, JsonLinesEscapeHostileTextsAndGiveTheZoneOffset) {
  const uint32_t kT = 46;
  for (const HostileRow& r : HostileRows()) {
    SCOPED_TRACE(r.what);
    // Each row sets its own zone, so the JSON offset and local time are checked in four different
    // zones.
    setenv("TZ", r.zone, 1);
    tzset();
    unsigned char* rec = Fresh(kT);
    SetText(rec, kT, "hi_formula", r.text);
    Set(rec, kT, "hi_time_stamp", dxm_time{kHostileStamp, r.microsec, 0});
    const std::string line = Sunk<JsonLinesSink>(kT, rec);
    // The record's type, type name, number in the run and size lead.
    EXPECT_EQ(line.find(std::string("{\"type\":46,\"type_name\":\"") + FindRecordType(kT)->desc +
                        "\",\"record\":7,\"size\":" + SizeOf(rec) + ","),
              0u)
        << line;
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    // Every byte except the final newline is printable ASCII.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "raw byte " << int{c} << " at " << i;
    }
    const std::string key = "\"hi_formula\":";
    const size_t at = line.find(key);
    ASSERT_NE(at, std::string::npos) << line;
    std::string bytes;
    ASSERT_TRUE(JsonStringBytes(line, at + key.size(), &bytes)) << line;
    // The decoded bytes must equal the row's text up to its first NUL. For "a\0b", strlen gives 1,
    // so only "a" is expected.
    EXPECT_EQ(bytes, r.text.substr(0, std::strlen(r.text.c_str())));
    if (!r.json.empty()) {
      // Compares json.size() + 2 characters, so the escaped text must be followed at once by the
      // closing quote.
      EXPECT_EQ(line.compare(at + key.size(), r.json.size() + 2, "\"" + r.json + "\""), 0) << line;
    }
    EXPECT_NE(line.find("\"hi_time_stamp\":\"" + r.jsonTime + "\""), std::string::npos) << line;
  }
  // Restores the fixture's zone after the last row changed it.
  FixTimeZone();
  // Numbers as numbers at the limits of their kinds; one that is not finite
  // is null (JSON has no NaN or infinity).
  const struct {
    uint32_t type;
    const char* field;
    char kind;  // d: double, u: unsigned 64-bit, i: signed 64-bit
    double d;
    uint64_t u;
    int64_t i;
    const char* json;
  } numbers[] = {
      {81, "PhysicalDisk_Avg_Disk_sec_per_Transfer", 'd', std::nan(""), 0, 0, "null"},
      {81, "PhysicalDisk_Avg_Disk_sec_per_Transfer", 'd', HUGE_VAL, 0, 0, "null"},
      {81, "PhysicalDisk_Avg_Disk_sec_per_Transfer", 'd', -HUGE_VAL, 0, 0, "null"},
      {81, "PhysicalDisk_Avg_Disk_sec_per_Transfer", 'd', 0.5, 0, 0, "0.5"},
      {45, "tablespace_max_size", 'u', 0, UINT64_MAX, 0, "18446744073709551615"},
      {45, "tablespace_max_size", 'u', 0, 1, 0, "1"},
      {81, "Memory_Available_Bytes", 'i', 0, 0, INT64_MIN, "-9223372036854775808"},
      {18, "pool_data_l_reads", 'i', 0, 0, -1, "-1"},  // a signed column, as in the DEL line
  };
  for (const auto& r : numbers) {
    unsigned char* rec = Fresh(r.type);
    // Each kind is written as an 8-byte double, uint64_t or int64_t, matching the storage of the
    // fields chosen.
    if (r.kind == 'd') Set(rec, r.type, r.field, r.d);
    if (r.kind == 'u') Set(rec, r.type, r.field, r.u);
    if (r.kind == 'i') Set(rec, r.type, r.field, r.i);
    const std::string line = Sunk<JsonLinesSink>(r.type, rec);
    const std::string member = std::string("\"") + r.field + "\":" + r.json;
    const size_t at = line.find(member);
    ASSERT_NE(at, std::string::npos) << line;
    // The character after the member must be ',' or '}'. This makes the value match whole, so "1"
    // cannot match the start of a longer number.
    EXPECT_NE(std::strchr(",}", line[at + member.size()]), nullptr) << line;
  }
}

TEST_F(PrinterTest, TextBlocksShowNoControlBytes) {
  const uint32_t kT = 46;
  for (const HostileRow& r : HostileRows()) {
    SCOPED_TRACE(r.what);
    // The same zones as the JSON test. The text sink's time stamp has no offset, only the
    // converted local time.
    setenv("TZ", r.zone, 1);
    tzset();
    unsigned char* rec = Fresh(kT);
    SetText(rec, kT, "hi_formula", r.text);
    Set(rec, kT, "hi_time_stamp", dxm_time{kHostileStamp, r.microsec, 0});
    const std::string block = Sunk<TextSink>(kT, rec);
    // A title line naming the type and the record's number, a blank line after.
    EXPECT_EQ(block.find("Health indicator (type 46), record 7\n"), 0u) << block;
    ASSERT_GE(block.size(), 2u);
    // The block ends with a blank line, as the two final newlines show.
    EXPECT_EQ(block.substr(block.size() - 2), "\n\n");
    for (char ch : block) {
      const unsigned char c = static_cast<unsigned char>(ch);
      // Only newlines and printable ASCII may appear anywhere in the block.
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7E)) << "raw byte " << int{c};
    }
    // For rows with no explicit text, the expected value is derived byte by byte. For "every
    // byte", each control byte and each byte above 126 becomes a dot.
    std::string shown = r.shown;
    if (shown.empty()) {
      for (char c : r.text) shown += c >= 0x20 && c <= 0x7E ? c : '.';
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();  // trailing blanks dropped
    // "Formula" (7 characters) plus 33 blanks pads the label to 40 before " = ". "Evaluation
    // timestamp" plus 20 blanks does the same below.
    const std::string label = std::string("\nFormula") + std::string(33, ' ') + " = ";
    EXPECT_NE(block.find(label + shown + "\n"), std::string::npos) << block;
    const std::string stamp = std::string("\nEvaluation timestamp") + std::string(20, ' ') + " = ";
    EXPECT_NE(block.find(stamp + r.textTime + "\n"), std::string::npos) << block;
  }
  // Leaves the fixed zone in place for later tests.
  FixTimeZone();
}

// The text format shows a code DB2 documents as an enumeration by its meaning
// with the number (one row per enumeration table, a code at the end of a
// table and one past it), labels in words with their units, texts without
// DB2's trailing blanks, and titles in words.
TEST_F(PrinterTest, TextFormatInWordsAndMeanings) {
  // A row per checked field. `value` is used for the numeric sizes and `text` for 's'. The rows
  // include a code at the end of an enumeration table and one past it: lock_mode 12 shows "NW
  // (12)", while 13 shows only the number.
  struct Row {
    uint32_t type;
    const char* field;
    char size;  // storage: '1', '2', '4', '8' bytes, 's' text
    uint64_t value;
    const char* text;
    const char* line;  // label and value as the block shows them
  };
  const Row rows[] = {
      {16, "lock_mode", '4', 5, "", "Lock mode = X (5)"},
      {16, "lock_mode", '4', 12, "", "Lock mode = NW (12)"},
      {16, "lock_mode", '4', 13, "", "Lock mode = 13"},
      {16, "lock_object_type", '4', 2, "", "Lock object type = Row (2)"},
      {16, "lock_status", '4', 2, "", "Lock status = Converting (2)"},
      {11, "lock_mode_requested", '4', 3, "", "Lock mode requested = S (3)"},
      {4, "appl_status", '4', 4, "", "Application status = UOW Waiting (4)"},
      {4, "appl_status", '4', 30, "", "Application status = Anonymous Block Wait (30)"},
      {4, "appl_status", '4', 31, "", "Application status = 31"},
      {6, "dcs_appl_status", '4', 103, "", "DCS application status = Waiting for Request (103)"},
      {13, "db_status", '4', 2, "", "Database status = Quiesced (2)"},
      {1, "db2_status", '4', 1, "", "Database manager status = Quiesce pending (1)"},
      {45, "tablespace_state", '4', 0, "", "Table space state = Normal (0x0)"},
      {45, "tablespace_state", '4', 0x28, "", "Table space state = Load pending, Backup pending (0x28)"},
      {45, "tablespace_state", '4', 0x20000008, "", "Table space state = Load pending, 0x20000000 (0x20000008)"},
      {17, "tablespace_type", '1', 1, "", "Table space type = SMS (1)"},
      {17, "tablespace_content_type", '1', 2, "", "Table space content type = System temporary data (2)"},
      {46, "hi_alert_state", '4', 3, "", "Alert state = Warning (3)"},
      {50001, "db2_rolled_up_alert_state", '4', 4, "", "Instance highest severity alert state = Alarm (4)"},
      {46, "hi_number", '4', 1008, "", "Health indicator = db.locklist_util (1008)"},
      {46, "hi_number", '4', 1021, "", "Health indicator = 1021"},
      {33, "stmt_type", '4', 2, "", "Statement type = Dynamic (2)"},
      {33, "stmt_operation", '4', 5, "", "Statement operation = Fetch (5)"},
      {15, "table_type", '4', 4, "", "Table type = Catalog (4)"},
      {5, "uow_comp_status", '4', 3, "", "UOW comp status = Rolled back (deadlock) (3)"},
      {4, "client_platform", '2', 18, "", "Client platform = Linux (18)"},
      {5, "lock_wait_time", '8', 415, "", "Lock wait time (ms) = 415"},
      {18, "pool_data_l_reads", '8', 9, "", "Pool data logical reads = 9"},
      {50020, "server_instance_name", 's', 0, "DB2     ", "Server instance name = DB2"},
      {50020, "server_instance_name", 's', 0, " DB2 ", "Server instance name =  DB2"},
  };
  // Counts rows per enumeration name. After the loop its size must equal the number of
  // enumerations, so each enumeration has at least one row.
  std::map<std::string, int> covered;  // every enumeration has a row
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    if (const Enumeration* e = FindFieldEnumeration(r.field)) ++covered[e->name];
    unsigned char* rec = Fresh(r.type);
    // The storage size picks the width Set copies, so a 1-, 2- or 4-byte field gets exactly its
    // own bytes.
    switch (r.size) {
      case '1': Set(rec, r.type, r.field, static_cast<uint8_t>(r.value)); break;
      case '2': Set(rec, r.type, r.field, static_cast<uint16_t>(r.value)); break;
      case '4': Set(rec, r.type, r.field, static_cast<uint32_t>(r.value)); break;
      case '8': Set(rec, r.type, r.field, r.value); break;
      default: SetText(rec, r.type, r.field, r.text); break;
    }
    const std::string block = Sunk<TextSink>(r.type, rec);
    // "Label = value": the label padded to 40 characters, as DB2 aligns its "=".
    const std::string line(r.line);
    // The label is the text before " = ". It is padded with blanks up to 40 characters but never
    // shortened. For example, "Lock mode" (9 characters) gets 31 blanks, then " = X (5)".
    const size_t eq = line.find(" = ");
    std::string label = line.substr(0, eq);
    label.resize(std::max<size_t>(label.size(), 40), ' ');
    EXPECT_NE(block.find("\n" + label + line.substr(eq) + "\n"), std::string::npos) << block;
  }
  size_t enumerations = 0;
  // Called only for the count it writes into `enumerations`.
  AllEnumerations(&enumerations);
  EXPECT_EQ(covered.size(), enumerations);
  // Every row of the text tables must be used by some field.
  EXPECT_EQ(UnusedTextTableRows(), std::vector<std::string>{});
  // Titles in words; the operating-system counters titled for their system.
  const struct {
    uint32_t type;
    std::string title;
  } titles[] = {{5, "Application"}, {50017, "Table space health"}, {16, "Lock"},
                {81, std::string(SystemName()) + " server counters"}};
  for (const auto& t : titles) {
    const std::string block = Sunk<TextSink>(t.type, Fresh(t.type));
    EXPECT_EQ(block.find(t.title + " (type " + std::to_string(t.type) + "), record 7\n"), 0u) << block;
  }
}

// Blocks go out in batches: many blocks through one sink, some of them
// statements whose text nearly fills a batch, come out each whole and in
// order, the same bytes as each block made alone (a block that did not fit
// the batch's room is made again after the batch went out, never cut or
// repeated).
TEST_F(PrinterTest, TextBlocksWholeAcrossBatches) {
  // Type 33 carries stmt_text, so each block's size follows the text's length.
  const uint32_t kT = 33;
  // Statement texts around the batch's size: a block that fits a batch with
  // little room to spare, and ones that fill most of it.
  const size_t texts[] = {10, 40 * 1024, LineBatch::kBytes - 4096, 1000, LineBatch::kBytes - 3000, 7};
  std::string expected;
  FILE* f = std::tmpfile();
  {
    TextSink sink(f);
    for (int i = 0; i < 120; ++i) {
      // For example, record 8 gets texts[2] + 8 = kBytes - 4096 + 8 bytes of 'i'.
      const size_t length = texts[i % (sizeof texts / sizeof texts[0])] + static_cast<size_t>(i);
      unsigned char* rec = Fresh(kT);
      SetText(rec, kT, "stmt_text", std::string(length, static_cast<char>('a' + i % 26)));
      // Varying stmt_operation changes which enumeration text the block shows, so block lengths
      // differ beyond the text's length.
      Set(rec, kT, "stmt_operation", static_cast<uint32_t>(i % 30));
      RecordPlace place;
      place.number = i + 1;
      place.type = kT;
      place.typeCount = i + 1;
      const RecordView view(rec, buffer_->capacity());
      ASSERT_TRUE(sink.Take(Desc(kT), view, place));
      // The same record through a fresh sink of its own gives the reference bytes for that block.
      FILE* alone = std::tmpfile();
      {
        // The one-record sink writes its batch when it is destroyed at the end of this block,
        // before Contents reads the file.
        TextSink one(alone);
        ASSERT_TRUE(one.Take(Desc(kT), view, place));
      }
      expected += Contents(alone);
      std::fclose(alone);
    }
  }
  const std::string got = Contents(f);
  std::fclose(f);
  // More than ten batches' worth of output, so many batch boundaries were crossed.
  EXPECT_GT(got.size(), 10 * LineBatch::kBytes);
  // A plain == keeps a mismatch from printing megabytes; only the two sizes are reported.
  EXPECT_TRUE(got == expected) << got.size() << " bytes, expected " << expected.size();
}

TEST_F(PrinterTest, FcmLineOfEightNumbersInDelMode) {
  SetMode(Mode::kDel);
  // The record is filled through the dxm_fcm struct directly, and every status byte is set to 'u',
  // so all five fields print.
  auto* r = reinterpret_cast<dxm_fcm*>(Fresh(2));
  r->buff_free = 10;
  r->buff_free_bottom = 20;
  r->node_number = 3;
  r->ch_free = 30;
  r->ch_free_bottom = 40;
  std::memset(r->status, 'u', sizeof r->status);
  // Record number, size 40, type 2, then the five fields in descriptor order.
  EXPECT_EQ(Print(r), "7, 40, 2, 10, 20, 3, 30, 40\n");
}

// In every record type's longest row of number columns, the row's set
// numbers (none, the first, the second, one in the middle, the last but one,
// the last) print in their own columns and every unset one leaves its column
// empty: a run of unset numbers ends exactly at the next set one.
TEST_F(PrinterTest, SetNumbersInsideRowsOfUnsetOnesKeepTheirColumns) {
  // For each record type, the test finds the longest run of consecutive integer columns. It then
  // checks that a single set number in the run lands in its own column while every other column in
  // the run stays empty.
  SetMode(Mode::kDel);
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  // Only the integer column kinds count; doubles, times and texts end a run.
  auto isNumber = [](ColumnKind c) {
    return c == ColumnKind::I16 || c == ColumnKind::U16 || c == ColumnKind::I32 || c == ColumnKind::U32 ||
           c == ColumnKind::I64 || c == ColumnKind::U64;
  };
  int rowsChecked = 0;
  for (int t = 0; t < count; ++t) {
    const RecordDesc& d = all[t];
    // Types without a header, or with a switch block, are skipped. A switch block also stops the
    // search for that type.
    bool plain = d.hasHeader;
    size_t bestStart = 0, bestLen = 0;
    // A new run is taken only when it is strictly longer, so among equally long runs the first one
    // found stays.
    for (size_t i = 0; i < d.fieldCount && plain; ++i) {
      if (d.fields[i].column == ColumnKind::SWITCH_BLOCK) plain = false;
      size_t len = 0;
      while (i + len < d.fieldCount && isNumber(d.fields[i + len].column)) ++len;
      if (len > bestLen) bestStart = i, bestLen = len;
    }
    // Runs shorter than three are skipped, and so is any descriptor that FindRecordDesc does not
    // return for its own type.
    if (!plain || bestLen < 3 || FindRecordDesc(d.type) != &d) continue;
    ++rowsChecked;
    // The line's column of each field: record number, size and type first.
    std::vector<size_t> column(d.fieldCount);
    // Columns 0 to 2 are the record number, size and type. A field of kind NONE takes no column
    // and shares the index of the next field that has one.
    size_t next = 3;
    for (size_t i = 0; i < d.fieldCount; ++i) {
      column[i] = next;
      if (d.fields[i].column != ColumnKind::NONE) ++next;
    }
    const size_t last = bestStart + bestLen - 1;
    // -1 sets no field. The other values set the first, second, middle, second-to-last and last
    // field of the run; with a run of 5 they are 0, 1, 2, 3 and 4.
    for (const long at : {-1L, 0L, 1L, static_cast<long>(bestLen / 2), static_cast<long>(bestLen) - 2,
                          static_cast<long>(bestLen) - 1}) {
      SCOPED_TRACE(std::string(d.structName) + " row " + std::to_string(bestStart) + ".." + std::to_string(last) +
                   ", set at " + std::to_string(at));
      unsigned char* rec = Fresh(d.type);
      // Used only when `at` is not negative.
      const size_t setField = bestStart + static_cast<size_t>(at);
      if (at >= 0) {
        const FieldDesc& f = d.fields[setField];
        // Each field's value is 1000 plus its index, so a number printed in the wrong column
        // cannot match. Field 12, for example, must print "1012".
        const uint64_t v = 1000 + setField;
        const ColumnKind c = f.column;
        // The copy width follows the column kind: 2, 8 or 4 bytes.
        const size_t width = c == ColumnKind::I16 || c == ColumnKind::U16 ? 2 : c == ColumnKind::I64 || c == ColumnKind::U64 ? 8 : 4;
        std::memcpy(rec + f.offset, &v, width);
        rec[d.statusOffset + setField] = 'u';
      }
      std::string line = Print(rec);
      ASSERT_FALSE(line.empty());
      // Drops the newline so the last column compares cleanly.
      line.pop_back();
      const std::vector<std::string> cols = Split(line, ", ");
      // The line must have exactly one column per counted field plus the three leading ones.
      ASSERT_EQ(cols.size(), next);
      for (size_t i = bestStart; i <= last; ++i) {
        const std::string want = at >= 0 && i == setField ? std::to_string(1000 + i) : "";
        EXPECT_EQ(cols[column[i]], want) << d.fields[i].name;
      }
    }
  }
  // Guards against the filter above skipping nearly every type and so testing nothing.
  EXPECT_GT(rowsChecked, 10);
}

TEST_F(PrinterTest, MissingNumbersLeaveOnlySeparators) {
  auto* r = reinterpret_cast<dxm_fcm*>(Fresh(2));
  r->buff_free = 10;
  // 65535, the largest u16, is the only marked field. buff_free has a value but no mark, so it
  // prints as missing.
  r->node_number = 65535;
  r->status[static_cast<int>(dxm_fcm_field::node_number)] = 'u';
  SetMode(Mode::kDel);
  // Each unset column leaves only its separator, so empty fields sit between the commas.
  EXPECT_EQ(Print(r), "7, 40, 2, , , 65535, , \n");
  SetMode(Mode::kPlain);
  // Plain mode pads the unset columns with blanks instead of separators.
  EXPECT_EQ(Print(r), "FCM     7)     40       2   65535  \n");
  SetMode(Mode::kSqlOnly);
  // SQL-only output has no "FCM     7)" prefix but keeps the columns.
  EXPECT_EQ(Print(r), "     40       2   65535  \n");
}

TEST_F(PrinterTest, PlainFirstColumnMissingWritesNothing) {
  // Type 10 (Agt): size, type, agent_pid; through the column writers directly.
  SetMode(Mode::kPlain);
  FILE* f = std::tmpfile();
  // The column writers run without LinePrtEventRec, so modes and the field count are set by hand.
  // A count of 0 makes the next column the line's first.
  LinePrinter().modes = CurrentLineModes();
  LinePrinter().fieldCount = 0;
  CurrentLine().Begin(f);
  uint32_t v = 5;
  // A '-' mark leaves the value unprinted. The line that follows holds only the second, set call's
  // text: the 5 right-aligned in eight characters.
  PrtNum('-', &v, kNumU32, 4);
  PrtNum('u', &v, kNumU32, 4);
  CurrentLine().End();
  EXPECT_EQ(Contents(f), "       5\n");
  std::fclose(f);
}

// A run of unset numbers goes out as one run of separators, in pieces of 32:
// the same bytes as one separator per column, at the start of a line (whose
// first column has none) and after other columns.
TEST_F(PrinterTest, RunOfSeparatorsEqualsOneSeparatorPerColumn) {
  // Both modes, since the separator differs between them.
  for (Mode m : {Mode::kPlain, Mode::kDel}) {
    SetMode(m);
    LinePrinter().modes = CurrentLineModes();
    // A count of 0 means the run starts the line, whose first column has no separator; 1 means a
    // column came before.
    for (uint16_t before : {0, 1}) {
      // Lengths around the 32-column pieces: one short of a piece, exactly one piece, one over,
      // two pieces, and two pieces plus one.
      for (size_t n : {size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{64}, size_t{65}}) {
        std::string lines[2];
        for (int run = 0; run < 2; ++run) {
          FILE* f = std::tmpfile();
          CurrentLine().Begin(f);
          LinePrinter().fieldCount = before;
          if (run == 1) {
            // Run 1 writes all n separators in one call; run 0 writes them one by one. The two
            // lines must be byte-identical.
            Separators(CurrentLine(), n);
          } else {
            for (size_t i = 0; i < n; ++i) Separator(CurrentLine());
          }
          // Either way, the field count grows by exactly n.
          EXPECT_EQ(LinePrinter().fieldCount, before + n);
          CurrentLine().End();
          lines[run] = Contents(f);
          std::fclose(f);
        }
        EXPECT_EQ(lines[1], lines[0]) << ModeName(m) << ", " << before << " columns before, run of " << n;
      }
    }
  }
}

struct NumCase {
  // The field's name, looked up in the descriptor of `type`.
  const char* field;
  uint32_t type;
  std::function<void(PrinterTest*, unsigned char*)> fill;
  // The DEL expectation is the whole column from Split, including any leading blank the writer
  // puts before it.
  const char* del;    // the column in DEL mode
  const char* plain;  // the column in plain mode
};

TEST_F(PrinterTest, NumericAndTimeKindsByColumn) {
  // The cases cover 64-bit values beyond 32 bits, u16, negative i32 and i16 minimums, doubles in
  // fixed and exponent form, char columns and time columns. A time column prints seconds followed
  // by six-digit microseconds: {12, 345} prints "12000345" and {0, 5} prints "0000005". Some cases
  // set the mark to '-' and still expect the value printed.
  const std::vector<NumCase> cases = {
      {"pool_cur_size", 40,
       [](PrinterTest* t, unsigned char* r) { t->Set<int64_t>(r, 40, "pool_cur_size", INT64_C(5000000000)); },
       "5000000000", "5000000000"},
      {"pool_max_size", 40,
       [](PrinterTest* t, unsigned char* r) { t->Set<int64_t>(r, 40, "pool_max_size", INT64_C(2147483648)); },
       "2147483648", "2147483648"},
      {"pool_watermark", 40, [](PrinterTest* t, unsigned char* r) { t->Set<int64_t>(r, 40, "pool_watermark", 12); },
       "12", "     12"},
      {"node_number", 40, [](PrinterTest* t, unsigned char* r) { t->Set<uint16_t>(r, 40, "node_number", 7); },
       "7", "    7"},
      {"tablespace_max_size", 45,
       [](PrinterTest* t, unsigned char* r) { t->Set<uint64_t>(r, 45, "tablespace_max_size", UINT64_MAX); },
       "18446744073709551615", "18446744073709551615"},
      {"tablespace_prefetch_size", 45,
       [](PrinterTest* t, unsigned char* r) { t->Set<int32_t>(r, 45, "tablespace_prefetch_size", -1); }, "-1",
       "     -1"},
      {"tablespace_rebalancer_start_time", 45,
       [](PrinterTest* t, unsigned char* r) {
         t->Set(r, 45, "tablespace_rebalancer_start_time", dxm_time{0, 5, 0}, '-');
       },
       "0000005", "0000005"},
      {"tablespace_rebalancer_restart_time", 45,
       [](PrinterTest* t, unsigned char* r) { t->Set(r, 45, "tablespace_rebalancer_restart_time", dxm_time{12, 345, 0}); },
       "12000345", "12000345"},
      {"tablespace_min_recovery_time", 45,
       [](PrinterTest* t, unsigned char* r) { t->Set(r, 45, "tablespace_min_recovery_time", dxm_time{1, 123456, 0}); },
       "1123456", "1123456"},
      {"dl_upper", 99, [](PrinterTest* t, unsigned char* r) { t->Set<int16_t>(r, 99, "dl_upper", -32768); },
       "-32768", "-32768"},
      {"cpuspeed", 98, [](PrinterTest* t, unsigned char* r) { t->Set<double>(r, 98, "cpuspeed", 12.5); },
       " 12.500000", " 12.500000"},
      {"cpuspeed", 98, [](PrinterTest* t, unsigned char* r) { t->Set<double>(r, 98, "cpuspeed", 2.5e-7); },
       " 0.000000", " 0.000000"},
      {"LogicalDisk_Avg_Disk_sec_per_Transfer", 83,
       [](PrinterTest* t, unsigned char* r) { t->Set<double>(r, 83, "LogicalDisk_Avg_Disk_sec_per_Transfer", 0.0125); },
       " 1.250000e-02", " 1.250000e-02"},
      {"entry_type", 97, [](PrinterTest* t, unsigned char* r) { t->Set<char>(r, 97, "entry_type", 'A', '-'); },
       " \"A\"", " A"},
      {"entry_type", 97, [](PrinterTest*, unsigned char*) {}, " \" \"", "  "},
      {"byte_order", 114, [](PrinterTest* t, unsigned char* r) { t->Set<uint32_t>(r, 114, "byte_order", 0, '-'); },
       "0", "      0"},
  };
  for (const NumCase& c : cases) {
    SetMode(Mode::kDel);
    unsigned char* rec = Fresh(c.type);
    c.fill(this, rec);
    std::vector<std::string> cols = Split(Print(rec), ", ");
    // Assumes each field before this one takes exactly one column; 3 accounts for the record
    // number, size and type.
    const size_t at = 3 + static_cast<size_t>(FieldIndex(c.type, c.field));  // rec num, size, type
    ASSERT_LT(at, cols.size()) << c.field;
    EXPECT_EQ(cols[at], c.del) << c.field << " (DEL)";
    // Plain mode: the same record through the column writer alone.
    SetMode(Mode::kPlain);
    FILE* f = std::tmpfile();
    LinePrinter().modes = CurrentLineModes();
    LinePrinter().record = RecordView(rec, buffer_->capacity());
    // A field count of 1 makes this column not the first, so the writer puts one blank before it.
    // That is the " " the expectation starts with.
    LinePrinter().fieldCount = 1;  // a later column: one blank separator
    CurrentLine().Begin(f);
    // A copy of the descriptor narrowed to this one field: `fields` points at it, and statusOffset
    // is moved by the field's index, so the status byte read for field 0 is this field's own.
    RecordDesc one = Desc(c.type);
    one.hasHeader = false;
    one.fields = &Desc(c.type).fields[FieldIndex(c.type, c.field)];
    one.fieldCount = 1;
    one.statusOffset = static_cast<uint16_t>(one.statusOffset + FieldIndex(c.type, c.field));
    PrtColumns(one, rec);
    CurrentLine().End();
    EXPECT_EQ(Contents(f), std::string(" ") + c.plain + "\n") << c.field << " (plain)";
    std::fclose(f);
  }
}

TEST_F(PrinterTest, SqlCodeColumn) {
  for (Mode m : {Mode::kDel, Mode::kPlain}) {
    SetMode(m);
    unsigned char* rec = Fresh(103);
    sqlca ca{};
    // A negative code prints with its sign and padding; zero is expected as "+0".
    ca.sqlcode = -204;
    Set(rec, 103, "sqlca", ca);
    std::string out = Print(rec);
    EXPECT_NE(out.find(m == Mode::kDel ? ",  -204, " : "  -204 "), std::string::npos) << out;
    ca.sqlcode = 0;
    Set(rec, 103, "sqlca", ca);
    out = Print(rec);
    EXPECT_NE(out.find(m == Mode::kDel ? ",  +0, " : "    +0 "), std::string::npos) << out;
  }
}

TEST_F(PrinterTest, SwitchBlockColumns) {
  SetMode(Mode::kDel);
  unsigned char* rec = Fresh(20);
  const RecordDesc& d = Desc(20);
  // The switch block is copied out, edited and copied back whole, so the record's other bytes stay
  // as InitRecord left them.
  const int i = FieldIndex(20, "switch_list");
  dxm_switch_list list;
  std::memcpy(&list, rec + d.fields[i].offset, sizeof list);
  // Only the lock switch is marked and given a set time of one day: 86400 seconds, which prints as
  // 02:00 local on 1970-01-02.
  list.sw[kSwLock].output_state = 1;
  list.sw[kSwLock].status[0] = 'u';
  list.sw[kSwLock].switch_set_time = dxm_time{86400, 0, 0};
  list.node_number = 2;
  // The status byte after the switch entries belongs to node_number.
  list.status[kSwitchCount] = 'u';
  std::memcpy(rec + d.fields[i].offset, &list, sizeof list);
  // The whole block's own mark is set here; it is unset again below.
  rec[d.statusOffset + i] = 'u';
  std::vector<std::string> cols = Split(Print(rec), ", ");
  // 26 columns are expected. The block starts at 3 + the field's index, so its columns are read
  // relative to `block`.
  ASSERT_EQ(cols.size(), 26u);
  const size_t block = 3 + static_cast<size_t>(i);
  EXPECT_EQ(cols[block + 0], "");      // uow output state missing
  EXPECT_EQ(cols[block + 1], "\"\"");  // uow set time 0
  // The lock switch's output state and set time sit eight and nine columns into the block.
  EXPECT_EQ(cols[block + 8], "1");
  EXPECT_EQ(cols[block + 9], "\"1970-01-02-02.00.00.000000\"");
  // node_number is the line's last column, so it still carries the newline.
  EXPECT_EQ(cols[block + 14], "2\n");
  // A block whose own mark is not set prints as missing values.
  rec[d.statusOffset + i] = '-';
  cols = Split(Print(rec), ", ");
  // With the block's own mark unset, the lock switch prints as missing even though its status byte
  // is set.
  EXPECT_EQ(cols[block + 8], "");
  EXPECT_EQ(cols[block + 9], "\"\"");
  EXPECT_EQ(cols[block + 14], "\n");
}

// Heading decisions over a sequence of records.
struct HeadingStep {
  // The record type printed at this step.
  uint32_t type;
  int32_t count;   // the type's counter in the monitor context
  bool heading;    // a heading line is expected before the data line
};

// Each case sets the three heading-related parms and runs a sequence of records, checking at each
// step whether a heading came first.
struct HeadingCase {
  const char* what;
  int16_t onTypeChange, noHeadings, sqlOnly;
  std::vector<HeadingStep> steps;
};

TEST_F(PrinterTest, HeadingDecisions) {
  const std::vector<HeadingCase> cases = {
      {"type change", 1, 0, 0, {{2, 1, true}, {2, 2, false}, {40, 5, true}, {2, 3, true}}},
      {"first of a type", 0, 0, 0, {{2, 1, true}, {2, 2, false}, {40, 1, true}, {40, 2, false}, {2, 3, false}}},
      {"no headings has no effect with type change", 1, 1, 0, {{2, 1, true}, {2, 2, false}, {40, 1, true}}},
      {"no headings alone", 0, 1, 0, {{2, 1, false}, {40, 1, false}}},
      {"SQL only: statement event has no first-of-type heading", 0, 0, 1, {{103, 1, false}, {102, 1, true}}},
      {"SQL only with type change", 1, 0, 1, {{103, 1, true}}},
      {"types 117, 50001, 50020 never", 1, 0, 0, {{117, 1, false}, {50001, 1, false}, {50020, 1, false}}},
      {"event type counted in its slot", 0, 0, 0, {{101, 1, true}, {101, 2, false}}},
  };
  for (const HeadingCase& c : cases) {
    SetMode(Mode::kDel);
    CurrentParms().headingOnTypeChange = c.onTypeChange;
    CurrentParms().noHeadings = c.noHeadings;
    CurrentParms().sqlOnly = c.sqlOnly;
    ApplyRunOptions(CurrentParms());
    // Cleared so the first record of each case counts as a change of type.
    LinePrinter().lastType = 0;
    int n = 0;
    for (const HeadingStep& s : c.steps) {
      unsigned char* rec = Fresh(s.type);
      // Counters are cleared at every step, and only the current type's slot is set. A type with
      // no slot writes 0 into slot 0.
      std::memset(info_.typeCount, 0, sizeof info_.typeCount);
      info_.typeCount[TypeSlot(s.type) < 0 ? 0 : TypeSlot(s.type)] = TypeSlot(s.type) < 0 ? 0 : s.count;
      std::string out = Print(rec);
      // In DEL mode a heading line starts with the quoted "rec num", so a heading counts only when
      // the output begins with it.
      const bool heading = out.rfind("\"rec num\"", 0) == 0;
      EXPECT_EQ(heading, s.heading) << c.what << " step " << n << ": " << out;
      ++n;
    }
  }
}

TEST_F(PrinterTest, HeadingLines) {
  SetMode(Mode::kDel);
  FILE* f = std::tmpfile();
  unsigned char* rec = Fresh(2);
  // The DEL heading quotes each name, including the three leading columns.
  EXPECT_EQ(PrtHeading(f, rec), 0);
  EXPECT_EQ(Contents(f),
            "\"rec num\", \"size\", \"type\", \"buff_free\", \"buff_free_bottom\", \"node_number\", "
            "\"ch_free\", \"ch_free_bottom\"\n");
  std::fclose(f);

  SetMode(Mode::kDelQuote);
  f = std::tmpfile();
  PrtHeading(f, rec);
  // Only the start is checked; it shows that the apostrophe replaces the double quote.
  EXPECT_EQ(Contents(f).substr(0, 20), "'rec num', 'size', '");
  std::fclose(f);

  SetMode(Mode::kPlain);
  f = std::tmpfile();
  rec = Fresh(46);
  PrtHeading(f, rec);
  // Plain headings put the names right after the abbreviation, separated by blanks.
  EXPECT_EQ(Contents(f), "Hlthsize type hi_number hi_value hi_time_stamp hi_alert_state hi_formula\n");
  std::fclose(f);

  SetMode(Mode::kSqlOnly);
  f = std::tmpfile();
  PrtHeading(f, rec);
  // SQL-only drops the abbreviation.
  EXPECT_EQ(Contents(f), "size type hi_number hi_value hi_time_stamp hi_alert_state hi_formula\n");
  std::fclose(f);

  SetMode(Mode::kPlain);
  f = std::tmpfile();
  rec = Fresh(1);
  PrtHeading(f, rec);
  std::string line = Contents(f);
  std::fclose(f);
  EXPECT_EQ(line.rfind("DB2size type ", 0), 0u) << line;
  // substr(3, size - 4) drops the three-character "DB2" and the final newline. The switch blocks'
  // columns are named as switch.member.
  std::vector<std::string> names = Split(line.substr(3, line.size() - 4), " ");
  ASSERT_EQ(names.size(), 50u);
  EXPECT_EQ(names[31], "post_threshold_hash_joins");
  EXPECT_EQ(names[32], "uow_sw.output_state");
  EXPECT_EQ(names[33], "uow_sw.switch_set_time");
  EXPECT_EQ(names[45], "timestamp_sw.switch_set_time");
  EXPECT_EQ(names[46], "node_number");
  EXPECT_EQ(names[47], "num_nodes_in_db2_instance");
}

// A run that alternates types writes a heading before every record; the
// repeated headings (kept from the first time) equal the first ones, and each
// heading is followed by its own data line.
TEST_F(PrinterTest, AlternatingTypesRepeatTheirHeadingsExactly) {
  SetMode(Mode::kDel);
  // Type-change headings are on, so each record in an alternating run gets one.
  CurrentParms().headingOnTypeChange = 1;
  ApplyRunOptions(CurrentParms());
  FILE* f = std::tmpfile();
  const uint32_t types[] = {2, 40, 2, 40};
  for (uint32_t t : types) {
    unsigned char* rec = Fresh(t);
    // The counters are set above 1, so no heading comes from being the first of a type.
    info_.typeCount[TypeSlot(t)] = 2;
    EXPECT_EQ(LinePrtEventRec(f, rec, PrintPositionOf(&info_, rec)), 0);
  }
  std::vector<std::string> lines = Split(Contents(f), "\n");
  std::fclose(f);
  // The expected layout is heading, data, heading, data, and so on, alternating type 2 and type
  // 40.
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0].rfind("\"rec num\", \"size\", \"type\", \"buff_free\"", 0), 0u) << lines[0];
  EXPECT_EQ(lines[2].rfind("\"rec num\", \"size\", \"type\", \"node_number\"", 0), 0u) << lines[2];
  // The repeated headings and data lines are identical to the first ones.
  EXPECT_EQ(lines[4], lines[0]);
  EXPECT_EQ(lines[6], lines[2]);
  EXPECT_EQ(lines[1], lines[5]);
  EXPECT_EQ(lines[3], lines[7]);
  EXPECT_EQ(lines[1].rfind("7, 40, 2,", 0), 0u) << lines[1];
}

TEST_F(PrinterTest, TypesWithoutHeadingHaveNoPrefix) {
  // These three types never get a heading, whatever the options.
  for (uint32_t type : {117u, 50001u, 50020u}) {
    SetMode(Mode::kPlain);
    CurrentParms().headingOnTypeChange = 1;
    ApplyRunOptions(CurrentParms());
    unsigned char* rec = Fresh(type);
    std::string out = Print(rec);
    EXPECT_EQ(out.find('\n'), out.size() - 1) << type;
    // No ')' means the plain record-counter prefix is absent.
    EXPECT_EQ(out.find(')'), std::string::npos) << type << ": " << out;
    SetMode(Mode::kDel);
    out = Print(rec);
    EXPECT_EQ(out.rfind("7, ", 0), 0u) << type;
  }
}

TEST_F(PrinterTest, UnknownTypeWritesOnlyTheLineStart) {
  SetMode(Mode::kDel);
  unsigned char* rec = Fresh(2);
  // Bytes 4 to 7 hold the type, so writing 3 makes the record claim a type that has no descriptor.
  uint32_t three = 3;
  std::memcpy(rec + 4, &three, 4);
  testing::internal::CaptureStderr();
  int16_t rc = 0;
  // Only the record number is written; the return code is 1 and the error goes to stderr.
  EXPECT_EQ(Print(rec, &rc), "7\n");
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " : unknown type 3\n");
  SetMode(Mode::kPlain);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Print(rec, &rc), "FCMn     7)\n");
  testing::internal::GetCapturedStderr();
}

TEST_F(PrinterTest, RecordCounterAndAbbreviationPrefix) {
  SetMode(Mode::kPlain);
  // A seven-digit counter fills the field after the short "DB" abbreviation.
  info_.recordCount = 1234567;
  unsigned char* rec = Fresh(100);
  std::string out = Print(rec);
  EXPECT_EQ(out.rfind("DB 1234567)", 0), 0u) << out;
  info_.recordCount = 12;
  rec = Fresh(5);
  out = Print(rec);
  EXPECT_EQ(out.rfind("App    12)", 0), 0u) << out;
}

// Column counts of every record type, heading and data line alike.
struct CountCase {
  uint32_t type;
  // Expected in DEL mode for both lines, without the leading record number.
  size_t columns;  // without the DEL record counter
};

TEST_F(PrinterTest, HeadingAndDataLineHaveTheSameColumnsForEveryType) {
  const CountCase counts[] = {
      {1, 50},   {2, 7},     {4, 30},   {5, 115},   {6, 27},   {7, 25},   {8, 22},  {10, 3},   {11, 16},
      {12, 24},  {13, 152},  {15, 14},  {16, 13},   {17, 55},  {18, 53},  {20, 25}, {28, 7},   {29, 7},
      {31, 14},  {32, 8},    {33, 44},  {34, 30},   {38, 2},   {40, 7},   {42, 12}, {43, 11},  {44, 3},
      {45, 29},  {46, 7},    {47, 6},   {48, 7},    {57, 8},   {81, 33},  {82, 8},  {83, 10},  {84, 10},
      {85, 8},   {90, 15},   {91, 67},  {92, 9},   {93, 9},   {97, 16},  {98, 83},   {99, 73},  {100, 131},
      {101, 100}, {102, 20}, {103, 45}, {104, 20}, {105, 10},  {106, 17}, {107, 43}, {108, 5},   {109, 3},
      {110, 19}, {111, 6},  {112, 49}, {113, 13}, {114, 10}, {117, 38},
      {50001, 6}, {50013, 5}, {50017, 3}, {50020, 10}, {50023, 5}, {50042, 3},
  };
  int descCount = 0;
  AllRecordDescs(&descCount);
  // The table must list every descriptor, so no type is left untested.
  EXPECT_EQ(static_cast<size_t>(descCount), sizeof counts / sizeof counts[0]);
  SetMode(Mode::kDel);
  for (const CountCase& c : counts) {
    unsigned char* rec = Fresh(c.type);
    FILE* f = std::tmpfile();
    LinePrinter().modes = CurrentLineModes();
    LinePrinter().record = RecordView(rec, buffer_->capacity());
    // Heading state is reset so the heading writer produces the heading line.
    CurrentHeading().hdrCount = 0;
    CurrentLine().Begin(f);
    EXPECT_EQ(xdprtlnh(c.type, rec, 0), 0);
    CurrentLine().End();
    // The field count is reset between the two lines so the data line's first column, like the
    // heading's, gets no separator.
    LinePrinter().fieldCount = 0;
    CurrentLine().Begin(f);
    EXPECT_EQ(xdprtln(c.type, RecordView(rec, buffer_->capacity()), 0), 0);
    CurrentLine().End();
    std::string both = Contents(f);
    std::fclose(f);
    size_t nl = both.find('\n');
    std::vector<std::string> head = Split(both.substr(0, nl), ", ");
    // The data line runs from after the first newline up to, but not including, the final one.
    std::vector<std::string> data = Split(both.substr(nl + 1, both.size() - nl - 2), ", ");
    EXPECT_EQ(head.size(), c.columns) << "heading of type " << c.type;
    EXPECT_EQ(data.size(), c.columns) << "data line of type " << c.type;
  }
}

TEST_F(PrinterTest, NumericColumnsReadTheirStorageWidth) {
  int n = 0;
  const RecordDesc* all = AllRecordDescs(&n);
  for (int t = 0; t < n; ++t) {
    for (int i = 0; i < all[t].fieldCount; ++i) {
      const FieldDesc& f = all[t].fields[i];
      // Checks that each numeric column kind reads the same number of bytes as its field's storage
      // holds.
      size_t width = 0, storage = 0;
      switch (f.column) {
        case ColumnKind::I16: case ColumnKind::U16: width = 2; break;
        case ColumnKind::I32: case ColumnKind::U32: case ColumnKind::I32_ALWAYS: width = 4; break;
        case ColumnKind::I64: case ColumnKind::U64: case ColumnKind::E: case ColumnKind::F: width = 8; break;
        case ColumnKind::X: case ColumnKind::C: width = 1; break;
        // Column kinds outside these groups are not checked.
        default: continue;
      }
      switch (f.storage) {
        case StorageKind::U8: case StorageKind::I8: case StorageKind::CHAR: storage = 1; break;
        case StorageKind::U16: case StorageKind::I16: storage = 2; break;
        case StorageKind::U32: case StorageKind::I32: storage = 4; break;
        // Any storage kind not listed counts as 8 bytes.
        default: storage = 8; break;
      }
      EXPECT_EQ(width, storage) << all[t].structName << "." << f.name;
    }
  }
}

TEST_F(PrinterTest, FullDiskEndsPrintingWithOneReport) {
  SetMode(Mode::kDel);
  // Every write to /dev/full fails with ENOSPC.
  FILE* f = std::fopen("/dev/full", "w");
  ASSERT_NE(f, nullptr);
  unsigned char* rec = Fresh(2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(LinePrtEventRec(f, rec, PrintPositionOf(&info_, rec)), kPrintOutputFailed);
  // After the first failure, output is marked failed, and the next record is refused in the same
  // way.
  EXPECT_TRUE(OutputFailed());
  EXPECT_EQ(LinePrtEventRec(f, rec, PrintPositionOf(&info_, rec)), kPrintOutputFailed);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error writing file"), std::string::npos) << out;
  // The second search starts just after the first match, so the report must appear exactly once.
  EXPECT_EQ(out.find("Error writing file", out.find("Error writing file") + 1), std::string::npos) << out;
  std::fclose(f);
}

TEST_F(PrinterTest, NoStreamPrintsNothing) {
  unsigned char* rec = Fresh(2);
  // A null stream is refused with the same code as a failed write.
  EXPECT_EQ(LinePrtEventRec(nullptr, rec, PrintPositionOf(&info_, rec)), kPrintOutputFailed);
}

TEST_F(PrinterTest, TextNeverReadPastTheRecord) {
  SetMode(Mode::kDel);
  unsigned char* rec = Fresh(46);
  const RecordDesc& d = Desc(46);
  const int i = FieldIndex(46, "hi_formula");
  // An offset beyond the used length, and a text without its NUL at the end.
  uint16_t bad = 60000;
  std::memcpy(rec + d.fields[i].offset, &bad, 2);
  rec[d.statusOffset + i] = 'u';
  std::string out = Print(rec);
  // The last column, hi_formula, must come out as an empty quoted text.
  EXPECT_EQ(out.substr(out.size() - 5), ", \"\"\n") << out;
}

// Time texts.
TEST(TimeText, TimestampIntervalFileTime) {
  FixTimeZone();
  char buf[kTimeTextSize];
  // Zero seconds prints as an empty text, whatever the microseconds.
  EXPECT_STREQ(FmtTimestamp(buf, 0, 123), "");
  // Times are local: one second past the epoch prints as 02:00:01 in the fixed zone.
  EXPECT_STREQ(FmtTimestamp(buf, 1, 0), "1970-01-01-02.00.01.000000");
  EXPECT_STREQ(FmtTimestamp(buf, 1700000000, 999998), "2023-11-15-00.13.20.999998");
  EXPECT_STREQ(FmtTimestamp(buf, 1700000000, 999999), "2023-11-15-00.13.20.999999");
  // A microsecond count of a million or more is printed as it stands, with seven or more digits.
  // It is not carried into the seconds, as the last case shows up to INT32_MAX.
  EXPECT_STREQ(FmtTimestamp(buf, 1700000000, 1000000), "2023-11-15-00.13.20.1000000");
  EXPECT_STREQ(FmtTimestamp(buf, 1700000000, 1002), "2023-11-15-00.13.20.001002");
  EXPECT_STREQ(FmtTimestamp(buf, 1700000000, -5), "2023-11-15-00.13.20");
  EXPECT_STREQ(FmtTimestamp(buf, UINT32_MAX, 2147483647), "2106-02-07-08.28.15.2147483647");
  EXPECT_STREQ(FmtInterval(buf, 0), "00.00.00");
  // Intervals under a day print as hh.mm.ss: 3723 = 1 h 2 min 3 s.
  EXPECT_STREQ(FmtInterval(buf, 3723), "01.02.03");
  // Whole days go in front with a "d".
  EXPECT_STREQ(FmtInterval(buf, 2 * 86400 + 5), "2d00.00.05");
  EXPECT_STREQ(FmtInterval(buf, 31535999), "364d23.59.59");
  // From 31536000 seconds (365 days) on, the value prints as a local time stamp instead of an
  // interval.
  EXPECT_STREQ(FmtInterval(buf, 31536000), "1971-01-01-02.00.00");
  // 1970-01-01 00:00:00 UTC as a file time, plus 1234567 units.
  const uint64_t ft = UINT64_C(116444736000000000) + 1234567;
  EXPECT_STREQ(FmtFileTime(buf, static_cast<uint32_t>(ft), static_cast<uint32_t>(ft >> 32)),
               "1970-01-01-02.00.00.1234567");
  EXPECT_STREQ(FmtFileTime(buf, 0, 0), "1601-01-01-02.00.00.0000000");
}

TEST(Delimited, WritersDirectly) {
  struct Case {
    const char* text;
    int delimiter;
    const char* out;
    int written;
  };
  // With no delimiter, an empty text prints "-" and blanks become '-'. With a delimiter, the text
  // is enclosed in it and any delimiter inside is doubled; bytes 0x7f and 0x1f become dots.
  // `written` counts the characters between the delimiters: "it's" gives "it''s", which is 5.
  const Case cases[] = {
      {"", kNoDelimiter, "-", 0},        {"a b", kNoDelimiter, "a-b", 3},
      {"", '"', "\"\"", 0},              {"a\"b", '"', "\"a\"\"b\"", 4},
      {"x\x7f\x1f", '\'', "'x..'", 3},    {"it's", '\'', "'it''s'", 5},
  };
  for (const Case& c : cases) {
    FILE* f = std::tmpfile();
    CurrentLine().Begin(f);
    EXPECT_EQ(PrtDelimited(CurrentLine(), c.text, c.delimiter), c.written) << c.text;
    CurrentLine().End();
    EXPECT_EQ(Contents(f), std::string(c.out) + "\n") << c.text;
    std::fclose(f);
  }
  FILE* f = std::tmpfile();
  CurrentLine().Begin(f);
  PrtBlankSub(CurrentLine(), "", ' ');
  PrtBlankSub(CurrentLine(), "", '-');
  PrtBlankSub(CurrentLine(), "a b\x80", '_');
  CurrentLine().End();
  // The blank in "a b" becomes the given '_' and 0x80 becomes a dot; the two empty texts add only
  // the single '-'.
  EXPECT_EQ(Contents(f), "-a_b.\n");
  std::fclose(f);
}

}  // namespace

namespace {

// The time stamp text agrees with the C library's local time around daylight
// saving changes and across time zone changes.
TEST(TimeText, AgreesWithLibraryAcrossZoneChanges) {
  // Zones with and without daylight saving, an offset with minutes, and UTC.
  const char* zones[] = {"CET-1CEST,M3.5.0,M10.5.0/3", "XYZ-2", "NST3:30NDT,M3.2.0,M11.1.0", "UTC0"};
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    // The second the previous zone formatted last, formatted again right
    // after the change, and the second after it: in the new zone's time.
    for (uint32_t t : {1700000001u, 1700000002u}) {
      time_t tt = t;
      std::tm tm{};
      localtime_r(&tt, &tm);
      char want[64];
      std::snprintf(want, sizeof want, "%04d-%02d-%02d-%02d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
      char got[kTimeTextSize];
      EXPECT_STREQ(FmtTimestamp(got, t, -1), want) << zone;
    }
    // Starts three hours before the change and steps 97 seconds 4000 times, about 108 hours, so
    // both sides of the change are covered.
    uint32_t s = 1616893200u - 3 * 3600;  // hours around 2021-03-28 01:00 UTC (CET change)
    for (int i = 0; i < 4000; ++i, s += 97) {
      // Besides `s`, a second series steps by 7 seconds and a third spreads over many years.
      for (uint32_t t : {s, 1636264800u + static_cast<uint32_t>(i) * 7u, static_cast<uint32_t>(i) * 100003u + 1u}) {
        time_t tt = t;
        std::tm tm{};
        localtime_r(&tt, &tm);
        char want[64];
        std::snprintf(want, sizeof want, "%04d-%02d-%02d-%02d.%02d.%02d.%06d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 42);
        char got[kTimeTextSize];
        // ASSERT stops at the first mismatch instead of reporting thousands of them.
        ASSERT_STREQ(FmtTimestamp(got, t, 42), want) << zone << " " << t;
      }
    }
    char last[kTimeTextSize];
    // Formats the second that the next zone checks first.
    FmtTimestamp(last, 1700000001u, -1);
  }
  FixTimeZone();
}

}  // namespace

namespace {

TEST(LinePrinterBounds, RecordShorterThanItsTypeIsRefused) {
  testsupport::TestContext context;  // a fresh session: reports print directly
  // 64 bytes is enough for a type-2 record, but not for type 5, which the type field claims below.
  RecordBuffer small(64);  // far below the App record's fixed part
  ASSERT_EQ(InitRecord(small.span(), 2), 0);
  uint32_t app = 5;
  std::memcpy(small.bytes() + 4, &app, 4);
  ResetParmsDefault(&CurrentParms());
  CurrentParms().delFormat = 1;
  ApplyRunOptions(CurrentParms());
  MonInfo info;
  info.recordCount = 1;
  FILE* f = std::tmpfile();
  testing::internal::CaptureStdout();
  // The printer refuses the record, returning 1 and reporting the size it needs.
  EXPECT_EQ(LinePrtEventRec(f, small.data(), PrintPositionOf(&info, small.data())), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("record of type 5 needs"), std::string::npos) << out;
  std::fclose(f);
}

}  // namespace

namespace {

// The column plan of every record type prints what the field-by-field path
// prints, in every mode, as a line's first columns and after its first,
// over records whose marks are all set, all unset, every other one, and
// changing by runs, with numbers across every width's limits.
TEST_F(PrinterTest, ColumnPlanOfEveryTypePrintsAsFieldByField) {
  // Runs one printer function on a fresh line and returns its text followed by the final field
  // count. This way the two paths must agree on both the bytes and the number of columns they
  // counted.
  auto columns = [&](void (*print)(const RecordDesc&, const unsigned char*), const RecordDesc& d,
                     const unsigned char* rec, uint16_t fieldCount) {
    FILE* f = std::tmpfile();
    LinePrinter().modes = CurrentLineModes();
    LinePrinter().record = RecordView(rec, buffer_->capacity());
    LinePrinter().fieldCount = fieldCount;
    CurrentLine().Begin(f);
    print(d, rec);
    const std::string counted = std::to_string(LinePrinter().fieldCount);
    CurrentLine().End();
    const std::string s = Contents(f) + counted;
    std::fclose(f);
    return s;
  };
  // Values around the limits of the number columns: 10^8 - 1 .. 10^8 + 1
  // (the digits' two paths), the extremes of every width, negatives.
  const uint64_t values[] = {0, 7, 99999999, 100000000, 100000001, 0x7fff, 0x8000, 0xffff, 0x7fffffff,
                             0x80000000, 0xffffffff, 0x7fffffffffffffff, 0x8000000000000000, ~uint64_t{0}};
  constexpr size_t kValues = sizeof values / sizeof values[0];
  const char* const patterns[] = {"all set", "all unset", "every other one", "runs"};
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  for (Mode m : {Mode::kDel, Mode::kPlain, Mode::kDelCsv, Mode::kDelQuote}) {
    SetMode(m);
    for (int r = 0; r < count; ++r) {
      const RecordDesc& d = all[r];
      for (size_t p = 0; p < 4; ++p) {
        unsigned char* rec = Fresh(d.type);
        for (int i = 0; i < d.fieldCount; ++i) {
          const FieldDesc& fd = d.fields[i];
          // Patterns by field index: all set, none set, even indices set, and runs of three
          // alternating, where fields 3 to 5 and 9 to 11 are set while 0 to 2 and 6 to 8 are not.
          const bool set = p == 0 || (p == 2 && i % 2 == 0) || (p == 3 && (i / 3) % 2 == 1);
          rec[d.statusOffset + i] = static_cast<unsigned char>(set ? kMarkSet : kMarkUnset);
          // Texts are written only for set fields; an unset one keeps the empty text InitRecord
          // left.
          if (fd.storage == StorageKind::STRING) {
            if (set) SetText(rec, d.type, fd.name, "a \"b\"");
            continue;
          }
          // These storages keep the values Fresh gave them; only the integer storages receive test
          // values.
          if (fd.storage == StorageKind::SQLCA || fd.storage == StorageKind::SWITCHES ||
              fd.storage == StorageKind::DOUBLE || fd.storage == StorageKind::TIME ||
              fd.storage == StorageKind::ELAPSED) {
            continue;
          }
          // The index is shifted by the pattern, so a field sees a different value under each
          // pattern.
          const uint64_t v = values[(static_cast<size_t>(i) + p) % kValues];
          std::memcpy(rec + fd.offset, &v, StorageBytes(fd.storage));
        }
        // As the line's first columns (count 0) and after one column (count 1), since the first
        // column has no separator.
        for (uint16_t first : {0, 1}) {
          EXPECT_EQ(columns(PrtColumns, d, rec, first), columns(PrtColumnsByField, d, rec, first))
              << d.structName << ", " << patterns[p] << ", " << ModeName(m) << ", field count " << first;
        }
      }
    }
  }
}

}  // namespace
