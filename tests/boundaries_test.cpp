// Limits, rooms and lengths at each side of their edge: option value lengths,
// message texts, the snapshot buffer's request and growth limit, time
// elements of every short length, the room of a record for converting and
// printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "acquire/server/snap_buffer.h"
#include "acquire/server/snap_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "output/line_printer.h"
#include "io/time_text.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/cfg_convert.h"
#include "stream/raw_config.h"
#include "stream/v5in.h"
#include "stream_fixture.h"
#include "support/snap_fixture.h"
#include "support/test_context.h"

namespace {

// Captures what `fn` writes to standard output.
template <typename Fn>
std::string Stdout(Fn fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

TEST(Boundaries, TextOptionValueLengths) {
  testsupport::TestContext context;
  struct Option {
    const char* name;
    size_t max;
  };
  const Option options[] = {{"-DB", 8}, {"-NODE", 8}, {"-USER", 128}, {"-PW", 128}, {"-CFG", 255}};
  for (const Option& o : options) {
    for (size_t len : {o.max - 1, o.max, o.max + 1}) {
      std::string value(len, 'v');
      std::vector<char*> args = {CurrentParms().programName, const_cast<char*>(o.name),
                                 const_cast<char*>(value.c_str()), nullptr};
      ResetParmsDefault(&CurrentParms());
      int16_t rc = 0;
      Stdout([&] { rc = parms(3, args.data(), &CurrentParms()); });
      EXPECT_EQ(rc, len <= o.max ? kParseOk : kParseTooLong) << o.name << " " << len;
    }
  }
}

TEST(Boundaries, MessageTextsFitTheirBufferUpTo511Characters) {
  for (size_t len : {510u, 511u, 512u}) {
    std::string text(len, 'm');
    std::string out = Stdout([&] { ReportNoteF("rtn", "%s", text.c_str()); });
    const bool reported = out.find("overflowed maximum (512)") != std::string::npos;
    EXPECT_EQ(reported, len > 511) << len;
    EXPECT_NE(out.find(std::string(len > 511 ? 511 : len, 'm') + "\n"), std::string::npos) << len;
  }
}

class SnapBufferBoundaries : public snaptest::SnapFixture {};

TEST_F(SnapBufferBoundaries, RequestAgainstTheBufferSize) {
  for (uint32_t delta : {0u, 1u, 2u}) {  // request = size - 1, size, size + 1
    ResetSnapState(testsupport::SnapSide());
    CurrentSourceOptions().memorySize = 4096;
    ASSERT_EQ(allocSnapshot(testsupport::SnapSide(), 4096), 0);
    const int32_t request = static_cast<int32_t>(4096 + delta) - 1;
    Stdout([&] { EXPECT_EQ(allocSnapshot(testsupport::SnapSide(), request), 0); });
    EXPECT_EQ(SessionSnap().bufferSize, request <= 4096 ? 4096u : 8192u) << request;
  }
}

TEST(Boundaries, GrowthLimitOfTheSnapshotBuffer) {
  constexpr uint32_t kMB = 1024 * 1024;
  const struct {
    uint32_t size;
    bool mayGrow;
  } cases[] = {{128 * kMB, true}, {129 * kMB - 1, true}, {129 * kMB, false}};
  for (const auto& c : cases) EXPECT_EQ(SnapBufferMayGrow(c.size), c.mayGrow) << c.size;
}

using streamtest::StreamTest;

// A time's seconds child of every length around its four bytes.
TEST_F(StreamTest, TimeChildrenShorterOrLongerThanAWord) {
  const uint8_t bytes[5] = {0x10, 0x20, 0x30, 0x40, 0x50};
  for (size_t n = 1; n <= 5; ++n) {
    StreamEncoder e;
    e.BeginGroup(4).BeginGroup(201).Element(kTypeUint32, 300, bytes, n).U32(301, 7).EndGroup()
        .EndGroup();
    ASSERT_EQ(ConvertOne(e.Take()), 0) << n;
    const dxm_time t = Rec<dxm_appl_info>()->status_change_time;
    EXPECT_EQ(t.seconds, n >= 4 ? 0x40302010u : 0u) << n;
    EXPECT_EQ(t.microsec, 7) << n;
  }
}

// Successive seconds, walked up and then down, print as the C library says:
// the time text cache moves the time of day on only where the day and the
// offset stay. Across a summer time change at 02:07 local (inside a 15-minute
// block of the cache, walked from the block before), and across local
// midnights at and off a block's edge (a zone 19 min 32 s off UTC).
TEST(Boundaries, SuccessiveSecondsAroundCacheEdgesPrintAsTheCLibrarySays) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  const uint32_t change = 1774746420u;  // 2026-03-29 02:07 XST (01:07 UTC)
  const struct {
    const char* zone;
    uint32_t from, to;
  } walks[] = {
      {"XST-1XDT,M3.5.0/2:07,M10.5.0/3", change - 420 - 3, change + 3},
      {"XST-1XDT,M3.5.0/2:07,M10.5.0/3", 1774566000u - 3, 1774566000u + 3},  // 2026-03-27 00:00 XST
      {"ODD-0:19:32", 1774568428u - 3, 1774568428u + 3},                      // 2026-03-27 00:00 ODD
  };
  char buf[kTimeTextSize];
  for (const auto& w : walks) {
    setenv("TZ", w.zone, 1);
    tzset();
    for (uint32_t i = 0; i <= 2 * (w.to - w.from); ++i) {
      const uint32_t t = i <= w.to - w.from ? w.from + i : w.to - (i - (w.to - w.from));
      std::tm tm{};
      time_t tt = t;
      localtime_r(&tt, &tm);
      char want[64];
      std::strftime(want, sizeof want, "%Y-%m-%d-%H.%M.%S.000000", &tm);
      ASSERT_STREQ(FmtTimestamp(buf, t, 0), want) << w.zone << " " << t;
    }
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// The room of a record at each side of what a converter needs: the fixed
// part, the fixed part and the shared empty text, and the whole converted
// record (its last text filling the last byte, or one byte over). Too small is
// refused with nothing written past the header words; enough converts exactly
// as in a large buffer; a little short cuts the last text inside the room.
// Each converted record then prints from a buffer of exactly its used length.
uint32_t SizeWord(const unsigned char* rec) {
  uint32_t v;
  std::memcpy(&v, rec, sizeof v);
  return v;
}

// The DEL line of a record handed out at `rec` (its size word is its room).
std::string PrintedLine(const unsigned char* rec, int16_t* rc) {
  testsupport::TestContext context;
  ResetParmsDefault(&CurrentParms());
  CurrentParms().delFormat = 1;
  CurrentParms().noHeadings = 1;
  ApplyRunOptions(CurrentParms());
  MonInfo info;
  info.recordCount = 1;
  FILE* f = std::tmpfile();
  *rc = LinePrtEventRec(f, rec, PrintPositionOf(&info, rec));
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  std::fclose(f);
  return s;
}

class RecordRoom : public streamtest::StreamTest {};

TEST_F(RecordRoom, ConvertAndPrintAtTheRoomLimits) {
  StreamEncoder e;
  e.BeginGroup(4).U32(302, 17).Char(313, "db2bp").Char(314, "*LOCAL.DB2.1").EndGroup();
  const std::vector<uint8_t> group = e.Take();
  std::vector<uint8_t> event(76, ' ');  // a version 5 table event, version 4
  const uint32_t eventWords[2] = {76, 3};
  std::memcpy(event.data(), eventWords, sizeof eventWords);
  std::memcpy(event.data() + 8, "TABLE1", 6);
  std::memcpy(event.data() + 28, "SCHEMA", 6);
  std::vector<uint8_t> alert(kRawCfgKinds[0].length, ' ');  // instance alert settings
  const uint32_t alertWords[2] = {kRawCfgKinds[0].length, kRawAlertDbm};
  std::memcpy(alert.data(), alertWords, sizeof alertWords);
  std::memcpy(alert.data() + kRawAlertNamePos, "DB2INST1", 8);
  struct Converter {
    const char* what;
    uint32_t type;
    std::function<int16_t(RecordSpan)> run;
  };
  const Converter converters[] = {
      {"stream", 4, [&](RecordSpan r) {
         ResetStream();
         return ReadStream(r, group.data(), group.size());
       }},
      {"version 5 event", 102, [&](RecordSpan r) { return convertV5Rec(r, event.data(), event.size(), 4); }},
      {"raw configuration", 90, [&](RecordSpan r) { return ConvertRawCfg(r, alert.data(), alert.size()); }},
  };
  constexpr size_t kGuard = 16;
  constexpr unsigned char kFill = 0x5a;
  for (const Converter& c : converters) {
    const RecordDesc& desc = *FindRecordDesc(c.type);
    const size_t fixed = desc.fixedSize;
    const size_t need = RecordRoomNeeded(desc);
    ASSERT_EQ(need, fixed + 1) << c.what;  // every one has texts
    RecordBuffer ref(65536);
    testing::internal::CaptureStdout();
    const int16_t refRc = c.run(ref.span());
    int16_t refPrintRc = 0;
    const std::string refLine = PrintedLine(ref.bytes(), &refPrintRc);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(refRc, 0) << c.what;
    ASSERT_EQ(refPrintRc, 0) << c.what;
    const size_t whole = SizeWord(ref.bytes());
    ASSERT_GT(whole, need + 2) << c.what;
    for (size_t room : {fixed - 1, fixed, fixed + 1, whole - 1, whole, whole + 1}) {
      SCOPED_TRACE(std::string(c.what) + " room " + std::to_string(room) + " (fixed part " +
                   std::to_string(fixed) + ", whole " + std::to_string(whole) + ")");
      std::vector<unsigned char> buf(room + kGuard, kFill);
      testing::internal::CaptureStdout();
      const int16_t rc = c.run(RecordSpan(buf.data(), room));
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(std::all_of(buf.begin() + room, buf.end(), [](unsigned char b) { return b == kFill; }));
      if (room < need) {
        EXPECT_NE(rc, 0) << out;
        EXPECT_TRUE(std::all_of(buf.begin() + sizeof(dxm_header), buf.end(),
                                [](unsigned char b) { return b == kFill; }));
        continue;
      }
      EXPECT_EQ(rc, 0) << out;
      const size_t used = SizeWord(buf.data());
      EXPECT_EQ(used, std::min(room, whole));
      if (room >= whole) {
        EXPECT_EQ(std::memcmp(buf.data(), ref.bytes(), whole), 0);
        EXPECT_EQ(out, "");  // nothing cut, nothing reported
      }
      // Printed from a buffer of exactly its used length.
      std::unique_ptr<unsigned char[]> exact(new unsigned char[used]);
      std::memcpy(exact.get(), buf.data(), used);
      int16_t printRc = 1;
      testing::internal::CaptureStdout();
      const std::string line = PrintedLine(exact.get(), &printRc);
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(printRc, 0);
      if (room >= whole) {
        EXPECT_EQ(line, refLine);
      } else if (room + 1 == whole) {
        // One text byte cut; the size column shows the used length.
        EXPECT_EQ(line.size() + 1 + std::to_string(whole).size() - std::to_string(used).size(),
                  refLine.size())
            << line;
      }
    }
  }
}

// The printer takes a record's size word as its room: below the fixed part of
// the type it is refused; at the fixed part (the texts' shared empty text
// outside it) and above it prints as from a large buffer.
TEST(Boundaries, PrintedRecordAgainstItsFixedPart) {
  for (uint32_t type : {4u, 5u, 102u}) {
    RecordBuffer ref(65536);
    ASSERT_EQ(InitRecord(ref.span(), type), 0);
    const size_t fixed = FindRecordDesc(type)->fixedSize;
    for (size_t room : {fixed - 1, fixed, fixed + 1}) {
      SCOPED_TRACE(std::to_string(type) + " room " + std::to_string(room));
      const uint32_t size = static_cast<uint32_t>(room);
      std::memcpy(ref.bytes(), &size, sizeof size);
      std::unique_ptr<unsigned char[]> exact(new unsigned char[room]);
      std::memcpy(exact.get(), ref.bytes(), room);
      int16_t rc = 1, refRc = 1;
      testing::internal::CaptureStdout();
      const std::string refLine = PrintedLine(ref.bytes(), &refRc);
      const std::string line = PrintedLine(exact.get(), &rc);
      const std::string out = testing::internal::GetCapturedStdout();
      if (room < fixed) {
        EXPECT_EQ(rc, 1);
        EXPECT_NE(out.find("needs"), std::string::npos) << out;
      } else {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(refRc, 0);
        EXPECT_EQ(line, refLine);
      }
    }
  }
}

}  // namespace
