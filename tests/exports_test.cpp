// The shared libraries export exactly their entry points: the library its six
// (no simulated instance inside), the stand-in DB2 client library DB2's
// client calls and its control call.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<std::string> DefinedExports(const std::string& library) {
  std::string cmd = "nm -D --defined-only '" + library + "'";
  FILE* p = popen(cmd.c_str(), "r");
  std::set<std::string> names;
  if (p == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    char addr[64], kind[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, kind, name) == 3) names.insert(name);
  }
  EXPECT_EQ(pclose(p), 0) << cmd;
  return names;
}

TEST(Exports, EachLibraryExactlyItsEntryPoints) {
  struct Row {
    const char* library;
    std::set<std::string> expected;
  } rows[] = {
      {DBPROBE_LIB,
       {"dbprobe", "dbprobem", "Java_DataExtern_callDbprobe", "Java_DataJNI_callSnapshot",
        "Java_Snapshot_DataExtern_callDbprobe", "Java_com_tarnwick_snapshot_DataExtern_callDbprobe"}},
      {DBPROBE_STAND_IN,
       {"sqlmonss", "db2GetSnapshot", "sqlmon", "sqlmrset", "sqleatin_api", "sqlfxsys", "sqlfxdb",
        "sqledosd_api", "sqledgne_api", "sqledcls_api", "db2GetAlertCfg", "db2GetAlertCfgFree",
        "sqlaintp_api", "sqlogstt", "dbprobe_db2sim_control"}},
  };
  for (const Row& r : rows) EXPECT_EQ(DefinedExports(r.library), r.expected) << r.library;
}

}  // namespace
