// The table-driven converter and the value readers: times, texts, characters,
// switch lists, the sqlca group, configuration records, the dispatch.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "stream_fixture.h"

namespace {

using streamtest::StreamTest;

TEST_F(StreamTest, ApplicationInformationMemberFillsEveryField) {
  StreamEncoder e;
  e.BeginGroup(4)
      .U32(302, 17).U32(310, 3).U32(311, 1208).Time(201, 1700000000u, 123456)
      .Char(313, "db2bp").Char(314, "*LOCAL.DB2.231207").Char(315, "0001").Char(316, "DB2INST1")
      .Char(317, "NODE1").Char(318, "SQL09074").Char(319, "SAMPLE").Char(320, "SAMPLE2")
      .Char(321, "SAMPLEDB").Char(322, "/db2/path").U32(323, 1).U32(324, 0).U32(325, 2)
      .Char(326, "EXEC").Char(327, "CORR").U32(328, 4242).U16(329, 18).U16(330, 1).U16(331, 49)
      .I32(332, -9).Char(368, "tpuser").Char(369, "tpwks").Char(370, "tpapp").Char(371, "Zacc")
      .EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  const auto* r = Rec<dxm_appl_info>();
  EXPECT_EQ(r->agent_id, 17u);
  EXPECT_EQ(r->codepage_id, 1208u);
  EXPECT_EQ(r->status_change_time.seconds, 1700000000u);
  EXPECT_EQ(r->status_change_time.microsec, 123456);
  EXPECT_STREQ(Text(&dxm_appl_info::appl_id), "*LOCAL.DB2.231207");
  EXPECT_STREQ(Text(&dxm_appl_info::db_path), "/db2/path");
  EXPECT_STREQ(Text(&dxm_appl_info::tpmon_client_app), "tpapp");
  EXPECT_EQ(r->client_pid, 4242u);
  EXPECT_EQ(r->client_platform, 18);
  EXPECT_EQ(r->country_code, 49);
  EXPECT_EQ(r->coord_agent_pid, -9);
  EXPECT_EQ(r->tpmon_acc_str, 'Z');
  const RecordDesc* d = FindRecordDesc(4);
  for (int i = 0; i < d->fieldCount; ++i) EXPECT_EQ(Mark(4, i), kMarkSet) << d->fields[i].name;
}

TEST_F(StreamTest, LaterOccurrenceWinsAndUnknownIdsArePassedOver) {
  StreamEncoder e;
  e.BeginGroup(4).Char(313, "first").U32(999, 5).BeginGroup(600).U32(302, 99).EndGroup()
      .Char(313, "second").EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  EXPECT_STREQ(Text(&dxm_appl_info::appl_name), "second");
  // The id of a nested unknown group's child is not looked at.
  EXPECT_EQ(Mark(4, "agent_id"), kMarkUnset);
}

TEST_F(StreamTest, UnconvertibleNumberStoresZeroAndMarksTheField) {
  StreamEncoder e;
  e.BeginGroup(4).U8(302, 7).Element(kTypeUint32, 310, "\1\2", 2).EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  EXPECT_EQ(Rec<dxm_appl_info>()->agent_id, 0u);
  EXPECT_EQ(Mark(4, "agent_id"), kMarkSet);
  EXPECT_EQ(Rec<dxm_appl_info>()->appl_status, 0u);
  EXPECT_EQ(Mark(4, "appl_status"), kMarkSet);
}

TEST_F(StreamTest, OneByteFieldsKeepTheLowEightBits) {
  StreamEncoder e;
  e.BeginGroup(17).Char(557, "USERSPACE1").U32(691, 0x1FF).U16(692, 2).EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  EXPECT_EQ(Rec<dxm_tablespace>()->tablespace_type, 0xFF);
  EXPECT_EQ(Rec<dxm_tablespace>()->tablespace_content_type, 2);
}

TEST_F(StreamTest, TimeChildrenAreTakenByPosition) {
  struct Case {
    const char* what;
    bool secondsFirst;
    bool both;
    uint32_t seconds;
    int32_t microsec;
  };
  const Case cases[] = {
      {"in order", true, true, 1000, 7},
      {"reversed", false, true, 0, 0},
      {"seconds only", true, false, 1000, 0},
  };
  for (const Case& c : cases) {
    StreamEncoder e;
    e.BeginGroup(4).BeginGroup(201);
    if (c.secondsFirst) e.U32(300, 1000); else e.U32(301, 7);
    if (c.both) { if (c.secondsFirst) e.U32(301, 7); else e.U32(300, 1000); }
    e.EndGroup().EndGroup();
    ASSERT_EQ(ConvertOne(e.Take()), 0) << c.what;
    EXPECT_EQ(Rec<dxm_appl_info>()->status_change_time.seconds, c.seconds) << c.what;
    EXPECT_EQ(Rec<dxm_appl_info>()->status_change_time.microsec, c.microsec) << c.what;
    EXPECT_EQ(Mark(4, "status_change_time"), kMarkSet) << c.what;
  }
}

TEST_F(StreamTest, CharacterFieldTakesTheFirstByte) {
  StreamEncoder e;
  e.BeginGroup(11).Char(550, "YES").EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  EXPECT_EQ(Rec<dxm_lock_wait>()->lock_escalation, 'Y');
}

// A collected group with a switch list: entries 22..27 as given, then the node number.
std::vector<uint8_t> SwitchStream(bool withTimestampSwitch, bool allSix) {
  StreamEncoder e;
  e.BeginGroup(20).U32(303, 1).BeginGroup(21);
  for (uint16_t id = 22; id <= 27; ++id) {
    if (!allSix && id != 23) continue;
    e.BeginGroup(id).U32(344, id - 21u).Time(230, 1000u + id, id).EndGroup();
  }
  if (withTimestampSwitch) e.BeginGroup(38).U32(344, 1).Time(230, 5, 5).EndGroup();
  e.U16(307, 12).EndGroup().EndGroup();
  return e.Take();
}

TEST_F(StreamTest, SwitchListWithTheTimestampSwitch) {
  ASSERT_EQ(HandOutAll(SwitchStream(true, true)).size(), 1u);
  const dxm_switch_list& l = Rec<dxm_collected>()->switch_list;
  for (int i = kSwUow; i <= kSwSort; ++i) {
    EXPECT_EQ(l.status[i], kMarkSet) << i;
    EXPECT_EQ(l.sw[i].output_state, static_cast<uint32_t>(i + 1)) << i;
    EXPECT_EQ(l.sw[i].switch_set_time.seconds, 1022u + i) << i;
    EXPECT_EQ(l.sw[i].status[0], kMarkSet);
    EXPECT_EQ(l.sw[i].status[1], kMarkSet);
  }
  // The time-stamp switch fills the seventh entry.
  EXPECT_EQ(l.status[kSwTimestamp], kMarkSet);
  EXPECT_EQ(l.sw[kSwTimestamp].output_state, 1u);
  EXPECT_EQ(l.sw[kSwTimestamp].switch_set_time.seconds, 5u);
  EXPECT_EQ(l.sw[kSwTimestamp].status[0], kMarkSet);
  EXPECT_EQ(l.node_number, 12);
  EXPECT_EQ(l.status[kSwitchCount], kMarkSet);
  EXPECT_EQ(Mark(20, "switch_list"), kMarkSet);
}

TEST_F(StreamTest, SwitchListWithoutTimestampSwitchMarksAllSix) {
  ASSERT_EQ(HandOutAll(SwitchStream(false, false)).size(), 1u);
  const dxm_switch_list& l = Rec<dxm_collected>()->switch_list;
  for (int i = kSwUow; i <= kSwSort; ++i) EXPECT_EQ(l.status[i], kMarkSet) << i;
  EXPECT_EQ(l.sw[kSwStatement].output_state, 2u);
  EXPECT_NE(l.sw[kSwUow].status[0], kMarkSet);  // a missing entry group leaves its entry as it was
  EXPECT_EQ(l.node_number, 12);
}

TEST_F(StreamTest, SwitchGroupHandedOutAloneIsASwitchEntry) {
  StreamEncoder e;
  e.BeginGroup(38).U32(344, 1).Time(230, 77, -1).EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  const auto* sw = Rec<dxm_timestamp_sw>();
  EXPECT_EQ(sw->output_state, 1u);
  EXPECT_EQ(sw->switch_set_time.seconds, 77u);
  EXPECT_EQ(sw->status[0], kMarkSet);
  EXPECT_EQ(sw->status[1], kMarkSet);
}

TEST_F(StreamTest, SqlcaGroupIsReadByPosition) {
  StreamEncoder e;
  const int32_t errd[6] = {1, 2, 3, 4, 5, 6};
  std::string longText(100, 'm');
  e.BeginGroup(103).Char(314, "APPL").BeginGroup(576)
      .I32(565, 136).I32(577, -911).I16(578, 2).Char(579, longText).Char(580, "SQLRI01F")
      .Blob(581, errd, sizeof errd).Char(582, "W").Char(583, "40001").Char(603, "SQLCA   ")
      .EndGroup().EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  const sqlca& s = Rec<dxm_event_stmt>()->sqlca;
  EXPECT_EQ(Mark(103, "sqlca"), kMarkSet);
  EXPECT_EQ(s.sqlcabc, 136);
  EXPECT_EQ(s.sqlcode, -911);
  EXPECT_EQ(s.sqlerrml, 2);
  EXPECT_EQ(std::string(s.sqlerrmc, 70), std::string(70, 'm'));
  EXPECT_EQ(std::string(s.sqlerrp, 8), "SQLRI01F");
  EXPECT_EQ(s.sqlerrd[5], 6);
  EXPECT_EQ(s.sqlwarn[0], 'W');
  EXPECT_EQ(std::string(s.sqlstate, 5), "40001");
  EXPECT_EQ(std::string(s.sqlcaid, 8), "SQLCA   ");
  EXPECT_STREQ(Text(&dxm_event_stmt::appl_id), "APPL");
}

TEST_F(StreamTest, SqlcaChildOutOfPlaceIsNotCopied) {
  StreamEncoder e;
  e.BeginGroup(103).BeginGroup(576).I32(577, -1).I32(565, 136).EndGroup().EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  const sqlca& s = Rec<dxm_event_stmt>()->sqlca;
  EXPECT_EQ(s.sqlcode, 0);  // 577 came first, where 565 belongs
  EXPECT_EQ(s.sqlcabc, 0);  // 565 came second, where 577 belongs
}

TEST_F(StreamTest, ConfigurationRecordsUseTheirOwnElementIds) {
  StreamEncoder e;
  const double speed = 3.5e-7;
  e.BeginGroup(98).Char(61201, "DB2").U16(61202, 4).Blob(61205, &speed, sizeof speed).EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  const auto* r = Rec<dxm_dbm_cfg>();
  EXPECT_STREQ(Text(&dxm_dbm_cfg::cfgdbm_name), "DB2");
  EXPECT_EQ(r->nodetype, 4);
  EXPECT_DOUBLE_EQ(r->cpuspeed, speed);

  StreamEncoder dir;
  dir.BeginGroup(97).Char(61101, "SAMPLE").Char(61109, "0").I16(61113, -1).EndGroup();
  ASSERT_EQ(ConvertOne(dir.Take()), 0);
  EXPECT_STREQ(Text(&dxm_db_dir::alias), "SAMPLE");
  EXPECT_EQ(Rec<dxm_db_dir>()->entry_type, '0');
  EXPECT_EQ(Rec<dxm_db_dir>()->cat_nodenum, -1);

  StreamEncoder alert;
  alert.BeginGroup(90).Char(61001, "inst").U64(61013, 5000000000ull).EndGroup();
  ASSERT_EQ(ConvertOne(alert.Take()), 0);
  EXPECT_EQ(Rec<dxm_alert_dbm_cfg>()->db2_mon_heap_utilization_sensitivity, 5000000000ull);
}

TEST_F(StreamTest, HealthIndicatorUsesHealthElementIds) {
  StreamEncoder e;
  e.BeginGroup(46).U32(55001, 7).I64(55002, -3).Time(245, 99, 1).U32(55003, 2)
      .Char(55101, "a+b").EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  const auto* r = Rec<dxm_health_indicator>();
  EXPECT_EQ(r->hi_number, 7u);
  EXPECT_EQ(r->hi_value, -3);
  EXPECT_EQ(r->hi_time_stamp.seconds, 99u);
  EXPECT_EQ(r->hi_alert_state, 2u);
  EXPECT_STREQ(Text(&dxm_health_indicator::hi_formula), "a+b");
}

// The number of element ids each member converts.
TEST(V6Members, EveryMemberConvertsItsElements) {
  const struct {
    uint32_t type;
    int elements;
  } members[] = {
      {1, 34},  {2, 5},    {4, 28},   {5, 113},  {6, 25},  {7, 23},   {8, 20},   {10, 1},
      {11, 14}, {12, 22},  {13, 150}, {15, 12},  {16, 11}, {17, 53},  {18, 51},  {20, 9},
      {28, 5},  {29, 5},   {31, 12},  {32, 6},   {33, 42}, {34, 28},  {38, 2},   {40, 5},
      {42, 10}, {43, 9},   {44, 1},   {45, 27},  {46, 5},  {47, 4},   {48, 5},   {57, 6},
      {90, 13}, {97, 14},  {98, 81},  {99, 71},  {100, 129}, {101, 98}, {102, 18}, {103, 43},
      {104, 18}, {105, 8}, {106, 15}, {107, 41}, {108, 3},  {109, 1}, {110, 17}, {111, 4}, {112, 47}, {113, 11}, {114, 6},
      {117, 36}, {50001, 4}, {50020, 8}};
  for (const auto& m : members) {
    EXPECT_TRUE(V6HasConverter(m.type)) << m.type;
    const RecordDesc* d = FindRecordDesc(m.type);
    ASSERT_NE(d, nullptr) << m.type;
    int n = 0;
    for (int i = 0; i < d->fieldCount; ++i) n += d->fields[i].element != 0;
    EXPECT_EQ(n, m.elements) << m.type;
  }
  for (uint32_t t : {3u, 9u, 21u, 115u, 81u, 85u}) EXPECT_FALSE(V6HasConverter(t)) << t;
}

TEST_F(StreamTest, TypeWithoutConverterIsRefused) {
  StreamEncoder e;
  e.BeginGroup(3).U32(302, 1).EndGroup();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  SetDebugLevel(2);
  const int16_t rc = ConvertOne(e.Take());
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find(" : unknown type 3\n"), std::string::npos) << err;
  EXPECT_NE(out.find("No processing routine in v6in for type (3)"), std::string::npos) << out;
}

}  // namespace

