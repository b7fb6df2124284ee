// The DB2 client library loader: which library it chooses, what it says when
// a library cannot serve, and that the tools reach DB2 through it; plus the
// values a real DB2 writes as its documentation lays them out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "acquire/config/cfg_values.h"
#include "stream/health_indicators.h"
#include "platform/db2/db2_client.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string DirOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::string g_home;  // what the fake user database answers for any user
std::string FakeHome(const std::string&) { return g_home; }

}  // namespace

TEST(Db2ClientLoader, ChoiceFollowsTheEnvironment) {
  TempDir withClient;
  TempDir without;
  const std::string lib = withClient.file("sqllib/lib64/libdb2.so");
  ASSERT_EQ(system(("mkdir -p " + withClient.file("sqllib/lib64")).c_str()), 0);
  WriteFile(lib, "");
  struct Row {
    const char* what;
    std::string explicitPath, instHome, instance, home, ownDir;
    std::string path, reason, looked;
    bool named;
  } rows[] = {
      {"named", "/opt/x/libdb2.so", withClient.path(), "", "", "", "/opt/x/libdb2.so",
       "DBPROBE_DB2_CLIENT", "", true},
      {"INSTHOME", "", withClient.path(), "db2inst1", without.path(), "", lib, "instance (INSTHOME)", "",
       false},
      {"DB2INSTANCE's home", "", "", "db2inst1", withClient.path(), "", lib,
       "instance (DB2INSTANCE db2inst1)", "", false},
      {"instance without a client", "", without.path(), "", "", DirOf(DBPROBE_STAND_IN),
       DBPROBE_STAND_IN, "stand-in", without.file("sqllib/lib64/libdb2.so"), false},
      {"nothing beside us", "", "", "", "", without.path(), "", "stand-in", "", false},
  };
  for (const Row& r : rows) {
    g_home = r.home;
    Db2ClientEnvironment env;
    env.explicitPath = r.explicitPath;
    env.instHome = r.instHome;
    env.instance = r.instance;
    env.ownDirectory = r.ownDir;
    env.homeOf = FakeHome;
    const Db2ClientChoice c = ChooseDb2Client(env);
    EXPECT_EQ(c.reason, r.reason) << r.what;
    EXPECT_EQ(c.named, r.named) << r.what;
    EXPECT_EQ(c.looked, r.looked) << r.what;
    // With nothing found beside us the stand-in is searched for by name
    // (or, for a test binary, beside the program).
    if (!r.path.empty()) {
      EXPECT_EQ(c.path, r.path) << r.what;
    } else {
      EXPECT_NE(c.path.find(kDb2StandInName), std::string::npos) << r.what;
    }
  }
}

TEST(Db2ClientLoader, LoadServesOrSaysWhyNot) {
  TempDir dir;
  WriteFile(dir.file("libtext.so"), "not a shared object\n");
  struct Row {
    const char* what;
    std::string path;
    const char* instance;  // DB2INSTANCE while loading (nullptr: unset)
    bool ok, standIn;
    std::string error;     // a part of the error line
  } rows[] = {
      {"the stand-in", DBPROBE_STAND_IN, nullptr, true, true, ""},
      {"missing file", "/nonexistent/sqllib/lib64/libdb2.so", nullptr, false, false,
       "DB2 client library /nonexistent/sqllib/lib64/libdb2.so: No such file or directory"},
      {"a directory", dir.path(), nullptr, false, false, dir.path() + ": not a regular file"},
      {"not a shared object", dir.file("libtext.so"), nullptr, false, false,
       dir.file("libtext.so") + ": cannot be loaded: "},
      {"a call missing", DBPROBE_FAKE_CLIENT_partial, "db2inst1", false, false,
       "lacks the call sqlogstt"},
      {"a client without its instance", DBPROBE_FAKE_CLIENT_full, nullptr, false, false,
       "DB2INSTANCE is not set"},
      {"a client", DBPROBE_FAKE_CLIENT_full, "db2inst1", true, false, ""},
  };
  const char* saved = std::getenv("DB2INSTANCE");
  const std::string keep = saved != nullptr ? saved : "";
  for (const Row& r : rows) {
    if (r.instance != nullptr) {
      setenv("DB2INSTANCE", r.instance, 1);
    } else {
      unsetenv("DB2INSTANCE");
    }
    Db2ClientChoice choice;
    choice.path = r.path;
    const Db2Client c = Db2Client::Load(choice);
    EXPECT_EQ(c.ok(), r.ok) << r.what << ": " << c.error();
    EXPECT_EQ(c.isStandIn(), r.standIn) << r.what;
    EXPECT_NE(c.error().find(r.error), std::string::npos) << r.what << ": " << c.error();
    EXPECT_EQ(c.error().find('\n'), std::string::npos) << r.what;
    // Every call answers: the library's own answer, or the stubs' SQL1042C.
    sqlca ca{};
    char buffer[16];
    const int rc = c.calls().sqlmonss(SQLM_DBMON_VERSION2, nullptr, nullptr, sizeof buffer, buffer,
                                      nullptr, &ca);
    if (!r.ok) {
      EXPECT_EQ(ca.sqlcode, -1042) << r.what;
    } else if (!r.standIn) {
      EXPECT_EQ(rc, -1032) << r.what;
    }
  }
  if (saved != nullptr) {
    setenv("DB2INSTANCE", keep.c_str(), 1);
  } else {
    unsetenv("DB2INSTANCE");
  }
}

