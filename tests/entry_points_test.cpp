// The library run as its hosts run it: the command-line host (dbprobe), a
// native host calling dbprobem several times in one process, and a JVM
// calling the JNI entry points. Each case looks at the status, standard
// output, standard error and the files the calls left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/status.h"
#include "jni/field_mapping.h"
#include "stream/record_catalog.h"
#include "stream/record_desc.h"
#include "stream/stream_encoder.h"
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
  const std::string help = "\nTry 'dbprobe --help' for more information.\n";
  const CliCase cases[] = {
      // Mistakes the host finds before it calls the library: one line naming
      // the option and the mistake, and the output file is not touched.
      {{"-SNAPSHOT", "bogus"}, 10, "dbprobe: -SNAPSHOT: unknown keyword 'bogus'" + help, "", false},
      {{"-MONITOR", "bogus"}, 11, "dbprobe: -MONITOR: unknown keyword 'bogus'" + help, "", false},
      {{"-CONFIGURATION", "bogus"}, 12, "dbprobe: -CONFIGURATION: unknown keyword 'bogus'" + help, "",
       false},
      {{"-HEALTH", "bogus"}, 13, "dbprobe: -HEALTH: unknown keyword 'bogus'" + help, "", false},
      {{"-ALERT", "bogus"}, 14, "dbprobe: -ALERT: unknown keyword 'bogus'" + help, "", false},
      {{"-SNAPSHOT", "aplications"}, 10,
       "dbprobe: -SNAPSHOT: unknown keyword 'aplications' (did you mean 'applications'?)" + help, "",
       false},
      // The first non-empty request text decides.
      {{"-MONITOR", "all", "-SNAPSHOT", "bogus"}, 10, "dbprobe: -SNAPSHOT: unknown keyword 'bogus'", "",
       false},
      {{"-HEALTH", "db2", "-CONFIGURATION", "bogus"}, 12, "dbprobe: -CONFIGURATION: unknown keyword", "",
       false},
      {{"-ALERT", "db2", "-HEALTH", "bogus"}, 13, "dbprobe: -HEALTH: unknown keyword", "", false},
      {{"-SNAP", "applications"}, 2, "dbprobe: -SNAP: unknown option" + help, "", false},
      {{"-P", "-SNAP", "applications"}, 2, "dbprobe: -SNAP: unknown option" + help, "", false},
      {{"-D"}, 3, "dbprobe: -D: invalid debug level (one digit, 0 to 9)" + help, "", false},
      {{"-SNAPSHOT"}, 4, "dbprobe: -SNAPSHOT: missing value" + help, "", false},
      {{"applications"}, 5, "dbprobe: 'applications': not an option (options start with - or /)" + help,
       "", false},
      {{"-SNAPSHOT", std::string(34, 'a')}, 6,
       "dbprobe: -SNAPSHOT: value too long (34 characters, at most 33)" + help, "", false},
      {{}, 2, "Usage: dbprobe REQUEST", "", false},
      // What only the library finds: its own messages.
      {{"-PATH", ""}, 9, kMissing + kAbout, "", true},
      {{"?"}, 1, "*** Error. " + kAbout, "", false},
  };
  for (const CliCase& c : cases) {
    TempDir dir;
    RunResult r = RunCli(c.args, dir.path());
    std::string what = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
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
  EXPECT_EQ(r.status, 1) << r.err << r.err;
  EXPECT_NE(r.err.find("(1)dbprobe.mainline Phase: Parameters Processed\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(1)dbprobe.mainline Phase: Variables Initialised\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(1)dbprobe.mainline \"Read First Record rc(1)\"\n"), std::string::npos) << r.err;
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
      // Anything else is an option of the library's.
      {{"--help", "-SNAPSHOT"}, 2, "",
       "dbprobe: --help: unknown option\nTry 'dbprobe --help' for more information.\n", "-"},
      {{"-SNAPSHOT", "applications", "-CFG", "cut.snp"}, 1, "",
       "dbprobe: Snapshot file cut.snp ends inside snapshot 1 (" + announced +
           " bytes announced)\ndbprobe: *** Error encountered (1)\n",
       "dbprobe: *** Error encountered (1)"},
      // The next call starts without the last one's error.
      {{"-SNAPSHOT", "applications"}, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    RunResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.args[0] << r.out << r.err;
    EXPECT_TRUE(StartsWith(r.out, c.out)) << c.args[0] << "\n" << r.out;
    EXPECT_EQ(r.err, c.err) << c.args[0];
    if (c.errorFile != "-") {
      EXPECT_EQ(ReadFile(dir.file("seterror.txt")), c.errorFile);
      EXPECT_EQ(Exists(dir.file("seterror.txt")), !c.errorFile.empty());
    }
  }
}

