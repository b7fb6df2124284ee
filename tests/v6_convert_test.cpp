// The table-driven converter and the value readers: times, texts, characters,
// switch lists, the sqlca group, configuration records, the dispatch.
#include <cstring>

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
  e.BeginGroup(46).U32(55001, 7).Char(55002, "N").Time(245, 99, 1).U32(55003, 2)
      .Char(55101, "a+b").EndGroup();
  ASSERT_EQ(ConvertOne(e.Take()), 0);
  const auto* r = Rec<dxm_health_indicator>();
  EXPECT_EQ(r->hi_number, 7u);
  EXPECT_EQ(r->hi_value, 'N');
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
  for (uint32_t t : {3u, 9u, 21u, 50013u, 81u, 85u}) EXPECT_FALSE(V6HasConverter(t)) << t;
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
