// The simulated instance's snapshots: every request object type gives a
// well-formed stream whose groups nest the way DB2 nests them; buffer, version
// and name faults give their SQL codes; switches and resets persist.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquire/server/snap_version.h"
#include "platform/db2/db2api.h"
#include "sim/db2sim.h"
#include "stream/stream_element.h"
#include "support/sim_request.h"

namespace {

// Describes the logical groups (ids below 200) of a stream as "id(child,child)",
// checking on the way that every group's children fill exactly its size.
bool Shape(const uint8_t* p, uint32_t n, std::string* out) {
  uint32_t off = 0;
  bool first = true;
  while (off < n) {
    // A header cut short by the end of the range fails the walk.
    if (n - off < kElemHeaderSize) return false;
    ElemHeader h = ReadElemHeader(p + off);
    if (h.size > n - off - kElemHeaderSize) return false;
    // Only logical groups are written out, so "20(13(40))" means group 20 holds 13, which holds
    // 40.
    if (h.type == kTypeGroup && h.element < kElemFirstData) {
      if (!first) *out += ",";
      first = false;
      *out += std::to_string(h.element);
      std::string inner;
      if (!Shape(p + off + kElemHeaderSize, h.size, &inner)) return false;
      if (!inner.empty()) *out += "(" + inner + ")";
    } else if (h.type == kTypeGroup) {
      std::string ignored;  // time groups: checked, not shown
      if (!Shape(p + off + kElemHeaderSize, h.size, &ignored)) return false;
    }
    // Data elements are skipped by their size alone.
    off += kElemHeaderSize + h.size;
  }
  return off == n;
}

// Takes a snapshot of one object through db2GetSnapshot.
int32_t Snap(uint32_t objType, const char* name, std::vector<uint8_t>* buf, bool health = false,
             uint32_t version = SQLM_DBMON_VERSION9, int32_t size = 1 << 20) {
  // The allocation is 8 bytes larger than iBufferSize, and a negative size allocates only those 8
  // bytes.
  simtest::SimRequest r(objType, name, static_cast<size_t>(size > 0 ? size : 0) + 8, health);
  sqlm_collected collected;
  db2Uint32 format = 99;
  r.data.poCollectedData = &collected;
  r.data.iVersion = version;
  r.data.iBufferSize = size;
  r.data.iNodeNumber = SQLM_ALL_NODES;
  r.data.poOutputFormat = &format;
  sqlca ca;
  // The return value is not used, and the sqlca's code is returned instead.
  r.Take(&ca);
  *buf = std::move(r.buf);
  return ca.sqlcode;
}

// Shape of a successful snapshot's stream.
std::string SnapShape(uint32_t objType, const char* name, bool health = false) {
  std::vector<uint8_t> buf;
  int32_t rc = Snap(objType, name, &buf, health);
  if (rc != 0) return "sqlcode " + std::to_string(rc);
  // The stream's length is read from its top header, because the buffer is larger than the stream.
  ElemHeader h = ReadElemHeader(buf.data());
  std::string s;
  // A failed snapshot yields "sqlcode N" instead of a shape, so a mismatch shows the code.
  if (!Shape(buf.data(), h.size + kElemHeaderSize, &s)) return "malformed";
  return s;
}

class Db2SimSnapshot : public ::testing::Test {
 protected:
  void SetUp() override { Db2SimUseDefault(); }
};

struct ShapeCase {
  uint32_t objType;
  const char* name;
  bool health;
  const char* shape;
};

TEST_F(Db2SimSnapshot, BuiltInInstanceSetsOnlyKnownElements) {
  SimInstance in;
  // An empty result means building the built-in instance reported nothing.
  EXPECT_TRUE(SimBuildDefaultInstance(&in).empty());
}

// Names are matched in any case ("sample", "hostdb"), and a health request changes which groups
// appear under the same object type.
TEST_F(Db2SimSnapshot, EveryObjectTypeNestsItsGroupsAsDb2Does) {
  const ShapeCase cases[] = {
      {SQLMA_DB2, "", false, "20(1(21(22,23,24,25,26,27,38),2,40))"},
      {SQLMA_DBASE_ALL, "", false, "20(13(40),13(40))"},
      {SQLMA_DBASE, "sample", false, "20(13(40))"},
      {SQLMA_DBASE_TABLES, "SAMPLE", false, "20(28(15,15,15,15,15))"},
      {SQLMA_DBASE_TABLES, "", false, "20(28(15,15,15,15,15),28(15,15))"},
      {SQLMA_DBASE_APPLS, "SAMPLE", false, "20(5(4,10,33),5(4,10,33,11),5(4,10))"},
      {SQLMA_APPL_ALL, "", false, "20(5(4,10,33),5(4,10,33,11),5(4,10),5(4,10,33))"},
      {SQLMA_APPLINFO_ALL, "", false, "20(4,4,4,4)"},
      {SQLMA_DBASE_LOCKS, "SAMPLE", false, "20(32(31(16,16,16,16,16),31(16,16,11),31(16,16)))"},
      {SQLMA_DBASE_TABLESPACES, "SAMPLE", false,
       "20(29(17(42,43(44),45),17(42,45),17(42,42,43(44,44),45)))"},
      {SQLMA_DBASE_BUFFERPOOLS, "SAMPLE", false, "20(18(48),18(48))"},
      {SQLMA_BUFFERPOOLS_ALL, "", false, "20(18(48),18(48),18(48))"},
      {SQLMA_DCS_DBASE_ALL, "", false, "20(12)"},
      {SQLMA_DCS_DBASE, "HOSTDB", false, "20(12)"},
      {SQLMA_DCS_APPL_ALL, "", false, "20(7(6,8))"},
      {SQLMA_DCS_DBASE_APPLS, "hostdb", false, "20(7(6,8))"},
      {SQLMA_DCS_APPLINFO_ALL, "", false, "20(6)"},
      {SQLMA_DBASE_REMOTE_ALL, "", false, "20(34)"},
      {SQLMA_DBASE_REMOTE, "SAMPLE", false, "20(34)"},
      {SQLMA_APPL_REMOTE_ALL, "", false, "20"},
      {SQLMA_DBASE_APPLS_REMOTE, "SAMPLE", false, "20"},
      {SQLMA_DB2, "", true, "20(1(46,46(47),46))"},
      {SQLMA_DBASE_ALL, "", true, "20(13(46,46,46(47),46),13(46))"},
      {SQLMA_DBASE, "TOOLSDB", true, "20(13(46))"},
      {SQLMA_DBASE_TABLESPACES, "SAMPLE", true, "20(29(17(46),17,17(46,46(47),42(46),42(46))))"},
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(SnapShape(c.objType, c.name, c.health), c.shape)
        << "object type " << c.objType << " '" << c.name << "' health " << c.health;
  }
}

TEST_F(Db2SimSnapshot, AnswersAreDb2Faults) {
  std::vector<uint8_t> buf;
  // Monitor version 8 with a 200-byte buffer, too small for every application.
  EXPECT_EQ(Snap(SQLMA_APPL_ALL, "", &buf, false, 8, 200), kSqlBufferFull);
  EXPECT_EQ(Snap(SQLMA_DBASE, "NOSUCHDB", &buf), kSqlDbNotFound);
  EXPECT_EQ(Snap(SQLMA_DCS_DBASE, "NOSUCHDB", &buf), kSqlDbNotFound);
  EXPECT_EQ(Snap(99, "", &buf), kSqlBadMonParm);
  // A lock snapshot cannot be asked for as health data.
  EXPECT_EQ(Snap(SQLMA_DBASE_LOCKS, "", &buf, true), kSqlBadMonParm);
  // A DB2 9.1 server serves monitor data up to its own version (8).
  EXPECT_EQ(Snap(SQLMA_DB2, "", &buf, false, 9), kSqlBadMonParm);
  EXPECT_EQ(Snap(SQLMA_DB2, "", &buf, false, 8), 0);
}

TEST_F(Db2SimSnapshot, TooHighVersionNamesTheVersionToken) {
  simtest::SimRequest r(SQLMA_DB2, "", 4096);
  r.data.iVersion = 10;
  sqlca ca;
  EXPECT_EQ(r.Take(&ca), kSqlBadMonParm);
  EXPECT_EQ(std::string(ca.sqlerrmc, static_cast<size_t>(ca.sqlerrml)), "version");
  // A version above the highest one is refused with the token "version" and SQLSTATE 22531.
  EXPECT_EQ(std::string(ca.sqlstate, 5), "22531");
}

TEST_F(Db2SimSnapshot, BufferJustLargeEnoughIsEnough) {
  std::vector<uint8_t> buf;
  ASSERT_EQ(Snap(SQLMA_APPL_ALL, "", &buf), 0);
  // The exact length needed is the top group's size plus its header, so one byte less must fail.
  int32_t need = static_cast<int32_t>(ReadElemHeader(buf.data()).size + kElemHeaderSize);
  EXPECT_EQ(Snap(SQLMA_APPL_ALL, "", &buf, false, 8, need), 0);
  EXPECT_EQ(Snap(SQLMA_APPL_ALL, "", &buf, false, 8, need - 1), kSqlBufferFull);
}

TEST_F(Db2SimSnapshot, OlderCallFillsTheCollectedSummary) {
  simtest::SimRequest r(SQLMA_DB2, "", 65536);
  sqlm_collected c;
  sqlca ca;
  ASSERT_EQ(r.TakeCollected(&c, &ca), 0);
  EXPECT_EQ(std::string(c.server_prdid), "SQL09012");
  // The instance name arrives blank-padded to eight characters.
  EXPECT_EQ(std::string(c.server_instance_name), "DB2     ");
  // The summary's size equals the stream's full length, header included.
  EXPECT_EQ(c.size, ReadElemHeader(r.buf.data()).size + kElemHeaderSize);
  EXPECT_EQ(c.server_version, static_cast<sqluint32>(SQLM_DBMON_VERSION9));
}

// The state of one switch as the instance group's switch list reports it.
uint32_t SwitchInStream(int index) {
  std::vector<uint8_t> buf;
  if (Snap(SQLMA_DB2, "", &buf) != 0) return 99;
  // Find the switch group (22 + index, or 38) and its output state (344).
  uint16_t want = index == SQLM_TIMESTAMP_SW ? 38 : static_cast<uint16_t>(22 + index);
  size_t n = ReadElemHeader(buf.data()).size + kElemHeaderSize;
  // The scan moves one byte at a time instead of walking elements, and takes the first header at
  // any offset that names the wanted group.
  for (size_t off = 0; off + 16 <= n; ++off) {
    ElemHeader h = ReadElemHeader(buf.data() + off);
    if (h.type == kTypeGroup && h.element == want) {
      // The first element inside the group sits 8 bytes in, and its value 8 bytes after that. 99
      // (failed snapshot) and 98 (group not found) differ from the on and off states compared
      // with.
      ElemHeader v = ReadElemHeader(buf.data() + off + 8);
      uint32_t state = 0;
      if (v.element == 344) std::memcpy(&state, buf.data() + off + 16, 4);
      return state;
    }
  }
  return 98;
}

TEST_F(Db2SimSnapshot, SwitchesStayAsSetForTheProcess) {
  sqlm_recording_group g[SQLM_NUM_GROUPS];
  // Every switch is held, and only the lock switch is then asked to turn on.
  for (auto& s : g) s = {SQLM_HOLD, 0, {0, 0}};
  g[SQLM_LOCK_SW].input_state = SQLM_ON;
  sqlca ca;
  ASSERT_EQ(sqlmon(SQLM_DBMON_VERSION2, nullptr, g, &ca), 0);
  EXPECT_EQ(g[SQLM_LOCK_SW].output_state, static_cast<sqluint32>(SQLM_ON));
  // Turning a switch on stamps its start time.
  EXPECT_NE(g[SQLM_LOCK_SW].start_time.seconds, 0u);
  EXPECT_EQ(g[SQLM_UOW_SW].output_state, static_cast<sqluint32>(SQLM_OFF));
  // The timestamp switch reports on without having been set.
  EXPECT_EQ(g[SQLM_TIMESTAMP_SW].output_state, static_cast<sqluint32>(SQLM_ON));
  sqluint32 setAt = g[SQLM_LOCK_SW].start_time.seconds;

  // A later call that holds every switch sees the lock switch still on, same time.
  for (auto& s : g) s = {SQLM_HOLD, 0, {0, 0}};
  ASSERT_EQ(sqlmon(SQLM_DBMON_VERSION2, nullptr, g, &ca), 0);
  EXPECT_EQ(g[SQLM_LOCK_SW].output_state, static_cast<sqluint32>(SQLM_ON));
  EXPECT_EQ(g[SQLM_LOCK_SW].start_time.seconds, setAt);
  EXPECT_EQ(SwitchInStream(SQLM_LOCK_SW), static_cast<uint32_t>(SQLM_ON));
  EXPECT_EQ(SwitchInStream(SQLM_SORT_SW), static_cast<uint32_t>(SQLM_OFF));

  // Off again.
  g[SQLM_LOCK_SW].input_state = SQLM_OFF;
  ASSERT_EQ(sqlmon(SQLM_DBMON_VERSION2, nullptr, g, &ca), 0);
  EXPECT_EQ(SwitchInStream(SQLM_LOCK_SW), static_cast<uint32_t>(SQLM_OFF));

  // 7 is not an accepted input state, so the whole call is refused.
  g[0].input_state = 7;
  EXPECT_EQ(sqlmon(SQLM_DBMON_VERSION2, nullptr, g, &ca), kSqlBadMonParm);
}

// A 64-bit counter of the first database group of a database snapshot.
uint64_t FirstCounter(const char* db, uint16_t element) {
  std::vector<uint8_t> buf;
  if (Snap(SQLMA_DBASE, db, &buf) != 0) return 999999999;
  size_t n = ReadElemHeader(buf.data()).size + kElemHeaderSize;
  // As in SwitchInStream, the scan is bytewise and takes the first 8-byte unsigned 64-bit element
  // with the given id.
  for (size_t off = 0; off + 16 <= n; ++off) {
    ElemHeader h = ReadElemHeader(buf.data() + off);
    if (h.element == element && h.type == kTypeUint64 && h.size == 8) {
      uint64_t v;
      std::memcpy(&v, buf.data() + off + 8, 8);
      return v;
    }
  }
  return 888888888;
}

TEST_F(Db2SimSnapshot, ResetZeroesTheCountersItNames) {
  const uint16_t kRowsRead = 522;
  ASSERT_NE(FirstCounter("SAMPLE", kRowsRead), 0u);
  ASSERT_NE(FirstCounter("TOOLSDB", kRowsRead), 0u);
  sqlca ca;
  char alias[] = "sample";
  // Resetting one database by a lower-case alias zeroes only that database's counters.
  ASSERT_EQ(sqlmrset(SQLM_DBMON_VERSION2, nullptr, 0, alias, &ca), 0);
  EXPECT_EQ(FirstCounter("SAMPLE", kRowsRead), 0u);
  EXPECT_NE(FirstCounter("TOOLSDB", kRowsRead), 0u);
  char none[] = "";
  // A reset of all databases with an empty alias zeroes the other database too.
  ASSERT_EQ(sqlmrset(SQLM_DBMON_VERSION2, nullptr, 1, none, &ca), 0);
  EXPECT_EQ(FirstCounter("TOOLSDB", kRowsRead), 0u);
  char missing[] = "NOPE";
  EXPECT_EQ(sqlmrset(SQLM_DBMON_VERSION2, nullptr, 0, missing, &ca), kSqlDbNotFound);
}

TEST_F(Db2SimSnapshot, MessageTextsCarryTheTokens) {
  sqlca ca;
  simtest::SimRequest r(SQLMA_DBASE, "NOSUCHDB", 4096);
  ASSERT_EQ(r.Take(&ca), kSqlDbNotFound);
  char text[1024];
  // Width 80 asks for the text wrapped to lines of at most 80 characters.
  int n = sqlaintp_api(text, sizeof text, 80, "db2sql.mo", &ca);
  ASSERT_GT(n, 0);
  EXPECT_NE(std::string(text).find("SQL1013N"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("\"NOSUCHDB\""), std::string::npos) << text;
  // Every line, the last one included, must end in a newline.
  for (const char* line = text; *line;) {  // lines of at most 80 characters
    const char* nl = std::strchr(line, '\n');
    ASSERT_NE(nl, nullptr);
    EXPECT_LE(nl - line, 80);
    line = nl + 1;
  }
  char state[1024];
  EXPECT_GT(sqlogstt(state, sizeof state, 80, ca.sqlstate), 0);
  EXPECT_NE(std::string(state).find("42705"), std::string::npos) << state;
  char tiny[8];
  // An 8-byte buffer holds 7 characters and the terminator, and the result counts the characters
  // written.
  EXPECT_EQ(sqlaintp_api(tiny, sizeof tiny, 0, "db2sql.mo", &ca), 7);
  // A message file other than db2sql.mo is answered with -3.
  EXPECT_EQ(sqlaintp_api(text, sizeof text, 80, "other.mo", &ca), -3);
  ca.sqlcode = 0;
  // An sqlca with sqlcode 0 has no message, and the call answers -2.
  EXPECT_EQ(sqlaintp_api(text, sizeof text, 80, "db2sql.mo", &ca), -2);
}

}  // namespace

// DB2's sqlmon.h numbers the monitor data versions by release name; each
// release the simulated instance can be (its product id) reports the version
// the real release reports, and the library's version table asks each
// release it knows for that version. Numbers are DB2's, written out.
TEST_F(Db2SimSnapshot, EachReleaseReportsItsOwnServerVersion) {
  const uint32_t names[] = {SQLM_DBMON_VERSION5, SQLM_DBMON_VERSION5_2, SQLM_DBMON_VERSION6,
                            SQLM_DBMON_VERSION7, SQLM_DBMON_VERSION8, SQLM_DBMON_VERSION9,
                            SQLM_DBMON_VERSION9_5};
  // The seven version names are the numbers 3 to 9 in order.
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(names[i], 3 + i);
  struct Row {
    const char* productId;
    uint32_t version;
  };
  const Row rows[] = {{"SQL05000", 3}, {"SQL05020", 4}, {"SQL06010", 5}, {"SQL07010", 6},
                      {"SQL07020", 6}, {"SQL08010", 7}, {"SQL08020", 7}, {"SQL09010", 8},
                      {"SQL09012", 8}, {"SQL09050", 9}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.productId);
    // The product id is set directly, without loading a scenario, and the next test's SetUp
    // restores the default.
    g_db2sim.inst.productId = r.productId;
    simtest::SimRequest req(SQLMA_DB2, "", 65536);
    sqlm_collected c;
    sqlca ca;
    ASSERT_EQ(req.TakeCollected(&c, &ca), 0);
    EXPECT_EQ(c.server_version, r.version);
    // Only releases the library's version table knows are compared with it.
    if (const SnapVersionRow* known = FindSnapVersion(r.productId)) {
      EXPECT_EQ(known->monVersion, r.version);
    }
  }
  EXPECT_EQ(HighestKnownMonVersion(), 8u);
}