TEST(Db2ClientCli, RequestsAndChecksGoThroughTheLoadedLibrary) {
  TempDir dir;
  const std::string scenario = std::string(DBPROBE_TEST_DATA) + "/db2_v8_server.scenario";
  const std::string refusing = dir.file("refusing.scenario");
  WriteFile(refusing, ReadFile(scenario) + "\nfail sqlmonss -1092\n");
  WriteFile(dir.file("dxcsv.del"), "previous\n");
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string out, err;  // parts of standard output and error
    bool outputKept;       // dxcsv.del of the last run left as it was
  } rows[] = {
      {"named client missing", {"--db2-client", "/nonexistent/libdb2.so", "-SNAPSHOT", "dbm"}, {}, 8,
       "", "DB2 client library /nonexistent/libdb2.so: No such file or directory\n", true},
      {"named client not loadable", {"-SNAPSHOT", "dbm"}, {"DBPROBE_DB2_CLIENT=" + refusing}, 8, "",
       "cannot be loaded: ", true},
      {"event files need no client", {"--db2-client", "/nonexistent/libdb2.so", "-PATH", dir.path()},
       {}, 1, "", "", false},
      {"version", {"--version"}, {}, 0, "DB2 client library: stand-in (simulated DB2 instance) ", "",
       true},
      {"check", {"--check", "-DB", "ORDERS"}, {"DBPROBE_DB2_SCENARIO=" + scenario}, 0,
       "snapshot: allowed\ndatabase ORDERS: known, release level 0x0a00", "", true},
      {"check of an unknown database", {"--check", "-DB", "NOSUCH"}, {"DBPROBE_DB2_SCENARIO=" + scenario},
       1, "database NOSUCH: not usable: ", "", true},
      {"check without authority", {"--check"}, {"DBPROBE_DB2_SCENARIO=" + refusing}, 1,
       "snapshot: not allowed: SQL1092N", "", true},
      {"check of a missing client", {"--db2-client", "/nonexistent/libdb2.so", "--check"}, {}, 8,
       "client: DB2 client library /nonexistent/libdb2.so: No such file", "", true},
      {"check option without its value", {"--check", "-NODE", "N", "-DB"}, {}, 2, "",
       "dbprobe: --check: -DB: missing value\n", true},
      {"check option unknown", {"--check", "-FOO", "x"}, {}, 2, "", "dbprobe: --check: unknown option '-FOO'\n", true},
  };
  for (const Row& r : rows) {
    WriteFile(dir.file("dxcsv.del"), "previous\n");
    const auto run = RunCli(r.args, dir.path(), r.env);
    EXPECT_EQ(run.status, r.status) << r.what << run.err;
    EXPECT_NE(run.out.find(r.out), std::string::npos) << r.what << ": " << run.out;
    EXPECT_NE(run.err.find(r.err), std::string::npos) << r.what << ": " << run.err;
    EXPECT_EQ(ReadFile(dir.file("dxcsv.del")) == "previous\n", r.outputKept) << r.what;
  }
  // The stand-in named explicitly answers what it answers when found by default.
  const std::vector<std::string> env = {"DBPROBE_DB2_SCENARIO=" + scenario};
  ASSERT_EQ(RunCli({"-SNAPSHOT", "database"}, dir.path(), env).status, 0);
  const std::string byDefault = ReadFile(dir.file("dxcsv.del"));
  ASSERT_EQ(RunCli({"--db2-client", DBPROBE_STAND_IN, "-SNAPSHOT", "database"}, dir.path(), env).status,
            0);
  EXPECT_EQ(ReadFile(dir.file("dxcsv.del")), byDefault);
  EXPECT_GT(byDefault.size(), 100u);
}