namespace {

// A record buffer too small for the record's fixed part is never written.
TEST(V6Convert, RecordWithoutRoomIsNotWritten) {
  StreamEncoder e;
  e.BeginGroup(5).U64(420, 7).EndGroup();
  const std::vector<uint8_t> b = e.Take();
  SetStreamBuffer(b.data(), b.size());
  RecordBuffer small(64);  // dxm_appl needs far more
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ConvertGroup(*FindRecordDesc(5), small.span(), b.data());
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("has room for 64"), std::string::npos) << out;
}

}  // namespace

namespace {

using streamtest::StreamTest;

// A sqlerrd child of one 32-bit value, and of six, each a byte short, exact
// and a byte over: whole values only, never more than six, and the element
// after it still read in its place.
TEST_F(StreamTest, SqlerrdLengthAroundItsValues) {
  const int32_t values[7] = {11, 12, 13, 14, 15, 16, 17};
  struct Row {
    size_t bytes;
    int whole;  // values taken
  };
  const Row rows[] = {{3, 0}, {4, 1}, {5, 1}, {23, 5}, {24, 6}, {25, 6}, {28, 6}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bytes);
    StreamEncoder e;
    e.BeginGroup(103).BeginGroup(576).I32(565, 136).I32(577, -1).I16(578, 0).Char(579, "")
        .Char(580, "SQLRI01F").Blob(581, values, r.bytes).Char(582, "W").EndGroup().EndGroup();
    ASSERT_EQ(ConvertOne(e.Take()), 0);
    const sqlca& s = Rec<dxm_event_stmt>()->sqlca;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.sqlerrd[i], i < r.whole ? values[i] : 0) << i;
    EXPECT_EQ(s.sqlwarn[0], 'W');
    EXPECT_EQ(s.sqlwarn[1], '\0');
  }
}

