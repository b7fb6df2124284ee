// The shared library exports exactly its six entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

TEST(Exports, ExactlyTheSixEntryPoints) {
  std::string cmd = std::string("nm -D --defined-only '") + DBPROBE_LIB + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    char addr[64], kind[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", addr, kind, name) == 3) names.insert(name);
  }
  ASSERT_EQ(pclose(p), 0);
  const std::set<std::string> expected = {
      "dbprobe", "dbprobem", "Java_DataExtern_callDbprobe", "Java_DataJNI_callSnapshot",
      "Java_Snapshot_DataExtern_callDbprobe",
      "Java_com_tarnwick_snapshot_DataExtern_callDbprobe"};
  EXPECT_EQ(names, expected);
}

}  // namespace