// A run whose event data lost records reads on, then ends with status 1: the
// last error posted (seterror.txt, the last line the command-line host shows
// as an error) is the last cause exactly as reported, and the run's closing
// note names what was lost and the first cause.
TEST(CommandLineHost, DeferredFailureKeepsTheLastCause) {
  TempDir dir;
  // Two statement events, and the first 20 bytes of a third: a cut record.
  ASSERT_EQ(RunProgram(DBPROBE_EVMON, {"-n", "2", "--kinds", "stmt", "--cut", "20", "cut"}, dir.path()).status, 0);
  const std::string cutFile = ReadFile(dir.file("cut/00000000.evt"));
  ASSERT_GT(cutFile.size(), 20u);
  const std::string cut1 = "Unexpected EOF reading record 6 detail from Event File ";
  struct Row {
    const char* name;
    const char* second;  // what is at 00000001.evt: "" nothing, "cut" the cut bytes alone, "dir" a directory
    std::string lastCause;
    std::string summary;
  };
  const Row rows[] = {
      {"one cut record", "", cut1 + "one/00000000.evt",
       "1 record of the event data could not be read; first: " + cut1 + "one/00000000.evt"},
      {"two cut records", "cut",
       "Unexpected EOF reading record 7 detail from Event File two/00000001.evt",
       "2 records of the event data could not be read; first: " + cut1 + "two/00000000.evt"},
      {"a cut record, then an unreadable file", "dir",
       "Error opening file: three/00000001.evt: a directory, not a regular file; not read",
       "1 record of the event data could not be read, 1 event file could not be read; first: " +
           cut1 + "three/00000000.evt"},
  };
  const char* const names[] = {"one", "two", "three"};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    const Row& row = rows[i];
    const std::string ev = dir.file(names[i]);
    RunProgram("/bin/mkdir", {"-p", ev}, dir.path());
    testsupport::WriteFile(ev + "/00000000.evt", cutFile);
    if (std::strcmp(row.second, "cut") == 0) {
      testsupport::WriteFile(ev + "/00000001.evt", cutFile.substr(cutFile.size() - 20));
    } else if (std::strcmp(row.second, "dir") == 0) {
      RunProgram("/bin/mkdir", {"-p", ev + "/00000001.evt"}, dir.path());
    }
    const RunResult r = RunCli({"-PATH", names[i]}, dir.path(), {"DBPROBE_EVENT_WAIT_MS=0"});
    EXPECT_EQ(r.status, kRunFailed) << row.name << "\n" << r.err;
    EXPECT_EQ(ReadFile(dir.file("seterror.txt")), row.lastCause) << row.name;
    // The errors shown end with the last cause; the summary follows as a note.
    const std::string lastError = "dbprobe: " + row.lastCause + "\n";
    const std::string note = "PostError(not): dbprobe: " + row.summary + "\n";
    const size_t at = r.err.rfind(lastError);
    ASSERT_NE(at, std::string::npos) << row.name << "\n" << r.err;
    EXPECT_EQ(r.err.substr(at + lastError.size()), note) << row.name << "\n" << r.err;
    EXPECT_EQ(r.err.find("Error encountered"), std::string::npos) << row.name << "\n" << r.err;
    // Every whole record is still written (log header, database header,
    // start, connection header and the two statements, each with its heading).
    EXPECT_NE(ReadFile(dir.file("dxcsv.del")), "") << row.name;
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

// Runs the Java class `cls` with one call per element of `calls`, from the
// classes in `classes`, with the JVM options `jvm`.
RunResult RunJava(const std::string& cls, const std::vector<std::string>& calls,
                  const std::string& cwd, std::vector<std::string> env = {},
                  const std::string& classes = DBPROBE_JVM_CLASSES, const std::vector<std::string>& jvm = {}) {
  std::vector<std::string> args = {"-Xshare:off", std::string("-Djava.library.path=") + DBPROBE_LIB_DIR};
  args.insert(args.end(), jvm.begin(), jvm.end());
  args.insert(args.end(), {"-cp", classes, cls});
  args.insert(args.end(), calls.begin(), calls.end());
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
  // Each call starts without the last call's errors: the last one posted none.
  EXPECT_FALSE(Exists(dir.file("seterror.txt")));
  EXPECT_TRUE(StartsWith(r.err, kAbout)) << r.err;  // from the last call only
  r = RunJava("DataExtern", {"-PATH /nonexistent/dir"}, dir.path());
  EXPECT_NE(ReadFile(dir.file("seterror.txt")), "");
}

// Java rows --------------------------------------------------------------------

using Fields = std::map<std::string, std::string>;

// The values of one DEL line under the names of its heading line (quotes taken off).
std::vector<std::string> SplitDel(const std::string& line) {
  std::vector<std::string> values;
  size_t i = 0;
  while (i <= line.size()) {
    std::string v;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"' && (i + 1 == line.size() || line[i + 1] == ',')) break;
        v += line[i];
      }
      ++i;
    } else {
      size_t end = line.find(',', i);
      if (end == std::string::npos) end = line.size();
      v = line.substr(i, end - i);
      i = end;
    }
    values.push_back(v);
    i += 2;  // ", "
  }
  return values;
}