// The 16-bit node number after a switch list, signed or unsigned, at the ends
// of both ranges: taken bit for bit; an element too short to hold 16 bits is
// not taken (the node number keeps no mark).
TEST_F(StreamTest, SwitchListNodeNumberRange) {
  struct Row {
    uint16_t type;
    uint16_t value;
    size_t bytes;
    bool taken;
  };
  const Row rows[] = {
      {kTypeUint16, 0, 2, true},      {kTypeUint16, 1, 2, true},     {kTypeUint16, 32767, 2, true},
      {kTypeUint16, 32768, 2, true},  {kTypeUint16, 65535, 2, true}, {kTypeInt16, 65535, 2, true},
      {kTypeInt16, 32768, 2, true},   {kTypeUint16, 258, 1, false},  {kTypeUint16, 258, 3, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.type) + " " + std::to_string(r.value) + " in " + std::to_string(r.bytes));
    const uint8_t data[3] = {static_cast<uint8_t>(r.value & 0xFF), static_cast<uint8_t>(r.value >> 8), 0x7F};
    StreamEncoder e;
    e.BeginGroup(20).U32(303, 1).BeginGroup(21).BeginGroup(23).U32(344, 2).EndGroup()
        .Element(r.type, 307, data, r.bytes).EndGroup().EndGroup();
    ASSERT_EQ(HandOutAll(e.Take()).size(), 1u);
    const dxm_switch_list& l = Rec<dxm_collected>()->switch_list;
    EXPECT_EQ(l.sw[kSwStatement].output_state, 2u);
    EXPECT_EQ(l.node_number, r.taken ? r.value : 0);
    EXPECT_EQ(l.status[kSwitchCount], r.taken ? kMarkSet : kMarkUnset);
  }
}

}  // namespace

