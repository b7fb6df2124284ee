// The simulated instance's snapshots walked by the stream walker as the
// snapshot reader walks them: every request object type gives its records in
// DB2's nesting order, each with a converter, and the values arrive.
#include <cstring>
#include <string>
#include <vector>

#include "platform/db2/db2api.h"
#include "sim/db2sim.h"
#include "stream_fixture.h"
#include "support/sim_request.h"

namespace {

using simtest::SimSnapshot;
using streamtest::Handed;
using streamtest::StreamTest;

class Db2SimStream : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    // Runs after the stream fixture's own setup, so every walk reads the built-in instance.
    Db2SimUseDefault();
  }

  // Record types handed out, with "!" after those the converters refused.
  std::string Types(const std::vector<Handed>& h) {
    // A refused record appears as, for example, "1!", so "20,1!" shows the converters refusing the
    // instance record.
    std::string s;
    for (const Handed& r : h) {
      if (!s.empty()) s += ",";
      s += std::to_string(r.type) + (r.rc == 0 ? "" : "!");
    }
    return s;
  }
};

struct WalkCase {
  uint32_t objType;
  const char* name;
  bool health;
  const char* types;
};

TEST_F(Db2SimStream, EveryObjectTypeHandsOutItsRecordsInStreamOrder) {
  const WalkCase cases[] = {
      {SQLMA_DB2, "", false, "20,1,2,40"},
      {SQLMA_DBASE_ALL, "", false, "20,13,40,13,40"},
      {SQLMA_APPL_ALL, "", false, "20,5,4,10,33,5,4,10,33,11,5,4,10,5,4,10,33"},
      {SQLMA_DBASE_TABLES, "SAMPLE", false, "20,28,15,15,15,15,15"},
      {SQLMA_DBASE_LOCKS, "SAMPLE", false, "20,32,31,16,16,16,16,16,31,16,16,11,31,16,16"},
      {SQLMA_DBASE_TABLESPACES, "SAMPLE", false,
       "20,29,17,42,43,44,45,17,42,45,17,42,42,43,44,44,45"},
      {SQLMA_BUFFERPOOLS_ALL, "", false, "20,18,48,18,48,18,48"},
      {SQLMA_DCS_DBASE_ALL, "", false, "20,12"},
      {SQLMA_DCS_APPL_ALL, "", false, "20,7,6,8"},
      {SQLMA_DBASE_REMOTE_ALL, "", false, "20,34"},
      {SQLMA_APPL_REMOTE_ALL, "", false, "20"},
      {SQLMA_DB2, "", true, "50020,50001,46,46,47,46"},
      // Health database, table-space and container groups name their objects.
      {SQLMA_DBASE, "TOOLSDB", true, "50020,50013,46"},
      {SQLMA_DBASE_TABLESPACES, "SAMPLE", true,
       "50020,50023,50017,46,50017,50017,46,46,47,50042,46,50042,46"},
  };
  for (const WalkCase& c : cases) {
    // The walker reads this option, so it must match the kind of snapshot given to it. In health
    // walks, groups such as 20 and 13 arrive as 50020 and 50013, while 46 and 47 keep their ids.
    CurrentStreamOptions().healthSource = c.health;
    std::vector<Handed> h = HandOutAll(SimSnapshot(c.objType, c.name, c.health));
    EXPECT_EQ(Types(h), c.types) << "object type " << c.objType << " health " << c.health;
  }
}

TEST_F(Db2SimStream, ApplicationValuesArriveInTheRecords) {
  std::vector<uint8_t> snap = SimSnapshot(SQLMA_APPL_ALL, "", false);
  data_ = snap;
  ResetStream();
  std::vector<std::string> seen;
  // The guard bounds the walk at 100 records, so a stream that never ends cannot hang the test.
  for (int guard = 0; guard < 100; ++guard) {
    int16_t rc = ReadStream(record_.span(), data_.data(), data_.size());
    // A result of 2 ends the walk, and so does a header that names no next record type.
    if (rc == 2) break;
    ASSERT_EQ(rc, 0);
    // Only application-info records (type 4) are collected, each as its agent id, application name
    // and database name.
    if (Header()->type == 4) {
      seen.push_back(std::to_string(Rec<dxm_appl_info>()->agent_id) + " " +
                     Text(&dxm_appl_info::appl_name) + " " + Text(&dxm_appl_info::db_name));
    }
    if (Header()->next_type == 0) break;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"7 db2bp.exe SAMPLE", "12 java.exe SAMPLE",
                                            "15 db2taskd SAMPLE", "20 db2hmon TOOLSDB"}));
}

TEST_F(Db2SimStream, SwitchSetWithSqlmonShowsInTheInstanceRecord) {
  sqlm_recording_group g[SQLM_NUM_GROUPS];
  for (auto& s : g) s = {SQLM_HOLD, 0, {0, 0}};
  // Every switch is held except the statement switch, which is turned on.
  g[SQLM_STATEMENT_SW].input_state = SQLM_ON;
  sqlca ca;
  ASSERT_EQ(sqlmon(SQLM_DBMON_VERSION2, nullptr, g, &ca), 0);
  data_ = SimSnapshot(SQLMA_DB2, "", false);
  ResetStream();
  ASSERT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 0);  // collected
  ASSERT_EQ(ReadStream(record_.span(), data_.data(), data_.size()), 0);  // instance
  ASSERT_EQ(Header()->type, 1u);
  const dxm_switch_list& sw = Rec<dxm_db2>()->switch_list;
  // The instance record shows the switch as on (1), with the same set time that sqlmon reported.
  EXPECT_EQ(sw.sw[SQLM_STATEMENT_SW].output_state, 1u);
  EXPECT_EQ(sw.sw[SQLM_STATEMENT_SW].switch_set_time.seconds, g[SQLM_STATEMENT_SW].start_time.seconds);
  EXPECT_EQ(sw.sw[SQLM_LOCK_SW].output_state, 0u);
  // The product name is built from the instance's product id and level.
  EXPECT_EQ(Text(&dxm_db2::product_name), std::string("DB2 v9.1.200.166"));
}

}  // namespace
