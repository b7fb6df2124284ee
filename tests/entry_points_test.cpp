// The library run as its hosts run it: the command-line host (dbprobe), a
// native host calling dbprobem several times in one process, and a JVM
// calling the JNI entry points. Each case looks at the status, standard
// output, standard error and the files the calls left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run/mainline.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

const std::string kAbout = "dbprobe. Get UDB Snapshot Monitor\n\nMore Information: ";
const std::string kMissing =
    "dbprobe: *** Error. Either Snapshot type or Monitor type or Configuration type is required "
    "parameter\n";

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Command-line host ----------------------------------------------------------

struct CliCase {
  std::vector<std::string> args;
  int status;
  std::string errPrefix;  // standard error starts with this ("" = must be empty)
  std::string outPrefix;  // standard output starts with this ("" = must be empty)
  bool outputFile;        // "dxcsv.del" exists afterwards
};

TEST(CommandLineHost, StatusesAndMessages) {
  const CliCase cases[] = {
      {{"-SNAPSHOT", "bogus"}, 10, kAbout, "", true},
      {{"-MONITOR", "bogus"}, 11, kAbout, "", true},
      {{"-CONFIGURATION", "bogus"}, 12, kAbout, "", true},
      {{"-HEALTH", "bogus"}, 13, kAbout, "", true},
      {{"-ALERT", "bogus"}, 14, kAbout, "", true},
      {{"-PATH", ""}, 9, kMissing + kAbout, "", true},
      // The first non-empty request text decides.
      {{"-MONITOR", "all", "-SNAPSHOT", "bogus"}, 10, kAbout, "", true},
      {{"-HEALTH", "db2", "-CONFIGURATION", "bogus"}, 12, kAbout, "", true},
      {{"-ALERT", "db2", "-HEALTH", "bogus"}, 13, kAbout, "", true},
      // Parser errors: the about text is reported as an error; nothing is opened.
      {{"?"}, 1, "", "*** Error. " + kAbout, false},
      {{"-SNAP", "applications"}, 2, "", "*** Error. " + kAbout, false},
      {{"-P", "-SNAP", "applications"}, 2, "", "*** Error. illegal option <SNAP>\nProgram Run Options: yes\n*** Error. " + kAbout, false},
      {{"-D"}, 3, "", "*** Error. " + kAbout, false},
      {{"-SNAPSHOT"}, 4, "", "*** Error. " + kAbout, false},
      {{"applications"}, 5, "", "*** Error. " + kAbout, false},
      {{"-SNAPSHOT", std::string(34, 'a')}, 6, "", "*** Error. " + kAbout, false},
  };
  for (const CliCase& c : cases) {
    TempDir dir;
    RunResult r = RunCli(c.args, dir.path());
    std::string what = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
    if (c.errPrefix.empty()) {
      EXPECT_EQ(r.err, "") << what;
    } else {
      EXPECT_TRUE(StartsWith(r.err, c.errPrefix)) << what << "\n" << r.err;
    }
    if (c.outPrefix.empty()) {
      EXPECT_EQ(r.out, "") << what;
    } else {
      EXPECT_TRUE(StartsWith(r.out, c.outPrefix)) << what << "\n" << r.out;
    }
    EXPECT_EQ(Exists(dir.file("dxcsv.del")), c.outputFile) << what;
    if (c.outputFile) {
      EXPECT_EQ(ReadFile(dir.file("dxcsv.del")), "") << what;
    }
  }
}

TEST(CommandLineHost, SourceFailureClosesOutputAndPostsTheError) {
  TempDir dir;
  RunResult r = RunCli({"-D1", "-PATH", dir.file("missing")}, dir.path());
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("(1)dbprobe.mainline Phase: Parameters Processed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(1)dbprobe.mainline Phase: Variables Initialised\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(1)dbprobe.mainline \"Read First Record rc(1)\"\n"), std::string::npos) << r.out;
  EXPECT_TRUE(Exists(dir.file("dxcsv.del")));
  // After parsing, errors are posted for Java: the last one is in the error file.
  EXPECT_NE(ReadFile(dir.file("seterror.txt")), "");
}