namespace {

// What converting one group gave: the record's room and the result, and the
// reports (the "***" lines of the diagnostics, without the trace lines).
struct Converted {
  std::vector<uint8_t> record;
  std::string reports;
  std::string all;  // every line
  bool operator==(const Converted& o) const { return record == o.record && reports == o.reports; }
};

// Converts `bytes` (one group, in a block of exactly its length) into a record
// of `room` bytes at trace level `level`, called `depth` routines deep (the
// routine trace prints only routines less deep than the level).
Converted ConvertAtLevel(const std::vector<uint8_t>& bytes, size_t room, int level, int depth = 0) {
  const std::vector<uint8_t> exact(bytes);
  RecordBuffer record(room);
  std::memset(record.bytes(), 0xA5, room);
  SetDebugLevel(level);
  g_diag.depth = depth;
  ResetStream();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();  // the input dumps of level 9
  const int16_t rc = ReadStream(record.span(), exact.data(), exact.size());
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  g_diag.depth = 0;
  SetDebugLevel(0);
  Converted c{std::vector<uint8_t>(record.bytes(), record.bytes() + room), "", out};
  c.record.push_back(static_cast<uint8_t>(rc));
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    end = end == std::string::npos ? out.size() : end + 1;
    if (out.compare(at, 3, "***") == 0) c.reports.append(out, at, end - at);
    at = end;
  }
  return c;
}

