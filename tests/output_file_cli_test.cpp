// The output file seen from the command-line host: a run whose output cannot
// be opened fails with its own status and reads no source.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "output/out_file.h"
#include "acquire/mon_info.h"
#include "output/line_printer.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/record_init.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunResult;
using testsupport::TempDir;

namespace {

TEST(OutputFileCli, UnopenableOutputFailsTheRunBeforeTheSource) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("dxcsv.del").c_str(), 0700), 0);  // a directory cannot be opened for writing
  RunResult r = RunCli({"-SNAPSHOT", "applications"}, dir.path());
  EXPECT_EQ(r.status, kRunOutputFailed) << r.out << r.err;
  EXPECT_NE(r.err.find(" : Is a directory"), std::string::npos) << r.err;
  // The error went to the error file (errors are posted once the parameters are parsed).
  EXPECT_EQ(ReadFile(dir.file("seterror.txt")), "Error open using dxcsv.del");
  // No snapshot was taken: no snapshot file or anything else was written.
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.path().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dxcsv.del", "seterror.txt"}));
}

TEST(OutputFileCli, FullDiskEndsTheRunWithItsStatus) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/full", dir.file("dxcsv.del").c_str()), 0);  // every write fails: no space
  RunResult r = RunCli({"-SNAPSHOT", "applications", "-D2"}, dir.path());
  EXPECT_EQ(r.status, kRunOutputFailed) << r.out << r.err;
  // Reported once: the failed write and its system text, then the run stops.
  size_t first = r.out.find("Message:Error writing file dxcsv.del");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Message:Error writing file", first + 1), std::string::npos) << r.out;
  EXPECT_EQ(ReadFile(dir.file("seterror.txt")), ": No space left on device");
}

// Two runs in one process: each empties the file and starts it with a heading,
// although the second run's first record has the type the first run ended with
// and is not the first of its type.
TEST(OutputFileRuns, EveryRunsFileStartsWithAHeading) {
  TempDir dir;
  ResetParmsDefault(&g_parms);
  g_parms.delFormat = 1;
  g_parms.headingOnTypeChange = 1;
  std::snprintf(g_parms.outputFile, sizeof g_parms.outputFile, "%s", dir.file("dxcsv.del").c_str());
  ApplyRunOptions(g_parms);
  RecordBuffer buf(4096);
  ASSERT_EQ(InitRecord(buf.span(), 2), 0);
  MonInfo info;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(openOutFile(BuildOutputOptions(g_parms)), 0);
    for (int i = 0; i < 2; ++i) {
      ++info.recordCount;
      ++info.typeCount[2];
      EXPECT_EQ(LinePrtEventRec(g_output.stream, buf.data(), PrintPositionOf(&info, buf.data())), 0);
    }
    ASSERT_EQ(closeOutFile(BuildOutputOptions(g_parms)), 0);
    std::string text = ReadFile(dir.file("dxcsv.del"));
    EXPECT_EQ(text.rfind("\"rec num\", \"size\", \"type\"", 0), 0u) << run << ": " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << run << ": " << text;
  }
  ResetParmsDefault(&g_parms);
}

}  // namespace
