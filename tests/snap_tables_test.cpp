// The snapshot source's tables: product ids to versions, request codes to
// monitor object types, snapshot file names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "acquire/mon_info.h"
#include "acquire/server/snap_file.h"
#include "acquire/server/snap_request.h"
#include "acquire/server/snap_state.h"
#include "acquire/snapshot/snap_switches.h"
#include "acquire/server/snap_version.h"
#include "support/snap_fixture.h"
#include "support/test_context.h"

namespace {

using snaptest::SnapFixture;

// One product id and what setDbVersion should derive from it: the monitor version, the API
// version, and whether the unexpected-product warning is printed.
struct VersionCase {
  const char* productId;
  uint32_t monVersion;
  uint32_t apiVersion;
  bool warned;
};

class SetDbVersion : public SnapFixture {};

TEST_F(SetDbVersion, ProductIdsInAndOutOfTheTable) {
  // Ids in the table map row by row. For example, "SQL07020" shares monitor version 6 and API
  // version 7010000 with "SQL07010". Ids outside the table, including the empty one, get 8 and
  // 9010000, the same as the last listed row, and print the warning.
  const VersionCase cases[] = {
      {"SQL06010", 5, 6010000, false}, {"SQL07010", 6, 7010000, false},
      {"SQL07020", 6, 7010000, false}, {"SQL08010", 7, 8010000, false},
      {"SQL08020", 7, 8020000, false}, {"SQL09010", 8, 9010000, false},
      {"SQL09050", 8, 9010000, true},  {"DSN07012", 8, 9010000, true},
      {"", 8, 9010000, true},
  };
  for (const VersionCase& c : cases) {
    // Resetting the collected instance data each pass means a shorter id, such as the empty one,
    // inherits no bytes from the case before it.
    SessionMonInfo().instanceInfo = sqlm_collected{};
    // Only strlen bytes are copied and no terminator is written, so the empty id leaves
    // server_prdid all zeros.
    std::memcpy(SessionMonInfo().instanceInfo.server_prdid, c.productId, std::strlen(c.productId));
    std::memcpy(SessionMonInfo().instanceInfo.server_instance_name, "DB2     ", 8);
    SessionMonInfo().instanceInfo.server_version = 3;
    testing::internal::CaptureStdout();
    setDbVersion(testsupport::SnapSide());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(SessionSnap().monVersion, c.monVersion) << c.productId;
    EXPECT_EQ(SessionSnap().db2Version, c.apiVersion) << c.productId;
    // The monitor version is also stored in the session's MonInfo as dataVersion, so both copies
    // must agree.
    EXPECT_EQ(SessionMonInfo().dataVersion, c.monVersion) << c.productId;
    // Every id here is either 8 characters or empty, so the substring is the whole id.
    EXPECT_STREQ(SessionSnap().serverProductId, std::string(c.productId).substr(0, 8).c_str());
    std::string warning = std::string("** Warning. setDbVersion Unexpected ProductId: ") + c.productId;
    EXPECT_EQ(out.find(warning) != std::string::npos, c.warned) << out;
  }
}

TEST_F(SetDbVersion, TracesTheServerVersionAtLevelOne) {
  std::memcpy(SessionMonInfo().instanceInfo.server_prdid, "SQL07020", 8);
  std::memcpy(SessionMonInfo().instanceInfo.server_instance_name, "INST1   ", 8);
  // At debug level 1 the trace line is prefixed "(1)". It shows the product id, the API version,
  // the monitor version in parentheses and the blank-padded instance name.
  SetDebugLevel(1);
  testing::internal::CaptureStdout();
  setDbVersion(testsupport::SnapSide());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("(1)dbprobe.setDbVersion Server Version: SQL07020, 7010000 (6), Instance: INST1   "),
            std::string::npos)
      << out;
}

TEST(SnapVersionTable, ApiVersionOfTheFirstRowWithAMonitorVersion) {
  // The lookup returns the API version of the first row with that monitor version. So 7 gives
  // 8010000 from "SQL08010", not 8020000 from "SQL08020", and 4 matches no row and yields 0.
  EXPECT_EQ(ApiVersionForMonVersion(8), 9010000u);
  EXPECT_EQ(ApiVersionForMonVersion(7), 8010000u);
  EXPECT_EQ(ApiVersionForMonVersion(6), 7010000u);
  EXPECT_EQ(ApiVersionForMonVersion(5), 6010000u);
  EXPECT_EQ(ApiVersionForMonVersion(4), 0u);
}

struct ObjectCase {
  int code;
  uint32_t noDb;
  uint32_t withDb;
  // Also false for a code whose request never carries the name, like code 8, even when a database
  // name is given.
  bool namePlaced;  // with a database name, the name goes into the request
};