// One data line: its record type and the values the row builder sets from it
// (set fields of the kinds a Java field takes; durations are left out, the row
// carries them as time stamps).
struct DelRecord {
  uint32_t type = 0;
  Fields fields;
};

std::vector<DelRecord> ParseDel(const std::vector<std::string>& lines) {
  std::vector<DelRecord> records;
  std::vector<std::string> heading;
  for (const std::string& line : lines) {
    std::vector<std::string> v = SplitDel(line);
    if (StartsWith(line, "\"rec num\"")) {
      heading = v;
      continue;
    }
    if (v.size() != heading.size() || v.size() < 3) {
      ADD_FAILURE() << "DEL line does not match its heading: " << line;
      continue;
    }
    DelRecord r;
    r.type = static_cast<uint32_t>(std::stoul(v[2]));
    const RecordDesc* d = FindRecordDesc(r.type);
    r.fields["size"] = v[1];
    r.fields["type"] = v[2];
    for (size_t k = 3; d != nullptr && k < v.size(); ++k) {
      for (uint16_t f = 0; f < d->fieldCount; ++f) {
        const FieldDesc& fd = d->fields[f];
        if (heading[k] != fd.name || v[k].empty() || fd.storage == StorageKind::ELAPSED) continue;
        const JniFieldUse use = JniFieldUseOf(*d, fd);
        if (use == JniFieldUse::kStdout || use == JniFieldUse::kNotMapped || use == JniFieldUse::kSwitches) continue;
        r.fields[fd.name] = v[k];
      }
    }
    records.push_back(r);
  }
  return records;
}

// The rows the data lines make: a table, table space, statement or DCS
// statement row takes the fields of the header before it; an application,
// DCS application or instance row is completed by the header or FCM record
// that follows it.
struct ExpectedRow {
  uint32_t type;
  Fields fields;
};

std::vector<ExpectedRow> ExpectedRows(const std::vector<DelRecord>& records) {
  std::vector<ExpectedRow> rows;
  Fields saved;
  bool open = false;
  for (const DelRecord& r : records) {
    auto merge = [](Fields* into, const Fields& from) {
      for (const auto& [k, v] : from) (*into)[k] = v;
    };
    const uint32_t t = r.type;
    if ((t == 4 || t == 6 || t == 2) && open) {
      merge(&rows.back().fields, r.fields);
      if (t != 2) saved = r.fields;
      open = false;
      continue;
    }
    open = false;
    if (t == 28 || t == 29 || t == 4 || t == 6) {
      saved = r.fields;
    } else if (t == 15 || t == 17 || t == 33 || t == 8) {
      rows.push_back({t, r.fields});
      merge(&rows.back().fields, saved);
    } else if (t == 5 || t == 7 || t == 1) {
      rows.push_back({t, r.fields});
      open = true;
    } else if (RecordTypeHas(t, record_prop::JNI_ROW)) {
      rows.push_back({t, r.fields});
    }
  }
  return rows;
}

// What RowHost printed for one call: its rows (type and fields), its data
// lines and its status line.
struct HostCall {
  std::vector<std::pair<std::string, Fields>> rows;
  std::vector<std::string> del;
  std::string status;
};