// DB2 writes a configuration value of its type "float" as a 4-byte floating
// point number ("float - 4-byte floating-point" in the sqlfupd description):
// the bytes after it belong to nothing.
TEST(Db2Values, ConfigurationFloatsAreFourBytes) {
  struct Row {
    unsigned char slot[8];
    float value;
  } rows[] = {
      {{0x00, 0x00, 0xc8, 0x42, 0xaa, 0xaa, 0xaa, 0xaa}, 100.0f},       // comm_bandwidth 1.0e+02
      {{0x00, 0x00, 0x80, 0xbf, 0xff, 0xff, 0xff, 0xff}, -1.0f},        // -1: computed by DB2
      {{0xa5, 0x3a, 0xe4, 0x34, 0x00, 0x00, 0x00, 0x00}, 4.251098e-07f},  // cpuspeed 4.251098e-07
  };
  CfgToken real{};
  real.kind = CfgValueKind::kReal;
  real.room = 4;
  for (const Row& r : rows) {
    unsigned char dst[8];
    std::memset(dst, 0x55, sizeof dst);
    StoreCfgValue(real, r.slot, dst);
    float got = 0;
    std::memcpy(&got, dst, sizeof got);
    EXPECT_EQ(got, r.value);
    EXPECT_EQ(dst[4], 0x55) << "written past the value's room";
  }
}

// An event log whose prefix's byte-order word disagrees with how it was
// written (DB2 documents the word as not used by the stream form): the log
// header group's byte_order element (520; 0 little-endian, -1 big-endian)
// decides. Bytes written by hand: prefix (byte order, dummy length 200,
// version 7), then the log header group (114) with byte_order and
// codepage_id (311) = 1208.
TEST(Db2Values, EventLogByteOrderComesFromTheLogHeaderElement) {
  const std::string bigEndianBody =
      std::string("\x00\x00\x00\x18\x00\x01\x00\x72", 8) +                      // group, 24 bytes
      std::string("\x00\x00\x00\x04\x00\x38\x02\x08\xff\xff\xff\xff", 12) +     // byte_order -1
      std::string("\x00\x00\x00\x04\x00\x38\x01\x37\x00\x00\x04\xb8", 12);      // codepage_id
  const std::string littleEndianBody =
      std::string("\x18\x00\x00\x00\x01\x00\x72\x00", 8) +
      std::string("\x04\x00\x00\x00\x38\x00\x08\x02\x00\x00\x00\x00", 12) +     // byte_order 0
      std::string("\x04\x00\x00\x00\x38\x00\x37\x01\xb8\x04\x00\x00", 12);
  // A group of 256 bytes (a blob of 224 bytes pads it) fits the buffer in
  // both byte orders: only its byte_order element can tell.
  const std::string bigEndianLong =
      std::string("\x00\x00\x01\x00\x00\x01\x00\x72", 8) + bigEndianBody.substr(8) +
      std::string("\x00\x00\x00\xe0\x00\x3b\x03\xe7", 8) + std::string(224, 'x');
  struct Row {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"big-endian data of a size that fits either way, prefix word 0",
       std::string("\x00\x00\x00\x00\x00\x00\x00\xc8\x00\x00\x00\x07", 12) + bigEndianLong},
      {"big-endian data, prefix word 0 (not used)",
       std::string("\x00\x00\x00\x00\x00\x00\x00\xc8\x00\x00\x00\x07", 12) + bigEndianBody},
      {"big-endian data, prefix word -1",
       std::string("\xff\xff\xff\xff\x00\x00\x00\xc8\x00\x00\x00\x07", 12) + bigEndianBody},
      {"little-endian data, prefix word -1",
       std::string("\xff\xff\xff\xff\xc8\x00\x00\x00\x07\x00\x00\x00", 12) + littleEndianBody},
      {"little-endian data, prefix word 0",
       std::string("\x00\x00\x00\x00\xc8\x00\x00\x00\x07\x00\x00\x00", 12) + littleEndianBody},
  };
  for (const Row& r : rows) {
    TempDir dir;
    WriteFile(dir.file("00000000.evt"), r.bytes);
    const auto run = RunCli({"-D1", "-PATH", dir.path()}, dir.path());
    EXPECT_EQ(run.status, 0) << r.what << run.err;
    const std::string out = ReadFile(dir.file("dxcsv.del"));
    // rec num, size, type 114, byte_order (as converted: this machine's), version 7, ...
    EXPECT_NE(out.find(", 114, 0, 7, \"\", 1208, "), std::string::npos) << r.what << "\n" << out;
  }
}

// Every health indicator DB2 documents has its documented name in our table,
// and no name in it contradicts the documentation.
TEST(Db2Values, HealthIndicatorsAsDb2DocumentsThem) {
  std::istringstream in(ReadFile(std::string(DBPROBE_TEST_DATA) + "/db2-health-indicators.tsv"));
  std::string line;
  int documented = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const uint32_t id = static_cast<uint32_t>(std::stoul(line.substr(0, tab)));
    const HealthIndicatorInfo* h = FindHealthIndicator(id);
    ASSERT_NE(h, nullptr) << "indicator " << id << " missing";
    EXPECT_EQ(h->shortName, line.substr(tab + 1)) << id;
    ++documented;
  }
  EXPECT_EQ(documented, 28);
  uint32_t count = 0;
  const HealthIndicatorInfo* all = HealthIndicators(&count);
  for (uint32_t i = 1; i < count; ++i) EXPECT_LT(all[i - 1].id, all[i].id) << "ids in order";
}