TEST(SnapRequest, ObjectTypeAndNameForEveryCode) {
  // Codes 0, 1 and 15 lie outside 3 to 14 and get the same object types as code 3, namely 9
  // without a database and 2 with one.
  const ObjectCase cases[] = {
      {3, 9, 2, true},    {4, 23, 22, true},  {5, 13, 13, true},  {6, 5, 5, true},
      {7, 8, 8, true},    {8, 1, 1, false},   {9, 10, 6, true},   {10, 9, 2, true},
      {11, 35, 34, true}, {12, 30, 33, true}, {13, 38, 37, true}, {14, 40, 39, true},
      {1, 9, 2, true},    {15, 9, 2, true},   {0, 9, 2, true},
  };
  for (const ObjectCase& c : cases) {
    sqlma_one request;
    // Filling with 0x5a proves FillSnapRequest writes each field checked below, including the
    // terminator of object, and leaves nothing of the fill behind.
    std::memset(&request, 0x5a, sizeof request);
    FillSnapRequest(request, c.code, nullptr);
    EXPECT_EQ(request.obj_num, 1u) << c.code;
    EXPECT_EQ(request.agent_id, 0u) << c.code;
    EXPECT_EQ(request.obj_type, c.noDb) << c.code;
    EXPECT_STREQ(request.object, "") << c.code;

    std::memset(&request, 0x5a, sizeof request);
    FillSnapRequest(request, c.code, "SAMPLE");
    EXPECT_EQ(request.obj_type, c.withDb) << c.code;
    EXPECT_STREQ(request.object, c.namePlaced ? "SAMPLE" : "") << c.code;
  }
}

// The request's bytes, written by hand from DB2's documentation of sqlma:
// obj_num, then one object (agent_id, obj_type, object name). Versions up to
// 7 document a CHAR(36) name, 10.1 a CHAR(128) one; the one request dbprobe
// sends reads the same in both.
TEST(SnapRequest, BytesReadTheSameInEitherLayout) {
  struct Row {
    const char* name;
    // The test expects sizeof request to be 140 bytes: 48 compared here and 92 zero bytes after
    // them.
    std::string expected;  // the first 48 bytes; the rest to 140 are zero
  } rows[] = {
      {"SAMPLE", std::string("\x01\0\0\0" "\0\0\0\0" "\x06\0\0\0" "SAMPLE", 18) + std::string(30, '\0')},
      {"", std::string("\x01\0\0\0" "\0\0\0\0" "\x0a\0\0\0", 12) + std::string(36, '\0')},
      // 35 characters fit the short room with its terminating zero; more are cut there.
      {"DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD",
       std::string("\x01\0\0\0" "\0\0\0\0" "\x06\0\0\0", 12) + std::string(35, 'D') + '\0'},
  };
  for (const Row& r : rows) {
    sqlma_one request;
    std::memset(&request, 0x5a, sizeof request);
    FillSnapRequest(request, 9, r.name);
    std::string bytes(reinterpret_cast<const char*>(&request), sizeof request);
    EXPECT_EQ(bytes.substr(0, 48), r.expected) << r.name;
    EXPECT_EQ(bytes.substr(48), std::string(140 - 48, '\0')) << r.name;
    // Read by a client of the short layout: the same object, whole.
    sqlma shortLayout;
    // Only the bytes of the shorter sqlma layout are copied, so the object read back through it
    // must already end within that shorter room.
    std::memcpy(&shortLayout, &request, sizeof shortLayout);
    EXPECT_EQ(std::string(shortLayout.obj_var[0].object), std::string(request.object)) << r.name;
  }
}

struct NameCase {
  const char* node;
  const char* instance;  // the 20-character field, blank padded
  const char* expected;
};

TEST(SnapFileName, NodeAndInstanceName) {
  const NameCase cases[] = {
      {"", "DB2                 ", "dx.DB2.snp"},
      {"NODE1", "DB2                 ", "dx.NODE1.DB2.snp"},
      {"", "DB2INST1XYZ         ", "dx.DB2INST1.snp"},  // first 8 characters only
      {"", " AB C               ", "dx. AB.snp"},        // a first blank is kept
      {"", "", "dx..snp"},
      {"", "a/b\\c               ", "dx.a_b_c.snp"},     // never leaves the directory
  };
  for (const NameCase& c : cases) {
    // The field is zeroed and then filled with at most SQLM_IDENT_SZ bytes, so a full-width
    // instance has no terminator and the empty case stays all zeros.
    char field[SQLM_IDENT_SZ] = {};
    std::memcpy(field, c.instance, std::strlen(c.instance) < sizeof field ? std::strlen(c.instance)
                                                                          : sizeof field);
    char name[64];
    // The cases show the form "dx.", then the node and a dot if a node is given, then at most 8
    // instance characters ending at a blank after the first one, then ".snp". Slashes and
    // backslashes become underscores.
    SnapFileName(name, sizeof name, c.node, field);
    EXPECT_STREQ(name, c.expected) << c.instance;
  }
}

TEST(SnapFileName, NeverPassesItsBuffer) {
  char field[SQLM_IDENT_SZ];
  std::memset(field, 'I', sizeof field);
  char name[8];
  // An 8-byte buffer holds 7 characters plus the terminator: "dx." and then "NODE" is all that
  // fits.
  SnapFileName(name, sizeof name, "NODE12345", field);
  EXPECT_STREQ(name, "dx.NODE");
}

TEST(MonSwitchNames, InDb2Order) {
  const char* expected[] = {"UOW Switch",  "STATEMENT Switch", "TABLE Switch", "BUFFERPOOL Switch",
                            "LOCK Switch", "SORT Switch",      "TIMESTAMP Switch"};
  // expected holds seven names, so kMonSwitchGroups must not exceed seven. Index 7 is past the
  // names and yields an empty string.
  for (int i = 0; i < kMonSwitchGroups; ++i) EXPECT_STREQ(MonSwitchName(i), expected[i]);
  EXPECT_STREQ(MonSwitchName(7), "");
}

}  // namespace