// The calls in RowHost's output, and the texts handed to setError.
std::vector<HostCall> ParseRowHost(const std::string& out, std::vector<std::string>* errors) {
  std::istringstream in(out);
  std::vector<HostCall> calls(1);
  for (std::string line; std::getline(in, line);) {
    // The one-byte fields and switch times the row builder writes to standard
    // output have no newline: they run into the host's next line.
    const size_t row = line.find("ROW ");
    if (row != std::string::npos && !StartsWith(line, "DEL ")) line.erase(0, row);
    if (StartsWith(line, "SETERROR ")) errors->push_back(line.substr(9));
    if (StartsWith(line, "DEL ")) calls.back().del.push_back(line.substr(4));
    if (StartsWith(line, "ROW ")) {
      std::istringstream parts(line.substr(4));
      std::string type;
      std::getline(parts, type, '\t');
      Fields f;
      for (std::string kv; std::getline(parts, kv, '\t');) {
        const size_t eq = kv.find('=');
        f[kv.substr(0, eq)] = kv.substr(eq + 1);
      }
      calls.back().rows.emplace_back(type, f);
    }
    if (!StartsWith(line, "[rc=")) continue;
    calls.back().status = line;
    calls.emplace_back();
  }
  calls.pop_back();
  return calls;
}

// Each row of a call has the fields of the data lines it was made from; the
// number of fields compared.
size_t CompareRowsWithDel(const HostCall& call, int n) {
  const std::vector<ExpectedRow> expected = ExpectedRows(ParseDel(call.del));
  const auto& rows = call.rows;
  EXPECT_EQ(rows.size(), expected.size()) << "call " << n;
  size_t compared = 0;
  for (size_t i = 0; i < rows.size() && i < expected.size(); ++i) {
    EXPECT_EQ(rows[i].first, std::to_string(expected[i].type)) << "call " << n << " row " << i;
    const Fields& got = rows[i].second;
    for (const auto& [name, value] : expected[i].fields) {
      auto it = got.find(name);
      if (it == got.end()) {
        ADD_FAILURE() << "call " << n << " row " << i << ": no field " << name;
        continue;
      }
      EXPECT_EQ(it->second, value) << "call " << n << " row " << i << " field " << name;
      ++compared;
    }
  }
  return compared;
}

TEST(JvmRows, RowsAgreeWithTheDataLinesAndErrorsReachSetError) {
  TempDir dir;
  RunResult r = RunJava("RowHost", {"-SNAPSHOT applications", "-SNAPSHOT tables", "-SNAPSHOT tablespaces",
                                    "-PATH /nonexistent/dir"},
                        dir.path(), {"DBPROBE_JNI_ROWS=1"});
  EXPECT_NE(r.status, 0);
  std::vector<std::string> errors;
  const std::vector<HostCall> hostCalls = ParseRowHost(r.out, &errors);
  int calls = 0;
  for (const HostCall& call : hostCalls) {
    ++calls;
    if (calls == 4) break;
    EXPECT_EQ(call.status, "[rc=0]") << r.out.substr(0, 2000) << r.err;
    const auto& rows = call.rows;
    const std::vector<ExpectedRow> expected = ExpectedRows(ParseDel(call.del));
    ASSERT_EQ(rows.size(), expected.size()) << "call " << calls << "\n" << r.out.substr(0, 4000) << r.err;
    EXPECT_GT(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
      const Fields& got = rows[i].second;
      EXPECT_TRUE(StartsWith(got.count("server_instance_name") ? got.at("server_instance_name") : "", "DB2"));
      EXPECT_FALSE(got.count("stats_time") == 0 || got.at("stats_time").empty()) << i;
    }
    EXPECT_GT(CompareRowsWithDel(call, calls), rows.size() * 5) << "call " << calls;
  }
  EXPECT_EQ(hostCalls.size(), 4u) << r.out.substr(0, 2000) << r.err;
  ASSERT_FALSE(errors.empty()) << r.out.substr(0, 2000);
  EXPECT_FALSE(errors.back().empty());
  EXPECT_FALSE(Exists(dir.file("seterror.txt")));
  EXPECT_EQ(r.err.find("Exception"), std::string::npos) << r.err;
}



size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}