// The host's own options, and every error the library posts shown on standard
// error as it happens while the error file is written as before.
TEST(CommandLineHost, HelpVersionAndPostedErrorsOnStderr) {
  TempDir dir;
  ASSERT_EQ(RunCli({"-SNAPSHOT", "applications"}, dir.path()).status, 0);
  const std::string snap = ReadFile(dir.file("dx.DB2.snp"));
  testsupport::WriteFile(dir.file("cut.snp"), snap.substr(0, snap.size() - 1));
  const std::string announced = std::to_string(snap.size());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // standard output starts with this
    std::string err;  // standard error is exactly this
    std::string errorFile;  // "seterror.txt" afterwards ("-": not looked at)
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: dbprobe REQUEST [OPTION...]\n", "", "-"},
      {{"--version"}, 0, std::string(kBannerText) + "\n", "", "-"},
      // Anything else goes to the library unchanged.
      {{"--help", "-SNAPSHOT"}, 2, "", "", "-"},
      {{"-SNAPSHOT", "applications", "-CFG", "cut.snp"}, 1, "",
       "dbprobe: Snapshot file cut.snp ends inside snapshot 1 (" + announced +
           " bytes announced)\ndbprobe: *** Error encountered (4)\n",
       "dbprobe: *** Error encountered (4)\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.args[0] << r.out << r.err;
    EXPECT_TRUE(StartsWith(r.out, c.out)) << c.args[0] << "\n" << r.out;
    EXPECT_EQ(r.err, c.err) << c.args[0];
    if (c.errorFile != "-") {
      EXPECT_EQ(ReadFile(dir.file("seterror.txt")), c.errorFile);
    }
  }
}

// Native host calling dbprobem ------------------------------------------------

struct HostCase {
  std::vector<std::string> calls;
  int status;
  std::vector<std::string> outContains;     // in this order
  std::vector<std::string> outLacks;
};

TEST(DbprobemHost, CallsInOneProcess) {
  const std::string missing = "-D1 -PATH /nonexistent/dir";
  const HostCase cases[] = {
      // "Entry dbprobe.dll" prints directly on the first call, through
      // PostError once a previous call has switched posting on.
      {{"-SNAPSHOT bogus", "-SNAPSHOT bogus"}, 10,
       {"Entry dbprobe.dll\nPostError(not): Error in dbprobem, rc=10\n[rc=10]\n"
        "PostError(not): Entry dbprobe.dll\nPostError(not): Error in dbprobem, rc=10\n[rc=10]\n"},
       {}},
      {{"?"}, 1, {"Entry dbprobe.dll\n*** Error. " + kAbout, "\nError in dbprobem, rc=1\n[rc=1]\n"}, {}},
      // A trailing blank and doubled blanks between options give empty tokens.
      {{"-SNAPSHOT bogus ", "-P  -SNAPSHOT bogus"}, 10, {"[rc=10]\n", "[rc=10]\n"}, {}},
      // The monitor context is initialised by the first call that gets past the
      // request check, and by no later call.
      {{missing, missing}, 1,
       {"Phase: Variables Initialised", "(1)dbprobe.dbprobem Exit C code rc=1\n[rc=1]",
        "Phase: Parameters Processed", "[rc=1]"},
       {}},
      {{"?", missing}, 1, {"[rc=1]", "Phase: Variables Initialised", "[rc=1]"}, {}},
      // Parameter strings that do not fit the work buffer or the vector.
      {{std::string(256, 'a')}, 6,
       {"Entry dbprobe.dll\n*** Error. parameter string too long (more than 255 characters)\n"
        "Error in dbprobem, rc=6\n[rc=6]\n"},
       {"About"}},
      {{"? " + std::string(252, 'a')}, 1, {"[rc=1]"}, {"too long"}},
      {{"a a a a a a a a a a a a a a a a a a a a a a a a a"}, 6,
       {"*** Error. too many parameters (25, at most 24)\n", "[rc=6]"}, {}},
      {{"? a a a a a a a a a a a a a a a a a a a a a a a"}, 1, {"[rc=1]"}, {"too many"}},
  };
  for (const HostCase& c : cases) {
    TempDir dir;
    RunResult r = RunProgram(DBPROBEM_HOST, c.calls, dir.path());
    std::string what = c.calls[0].substr(0, 40);
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.out;
    size_t pos = 0;
    for (const std::string& s : c.outContains) {
      size_t at = r.out.find(s, pos);
      EXPECT_NE(at, std::string::npos) << what << ": missing <" << s << ">\n" << r.out;
      if (at != std::string::npos) pos = at + s.size();
    }
    for (const std::string& s : c.outLacks) EXPECT_EQ(r.out.find(s), std::string::npos) << what;
  }
}