// The untraced walk takes shortcuts: numbers of their native type copied as
// they are, plain time groups read in place, texts appended whole when they
// fit, and each child checked against its group alone once the group is known
// to lie in the buffer. Around the edge of each, it must fill the record as
// the traced walk (levels 5, 8 and 9 take none of the time shortcut, and 9
// none of the walk's) does.
TEST(V6Convert, UntracedShortcutsConvertAsTheTracedWalk) {
  const uint8_t three[] = {1, 2, 3};
  const uint8_t five[] = {1, 2, 3, 4, 5};
  const uint8_t four[] = {9, 0, 0, 0};
  const size_t fixed = RecordRoomNeeded(*FindRecordDesc(4));  // its size word after initialising
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    int sizeDelta = 0;  // added to the outer group's size word
    size_t room = 65536;
    int lastDelta = 0;  // added to the last child's (the 5-byte text's) size word
  };
  auto appl = [](const std::function<void(StreamEncoder&)>& children) {
    StreamEncoder e;
    e.BeginGroup(4).U32(302, 17).U16(329, 18).I32(332, -9);
    children(e);
    e.Char(313, "db2bp").EndGroup();
    return e.Take();
  };
  auto time = [&](const std::function<void(StreamEncoder&)>& children) {
    return appl([&](StreamEncoder& e) {
      e.BeginGroup(201);
      children(e);
      e.EndGroup();
    });
  };
  std::vector<Row> rows = {
      {"plain time", time([](StreamEncoder& e) { e.U32(300, 1700000000u).I32(301, 5); })},
      {"time children reversed", time([](StreamEncoder& e) { e.I32(301, 5).U32(300, 7); })},
      {"time with a third child", time([](StreamEncoder& e) { e.U32(300, 8).I32(301, 6).U32(302, 1); })},
      {"time with one child", time([](StreamEncoder& e) { e.U32(300, 9); })},
      {"time seconds of 8 bytes",
       time([](StreamEncoder& e) { e.U64(300, 0x0000000400000009ull).I32(301, 4); })},
      {"time seconds of 3 bytes (group size 23)",
       time([&](StreamEncoder& e) { e.Element(kTypeUint32, 300, three, 3).I32(301, 4); })},
      {"time seconds of 5 bytes (group size 25)",
       time([&](StreamEncoder& e) { e.Element(kTypeUint32, 300, five, 5).I32(301, 4); })},
      {"time element that is no group", appl([](StreamEncoder& e) { e.U32(201, 3); })},
      {"number of 3 bytes", appl([&](StreamEncoder& e) { e.Element(kTypeUint32, 310, three, 3); })},
      {"number of 5 bytes", appl([&](StreamEncoder& e) { e.Element(kTypeUint32, 310, five, 5); })},
      {"number of another type", appl([](StreamEncoder& e) { e.U16(310, 4); })},
      {"character field", appl([&](StreamEncoder& e) { e.Element(kTypeChar, 371, four, 1); })},
  };
  StreamEncoder wide;
  wide.BeginGroup(5).U32(419, 1).U64(420, 0x0102030405060708ull).I64(421, -2).EndGroup();
  rows.push_back({"8-byte numbers", wide.Take()});
  // The last child's header is not counted in its group's size: a size word a
  // byte short cuts the last child off, and one longer runs past the buffer.
  for (int delta : {-9, -8, -1, 1, 7, 8, 9}) {
    rows.push_back({"outer size word changed", appl([](StreamEncoder&) {}), delta});
  }
  // ... and a last child that says it runs as far: past the buffer's end.
  for (int delta : {7, 8, 9}) {
    rows.push_back({"outer and last size words changed", appl([](StreamEncoder&) {}), delta, 65536, delta});
  }
  // A text of 5 bytes and its NUL into a record room one byte short, exact and one over.
  for (size_t extra : {5u, 6u, 7u}) {
    rows.push_back({"text at the record's room", appl([](StreamEncoder&) {}), 0, fixed + extra});
  }

  for (Row& row : rows) {
    uint32_t size;
    std::memcpy(&size, row.bytes.data(), 4);
    size += static_cast<uint32_t>(row.sizeDelta);
    std::memcpy(row.bytes.data(), &size, 4);
    uint8_t* last = row.bytes.data() + row.bytes.size() - (kElemHeaderSize + 5);
    std::memcpy(&size, last, 4);
    size += static_cast<uint32_t>(row.lastDelta);
    std::memcpy(last, &size, 4);
    const Converted untraced = ConvertAtLevel(row.bytes, row.room, 0);
    for (int level : {5, 8, 9}) {
      for (int depth : {0, 8}) {
        const Converted traced = ConvertAtLevel(row.bytes, row.room, level, depth);
        EXPECT_TRUE(traced == untraced) << row.what << " (size word " << row.sizeDelta << ", room "
                                        << row.room << ") at level " << level << ", depth " << depth
                                        << ":\n" << untraced.reports << "against\n" << traced.reports;
      }
    }
  }
  // Levels 5 and 8 still write the time group's trace lines where the
  // routine trace is silent.
  for (int depth : {0, 8}) {
    EXPECT_NE(ConvertAtLevel(rows[0].bytes, 65536, 5, depth).all.find("field: status_change_time"),
              std::string::npos) << depth;
    EXPECT_NE(ConvertAtLevel(rows[0].bytes, 65536, 8, depth).all.find("ElemFirst Header. size=24"),
              std::string::npos) << depth;
  }
  // The shortcuts themselves: the plain time and the whole text were stored.
  const std::vector<uint8_t> plain = ConvertAtLevel(rows[0].bytes, 65536, 0).record;
  const auto* info = reinterpret_cast<const dxm_appl_info*>(plain.data());
  EXPECT_EQ(info->status_change_time.seconds, 1700000000u);
  EXPECT_EQ(info->status_change_time.microsec, 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(plain.data()) + info->appl_name, "db2bp");
  const char* const texts[] = {"db2b", "db2bp", "db2bp"};  // cut by a warning, whole, whole
  for (size_t i = 0; i < 3; ++i) {
    const Row& row = rows[rows.size() - 3 + i];
    const std::vector<uint8_t> r = ConvertAtLevel(row.bytes, row.room, 0).record;
    const auto* text = reinterpret_cast<const dxm_appl_info*>(r.data());
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data()) + text->appl_name, texts[i]) << "room " << row.room;
  }
}

}  // namespace