TEST(JvmRows, JavaSideFailuresAreReportedOnceAndTheRunGoesOn) {
  const std::string stub = DBPROBE_JVM_STUB_CLASSES;
  const std::string notFound = "not found. env= ";
  struct Case {
    const char* what;
    std::string cls, classes;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, size_t>> out;  // text and how often it is on stdout
    std::string err;                                  // on stderr
    std::string errorFile;                            // start of seterror.txt ("": no file)
  };
  const Case cases[] = {
      {"CreateUdbRowOfType throws", "FaultHost", DBPROBE_JVM_CLASSES,
       {"-throw-create=33", "-SNAPSHOT applications"},
       {{"ROWS 4\n[rc=0]\n", 1}, {"SETERROR ExceptionDescribe() output follows\n", 3}},
       "java.lang.IllegalStateException: no rows of type 33", ""},
      {"AddUdbRow throws from the third row", "FaultHost", DBPROBE_JVM_CLASSES,
       {"-throw-add=3", "-SNAPSHOT applications"},
       {{"ROWS 2\n[rc=0]\n", 1}, {"SETERROR ExceptionDescribe() output follows\n", 5}},
       "java.lang.IllegalArgumentException: row 3 refused", ""},
      {"row class without most fields", "RowHost", stub,
       {"-SNAPSHOT applications", "-SNAPSHOT applications"},
       {{"SETERROR Field (locks_held, J) not found. env= ", 1},
        {"SETERROR Field (server_instance_name, Ljava/lang/String;) not found. env= ", 1},
        {"\tappl_name=", 14}, {"[rc=0]\n", 2}},  // 4 applications and 3 statements a call
       "", ""},
      {"host without the row methods", "DataExtern", DBPROBE_JVM_CLASSES,
       {"-SNAPSHOT applications"},
       {{"[rc=0]\n", 1}, {"Message: Method (setError, (Ljava/lang/String;)V) not found.", 1}},
       "", "Method (CreateUdbRowOfType, (Ljava/lang/String;)LUdbData;) not found."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunResult r = RunJava(c.cls, c.calls, dir.path(), {"DBPROBE_JNI_ROWS=1"}, c.classes);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out.substr(0, 3000) << r.err;
    for (const auto& [text, times] : c.out) {
      EXPECT_EQ(Count(r.out, text), times) << c.what << ": " << text << "\n" << r.out.substr(0, 3000);
    }
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << "\n" << r.err;
    }
    // A missing method or field is looked up, and reported, once per class.
    std::istringstream lines(r.out);
    std::map<std::string, int> reports;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(notFound) != std::string::npos) ++reports[line];
    }
    for (const auto& [line, n] : reports) EXPECT_EQ(n, 1) << c.what << ": " << line;
    const std::string errorFile = ReadFile(dir.file("seterror.txt"));
    if (c.errorFile.empty()) {
      EXPECT_FALSE(Exists(dir.file("seterror.txt"))) << c.what << ": " << errorFile;
    } else {
      EXPECT_TRUE(StartsWith(errorFile, c.errorFile)) << c.what << ": " << errorFile;
    }
    // The data lines are written whatever the Java side did.
    EXPECT_GT(Count(ReadFile(dir.file("dxcsv.del")), "\n"), 8u) << c.what;
  }
}