TEST(DbprobemHost, SecondCallDoesNotInitialiseAgain) {
  TempDir dir;
  RunResult r = RunProgram(DBPROBEM_HOST, {"-D1 -PATH /nonexistent/dir", "-D1 -PATH /nonexistent/dir"},
                           dir.path());
  size_t first = r.out.find("Phase: Variables Initialised");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Phase: Variables Initialised", first + 1), std::string::npos) << r.out;
}

// JVM host --------------------------------------------------------------------

// Runs the Java class `cls` with one call per element of `calls`.
RunResult RunJava(const std::string& cls, const std::vector<std::string>& calls,
                  const std::string& cwd) {
  std::vector<std::string> args = {"-Xshare:off", std::string("-Djava.library.path=") + DBPROBE_LIB_DIR,
                                   "-cp", DBPROBE_JVM_CLASSES, cls};
  args.insert(args.end(), calls.begin(), calls.end());
  std::vector<std::string> env;
  const std::string preload = DBPROBE_JVM_PRELOAD;
  if (!preload.empty()) {
    // The JVM handles SIGSEGV itself and keeps memory until exit.
    env.push_back("LD_PRELOAD=" + preload);
    env.push_back("ASAN_OPTIONS=handle_segv=0:detect_leaks=0:allow_user_segv_handler=1");
  }
  return RunProgram(DBPROBE_JAVA, args, cwd, env);
}

TEST(JvmHost, EveryJniEntryPoint) {
  const char* classes[] = {"DataExtern", "DataJNI", "Snapshot.DataExtern",
                           "com.tarnwick.snapshot.DataExtern"};
  const std::string expected =
      "Entry dbprobe.dll\nPostError(not): Error in dbprobe, rc=10\n[rc=10]\n"
      "PostError(not): Entry dbprobe.dll\n*** Error. illegal option <SNAP>\nProgram Run Options: yes\n"
      "*** Error. " + kAbout;
  for (const char* cls : classes) {
    TempDir dir;
    RunResult r = RunJava(cls, {"-SNAPSHOT bogus", "-P -SNAP x"}, dir.path());
    EXPECT_EQ(r.status, 2) << cls << "\n" << r.out << r.err;
    EXPECT_TRUE(StartsWith(r.out, expected)) << cls << "\n" << r.out;
    EXPECT_NE(r.out.find("\nError in dbprobe, rc=2\n[rc=2]\n"), std::string::npos) << cls << "\n" << r.out;
    EXPECT_TRUE(StartsWith(r.err, kAbout)) << cls << "\n" << r.err;
    EXPECT_TRUE(Exists(dir.file("dxcsv.del"))) << cls;
    EXPECT_FALSE(Exists(dir.file("seterror.txt"))) << cls;
  }
}

TEST(JvmHost, ErrorsAfterParsingGoToTheErrorFile) {
  TempDir dir;
  RunResult r = RunJava("DataExtern", {"-PATH /nonexistent/dir", "<null>", "-D1 -SNAPSHOT bogus"},
                        dir.path());
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("(1)dbprobe.Java_DataExtern_callSnapshot Exit C code\n[rc=10]\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Entry dbprobe.dll\nPostError(not): Error in dbprobe, rc=1\n[rc=1]\n"),
            std::string::npos)
      << r.out << r.err;
  // A null parameter string is an empty one: no parameters at all.
  EXPECT_NE(r.out.find("PostError(not): Entry dbprobe.dll\n"), std::string::npos) << r.out;
  EXPECT_TRUE(Exists(dir.file("dxcsv.del")));
  EXPECT_NE(ReadFile(dir.file("seterror.txt")), "");
  EXPECT_TRUE(StartsWith(r.err, kAbout)) << r.err;  // from the last call only
}

}  // namespace