namespace {

// One converter run over `group` (a buffer of its own) into a fresh record of
// `type`: the record's room, what the run returned and what it reported.
template <typename Convert>
std::vector<uint8_t> ConvertedBy(uint32_t type, const std::vector<uint8_t>& group, Convert convert) {
  RecordBuffer record(16384);
  EXPECT_EQ(InitRecord(record.span(), type), 0);
  SetStreamBuffer(group.data(), group.size());
  ResetStream();
  testing::internal::CaptureStdout();
  const int32_t result = convert(record.span());
  const std::string reports = testing::internal::GetCapturedStdout();
  std::vector<uint8_t> out(record.bytes(), record.bytes() + record.capacity());
  out.insert(out.end(), reports.begin(), reports.end());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(result) >> (8 * i)));
  return out;
}

// The conversion plan of every record type converts what the lookup of each
// child's element id converts: children in record order (every step taken
// as planned), every other one left out, in reverse order (no child where
// the plan expects it), one child twice, and every number of another data
// type than its field's (the conversion rules), in both walks.
TEST(V6Convert, ConversionPlanOfEveryTypeConvertsAsTheLookup) {
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  int types = 0;
  for (int r = 0; r < count; ++r) {
    const RecordDesc& d = all[r];
    if (!V6HasConverter(d.type)) continue;
    ++types;
    std::vector<int> fields;  // the fields an element feeds (not the sqlca and switch groups)
    for (int i = 0; i < d.fieldCount; ++i) {
      const StorageKind k = d.fields[i].storage;
      if (d.fields[i].element != 0 && k != StorageKind::SQLCA && k != StorageKind::SWITCHES) fields.push_back(i);
    }
    auto child = [&](StreamEncoder& e, int i, bool asU64) {
      const FieldDesc& f = d.fields[i];
      const auto id = static_cast<uint16_t>(f.element);
      const uint64_t v = 0x8000000000000000ull + 977u * static_cast<uint64_t>(i) * 104729u;
      if (asU64 && f.storage != StorageKind::STRING && f.storage != StorageKind::TIME &&
          f.storage != StorageKind::ELAPSED) {
        e.U64(id, v);
        return;
      }
      switch (f.storage) {
        case StorageKind::U8: e.U8(id, static_cast<uint8_t>(v)); break;
        case StorageKind::I8: e.I8(id, static_cast<int8_t>(v)); break;
        case StorageKind::CHAR: e.Char(id, "Q"); break;
        case StorageKind::U16: e.U16(id, static_cast<uint16_t>(v)); break;
        case StorageKind::I16: e.I16(id, static_cast<int16_t>(v)); break;
        case StorageKind::U32: e.U32(id, static_cast<uint32_t>(v)); break;
        case StorageKind::I32: e.I32(id, static_cast<int32_t>(v)); break;
        case StorageKind::I64: e.I64(id, static_cast<int64_t>(v)); break;
        case StorageKind::TIME:
        case StorageKind::ELAPSED: e.Time(id, 1700000000u + static_cast<uint32_t>(i), i); break;
        case StorageKind::STRING: e.Char(id, "text of " + std::string(f.name)); break;
        default: e.U64(id, v); break;  // U64, DOUBLE (an integer converted)
      }
    };
    struct Order {
      const char* what;
      std::vector<int> fields;
      bool asU64;
    };
    std::vector<Order> orders = {{"record order", fields, false}, {"other data types", fields, true}};
    Order sparse{"every other one", {}, false};
    for (size_t i = 0; i < fields.size(); i += 2) sparse.fields.push_back(fields[i]);
    orders.push_back(sparse);
    orders.push_back({"reverse order", std::vector<int>(fields.rbegin(), fields.rend()), false});
    Order twice{"one child twice", fields, false};
    if (!fields.empty()) twice.fields.insert(twice.fields.begin() + static_cast<long>(fields.size() / 2), fields[0]);
    orders.push_back(twice);
    for (const Order& o : orders) {
      StreamEncoder e;
      e.BeginGroup(static_cast<uint16_t>(d.type));
      for (int i : o.fields) child(e, i, o.asU64);
      e.EndGroup();
      const std::vector<uint8_t> g = e.Take();
      const auto size = static_cast<uint32_t>(g.size());
      EXPECT_EQ(ConvertedBy(d.type, g, [&](RecordSpan s) { return ConvertGroup(d, s, g.data()), 0; }),
                ConvertedBy(d.type, g, [&](RecordSpan s) { return ConvertGroupByLookup(d, s, g.data()), 0; }))
          << d.structName << ", " << o.what;
      EXPECT_EQ(ConvertedBy(d.type, g, [&](RecordSpan s) { return ConvertInOneWalk(d.type, s, g.data(), size); }),
                ConvertedBy(d.type, g,
                            [&](RecordSpan s) { return ConvertInOneWalkByLookup(d.type, s, g.data(), size); }))
          << d.structName << ", " << o.what << " (one walk)";
    }
  }
  EXPECT_GT(types, 40);
}

}  // namespace