// A snapshot file of `apps` applications, each with its application
// information and one statement (two rows), every group holding a few fields.
void WriteLeanApplications(const std::string& path, uint32_t apps) {
  StreamEncoder enc;
  auto fields = [&enc](uint32_t type, uint32_t n) {
    const RecordDesc* d = FindRecordDesc(type);
    int given = 0;
    for (uint16_t i = 0; i < d->fieldCount && given < 6; ++i) {
      const FieldDesc& f = d->fields[i];
      if (f.element == 0 || f.element > 0xFFFF) continue;
      const uint16_t e = static_cast<uint16_t>(f.element);
      if (f.storage == StorageKind::STRING) {
        enc.Char(e, std::string(f.name) + std::to_string(n));
      } else if (f.storage == StorageKind::U32) {
        enc.U32(e, n);
      } else if (f.storage == StorageKind::U64) {
        enc.U64(e, n);
      } else {
        continue;
      }
      ++given;
    }
  };
  enc.BeginGroup(20).U32(303, 1).Time(200, 1700000000u, 0).Char(304, "SQL09010").Char(306, "DB2");
  enc.U32(309, 8);  // server_version: data of version 8 goes on after the first record
  for (uint32_t a = 0; a < apps; ++a) {
    enc.BeginGroup(5);
    fields(5, a);
    enc.BeginGroup(4);
    fields(4, a);
    enc.EndGroup().BeginGroup(33);
    fields(33, a);
    enc.EndGroup().EndGroup();
  }
  enc.EndAll();
  const std::vector<uint8_t> bytes = enc.Take();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(JvmRows, RepeatedTextsAndTimesArriveWithTheirOwnValues) {
  // A text field given the same text as the row before, and a time stamp
  // field given a time handed over before, get the String made then; each
  // row must still carry its own values.
  // Application a takes row kCases[a % 10]; the rows frame (256 rows, two an
  // application) closes between applications 127 and 128, which repeat one text.
  struct Case {
    std::string text;  // the application name and the statement text
    uint32_t seconds;  // the statement's start time
    int32_t microsec;
  };
  const std::string longText(300, 'x');
  const Case kCases[] = {
      {"same", 1700000000, 0},     {"same", 1700000000, 0},  // identical
      {"samf", 1700000000, 1},                                // same length, last byte and microseconds differ
      {"sam", 1700000001, 1},                                 // a prefix; seconds differ
      {"", 1700000001, 1},         {"same", 1700000001, 1},  // empty, then a text again
      {"samex", 1700000001, 2},                               // longer
      {longText, 1700000002, 0},   {longText, 1700000002, 0},  // beyond a short-text buffer
      {longText + "y", 1700000002, 0},
  };
  TempDir dir;
  StreamEncoder enc;
  enc.BeginGroup(20).U32(303, 1).Time(200, 1700000000u, 0).Char(304, "SQL09010").Char(306, "DB2");
  enc.U32(309, 8);  // server_version
  for (uint32_t a = 0; a < 140; ++a) {
    const Case& c = kCases[a % 10];
    enc.BeginGroup(5).Time(204, c.seconds, c.microsec);      // uow_start_time
    enc.BeginGroup(4).Char(313, c.text).Char(316, "auth");  // appl_name, auth_id
    enc.Time(201, 1700000000u + a % 2, 0);                   // status_change_time
    enc.EndGroup().BeginGroup(33).Char(312, c.text).Time(206, c.seconds, c.microsec);  // stmt_text, stmt_start
    enc.EndGroup().EndGroup();
  }
  enc.EndAll();
  const std::vector<uint8_t> bytes = enc.Take();
  std::ofstream(dir.file("apps.snp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Two calls in one JVM: the second starts with none of the first's strings.
  const std::string call = "-SNAPSHOT applications -CFG apps.snp";
  RunResult r = RunJava("RowHost", {call, call}, dir.path(), {"DBPROBE_JNI_ROWS=1"}, DBPROBE_JVM_CLASSES,
                        {"-Xcheck:jni"});
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000) << r.err.substr(0, 2000);
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err.substr(0, 2000);
  std::vector<std::string> errors;
  const std::vector<HostCall> calls = ParseRowHost(r.out, &errors);
  ASSERT_EQ(calls.size(), 2u) << r.out.substr(0, 2000) << r.err;
  for (size_t n = 0; n < calls.size(); ++n) {
    EXPECT_EQ(calls[n].status, "[rc=0]");
    const auto& rows = calls[n].rows;
    ASSERT_EQ(rows.size(), 280u) << "call " << n;
    // Every value against the data lines, and the texts against the cases.
    EXPECT_GT(CompareRowsWithDel(calls[n], static_cast<int>(n)), 280u * 5);
    for (size_t i = 0; i < rows.size(); ++i) {
      const Case& c = kCases[(i / 2) % 10];
      const Fields& f = rows[i].second;
      EXPECT_EQ(f.count("appl_name") ? f.at("appl_name") : "<none>", c.text) << "call " << n << " row " << i;
      if (rows[i].first == "33") {
        EXPECT_EQ(f.count("stmt_text") ? f.at("stmt_text") : "<none>", c.text) << "call " << n << " row " << i;
      }
    }
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(JvmRows, OneCallOfAHundredThousandRowsKeepsItsLocalReferences) {
  // The JVM's own checks do the work here; under the sanitizers the call
  // takes minutes and proves nothing more.
  if (std::string(DBPROBE_JVM_PRELOAD).size() > 0) GTEST_SKIP() << "sanitizer build";
  TempDir dir;
  WriteLeanApplications(dir.file("apps.snp"), 50000);
  // The JNI checks warn when a native method holds more local references
  // than it asked for, and stop the JVM on a misuse of the interface.
  RunResult r = RunJava("RowHost", {"-count", "-SNAPSHOT applications -CFG apps.snp -M 20000"}, dir.path(),
                        {"DBPROBE_JNI_ROWS=1"}, DBPROBE_JVM_CLASSES, {"-Xcheck:jni"});
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000) << r.err.substr(0, 2000);
  EXPECT_NE(r.out.find("rows=100000 "), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err.substr(0, 2000);
}

}  // namespace
