// The table tool (dbprobe-tables) on the output of every snapshot kind: CSV
// files with one column count per file and the values round-tripped, rows
// tied to their enclosing records, SQLite loads appended under new run ids,
// and damaged input reported and skipped without losing what was loaded.
#ifdef DBPROBE_TABLES
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "base/status.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunCli;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

using Row = std::vector<std::string>;

// Parses an RFC 4180 text (CRLF line ends) into rows.
std::vector<Row> ParseCsv(const std::string& text) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      ++i;
    } else {
      field.push_back(c);
    }
  }
  return rows;
}

// The first value of a query, as text ("" for NULL or no row).
std::string Query(const std::string& db, const std::string& sql) {
  sqlite3* h = nullptr;
  std::string value = "?";
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      value = "";
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) != nullptr) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      }
    } else {
      value = std::string("error: ") + sqlite3_errmsg(h);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return value;
}

// Runs dbprobe with `args` in a new subdirectory `name` of `dir`; returns the
// output file's path.
std::string Output(const TempDir& dir, const std::string& name, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}) {
  const std::string sub = dir.file(name);
  RunProgram("/bin/mkdir", {"-p", sub}, dir.path());
  RunResult r = RunCli(args, sub, env);
  EXPECT_EQ(r.status, 0) << name << r.err;
  return sub + "/dxcsv.del";
}

size_t DataLines(const std::string& del) {
  size_t n = 0;
  size_t start = 0;
  for (size_t p = del.find('\n'); p != std::string::npos; start = p + 1, p = del.find('\n', start)) {
    n += del[start] != '"';
  }
  return n;
}

TEST(TablesTool, EverySnapshotKindToCsvAndSqlite) {
  TempDir dir;
  // An application name with the separator and a quote in it.
  WriteFile(dir.file("quote.scenario"),
            "group dbase\n  input_db_alias SAMPLE\n  db_name SAMPLE\n"
            "  group appl\n    group appl_info\n      agent_id 7\n"
            "      appl_name \"a, \\\"b\\\"\"\n    end\n"
            "    group stmt\n      stmt_text \"SELECT 1\"\n    end\n  end\nend\n");
  std::vector<std::string> files;
  for (const char* kind : {"db2", "database", "applications", "locks", "tables", "tablespaces",
                           "bufferpools", "dcsdatabase", "dcsapplications", "remote_database",
                           "remote_applications"}) {
    files.push_back(Output(dir, kind, {"-SNAPSHOT", kind}));
  }
  files.push_back(Output(dir, "health", {"-HEALTH", "db2"}));
  files.push_back(Output(dir, "quote", {"-SNAPSHOT", "applications"},
                         {"DBPROBE_DB2_SCENARIO=" + dir.file("quote.scenario")}));
  size_t dataLines = 0;
  for (const std::string& f : files) dataLines += DataLines(ReadFile(f));

  std::vector<std::string> args = {dir.file("csv")};
  args.insert(args.end(), files.begin(), files.end());
  RunResult r = RunProgram(DBPROBE_TABLES, args, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Every CSV file: one header, every row as wide as it; all data lines arrive.
  std::map<std::string, std::vector<Row>> tables;
  for (const char* name : {"1-DB2", "2-FCM", "4-Apph", "5-App", "13-DB", "15-Tab", "16-Lock",
                           "17-Tsp", "18-Buf", "20-Col", "28-TabDB", "31-LkApph", "33-Stm",
                           "7-DCSApp", "12-DCSDB", "34-DbRem", "46-Hlth", "50020-health_collected",
                           "50001-health_db2"}) {
    std::vector<Row> t = ParseCsv(ReadFile(dir.file("csv/") + name + ".csv"));
    ASSERT_GE(t.size(), 2u) << name;
    EXPECT_EQ(t[0][3], "parent_rec") << name;
    EXPECT_EQ(t[0][4], "rec_num") << name;
    for (const Row& row : t) EXPECT_EQ(row.size(), t[0].size()) << name;
    tables[name] = t;
  }
  RunResult ls = RunProgram("/bin/sh", {"-c", "cat csv/*.csv | grep -vc '^source_file,'"}, dir.path());
  EXPECT_EQ(std::stoul(ls.out), dataLines);

  // The quoting round trip: the name comes back as the scenario gave it.
  bool found = false;
  for (const Row& row : tables["4-Apph"]) found |= std::find(row.begin(), row.end(), "a, \"b\"") != row.end();
  EXPECT_TRUE(found);

  // Parent links: statements point at their application, applications at the
  // collected record, tables at their table list, lock lists at the database
  // lock list; statements learn the database from their application.
  const std::string db = dir.file("h.db");
  args[0] = db;
  args.insert(args.begin(), "--sqlite");
  ASSERT_EQ(RunProgram(DBPROBE_TABLES, args, dir.path()).status, 0);
  struct Link {
    const char* child;
    const char* parent;
  };
  for (const Link& l : {Link{"Stm_33", "App_5"}, Link{"Apph_4", "App_5"}, Link{"App_5", "Col_20"},
                        Link{"Tab_15", "TabDB_28"}, Link{"LkApph_31", "LkDBh_32"},
                        Link{"Lock_16", "LkApph_31"}, Link{"TspCt_42", "Tsp_17"},
                        Link{"Hlth_46", "health_db2_50001"}, Link{"DCSStm_8", "DCSApp_7"}}) {
    const std::string sql = std::string("SELECT count(*) FROM ") + l.child + " c LEFT JOIN " + l.parent +
                            " p ON p.run_id = c.run_id AND p.source_file = c.source_file AND "
                            "p.rec_num = c.parent_rec WHERE p.rec_num IS NULL";
    EXPECT_EQ(Query(db, sql), "0") << l.child << " in " << l.parent;
    EXPECT_NE(Query(db, std::string("SELECT count(*) FROM ") + l.child), "0") << l.child;
  }
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Stm_33 WHERE source_db IS NULL OR source_time IS NULL"), "0");
  // A record at the top has no enclosing record: its parent_rec is NULL.
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Col_20 WHERE parent_rec IS NOT NULL"), "0");
  EXPECT_NE(Query(db, "SELECT count(*) FROM Col_20 WHERE parent_rec IS NULL"), "0");
  EXPECT_EQ(Query(db, "SELECT typeof(rows_read) FROM App_5 LIMIT 1"), "integer");
  // An application learns its database from the application information after it.
  EXPECT_EQ(Query(db, "SELECT count(*) FROM App_5 WHERE source_db IS NULL"), "0");
  // Time stamps are ISO 8601, as SQLite's date functions read them.
  EXPECT_EQ(Query(db, "SELECT count(*) FROM App_5 WHERE datetime(source_time) IS NULL"), "0");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM App_5 WHERE appl_con_time IS NOT NULL AND "
                      "strftime('%s', appl_con_time) IS NULL"),
            "0");

  // A second load appends under a new run id.
  ASSERT_EQ(RunProgram(DBPROBE_TABLES, {"--sqlite", db, files[2]}, dir.path()).status, 0);
  EXPECT_EQ(Query(db, "SELECT max(run_id) FROM dbprobe_runs"), "2");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM App_5 WHERE run_id = 2"),
            Query(db, "SELECT count(*) FROM App_5 WHERE run_id = 1 AND source_file LIKE '%applications%'"));
}

TEST(TablesTool, DamagedInputIsReportedAndSkipped) {
  TempDir dir;
  const std::string good = ReadFile(Output(dir, "db", {"-SNAPSHOT", "database"}));
  const size_t goodRows = DataLines(good);
  const std::string heading = good.substr(0, good.find('\n') + 1);
  const std::string line = good.substr(heading.size(), good.find('\n', heading.size()) + 1 - heading.size());
  struct Case {
    std::string name;
    std::string text;
    size_t rows;          // rows loaded from the file
    std::string report;   // on standard error
    std::string check = "";  // a query on the file's Col_20 rows (FILE: its name) that gives "1"
    std::string csv = "";    // a text of its CSV file of Col_20 rows
  };
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  std::string crlf;
  for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  // An application whose second application information names another
  // database: the application, and the statement after, keep the first.
  const std::string apps = ReadFile(Output(dir, "apps", {"-SNAPSHOT", "applications"}));
  std::string nested;
  size_t from = 0;
  for (int i = 0; i < 10 && from < apps.size(); ++i) {
    const std::string l = apps.substr(from, apps.find('\n', from) - from);
    from += l.size() + 1;
    nested += l + "\n";
    if (i != 5) continue;
    std::string other = "99" + l.substr(l.find(','));
    for (size_t at = other.find("\"SAMPLE\""); at != std::string::npos; at = other.find("\"SAMPLE\"")) {
      other.replace(at, 8, "\"TOOLSDB\"");
    }
    nested += other + "\n";
  }
  // Blanks after a heading, after values and at the end of a line.
  const std::string blanks =
      heading.substr(0, heading.size() - 1) + "  \n" +
      replaced(replaced(line.substr(0, line.size() - 1), ", 3600, 8,", ", 3600   , 8 ,"), "\"DBSRV01\"",
               "\"DB\"\"SRV01\"") +
      "   \n";
  const Case cases[] = {
      {"good", good, goodRows, ""},
      // A text ending in blanks ("DB2     ") or holding a quote is quoted in
      // CSV, so readers that trim unquoted fields keep the blanks; unquoted
      // input values lose theirs.
      {"blanks", blanks, 1, "", "", ",\"DB\"\"SRV01\",\"DB2     \",0,3600,8,,"},
      // ... and so is one starting with a blank.
      {"leading blank", heading + replaced(line, "\"SQL09012\"", "\" SQL09012\""), 1, "", "",
       ",\" SQL09012\","},
      {"notours", "a,b,c\n1,2,3\n", 0, "notours:1: not dbprobe output"},
      {"binary", std::string("\x01\"\0\x03\n", 5) + good, 0, "binary:1: not dbprobe output"},
      // A column too few and a column too many, among good lines.
      {"columns", heading + line + line.substr(0, line.rfind(',')) + "\n" +
                      line.substr(0, line.size() - 1) + ", 1\n" + line,
       2, "columns:3: "},
      {"unknown", heading + line + "\"rec num\", \"size\", \"type\", \"nosuch\"\n9, 1, 1, 1\n" + heading + line,
       2, "unknown:3: heading of an unknown record type"},
      {"quote", heading + line + "1, 2, \"open\n" + line, 2, "quote:3: not delimited text"},
      {"afterquote", heading + line + replaced(line, "\"DBSRV01\"", "\"DBSRV01\"x") + line, 2,
       "afterquote:3: not delimited text"},
      {"crlf", crlf, goodRows, ""},
      // A doubled quote, then no closing one.
      {"doubledquote", heading + line + "1, 2, \"a\"\"b\n" + line, 2, "doubledquote:3: not delimited text"},
      // A carriage return inside a text is quoted in CSV.
      {"cr", heading + replaced(line, "\"DBSRV01\"", "\"DB\rSRV01\""), 1, "", "", ",\"DB\rSRV01\","},
      // A heading alone is dbprobe output without records; an empty file is not.
      {"headingonly", heading, 0, ""},
      {"empty", "", 0, "empty: empty; nothing loaded"},
      {"nested", nested, 6, "",
       "SELECT count(*) FROM Stm_33 s JOIN Apph_4 a ON a.run_id = s.run_id AND a.source_file = s.source_file "
       "JOIN App_5 p ON p.run_id = s.run_id AND p.source_file = s.source_file AND p.rec_num = s.parent_rec "
       "WHERE s.source_file = 'FILE' AND s.source_db = 'SAMPLE' AND p.source_db = 'SAMPLE' AND "
       "a.rec_num = 99 AND a.source_db = 'TOOLSDB' AND a.parent_rec = p.rec_num"},
      {"emptylines", "\n" + heading + "\r\n" + line + "\n\n", 1, ""},
      // An empty text is a text that arrived: stored as '', never as NULL.
      {"emptytext", heading + replaced(line, "\"DBSRV01\"", "\"\""), 1, "",
       "SELECT count(*) FROM Col_20 WHERE source_file = 'FILE' AND server_nname = ''"},
  };
  for (const Case& c : cases) {
    WriteFile(dir.file(c.name), c.text);
    RunResult r = RunProgram(DBPROBE_TABLES, {"--sqlite", "t.db", dir.file("good"), c.name}, dir.path());
    EXPECT_EQ(r.status, c.report.empty() ? 0 : 1) << c.name << r.err;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << c.name << r.err;
    EXPECT_NE(r.err.find(c.name + ": " + std::to_string(c.rows) + " rows"), std::string::npos)
        << c.name << r.err;
    if (!c.check.empty()) {
      EXPECT_EQ(Query(dir.file("t.db"), replaced(c.check, "FILE", c.name)), "1") << c.name;
    }
    if (!c.csv.empty()) {
      ASSERT_EQ(RunProgram(DBPROBE_TABLES, {"csv-" + c.name, c.name}, dir.path()).status, 0) << c.name;
      const std::string csv = ReadFile(dir.file("csv-" + c.name + "/20-Col.csv"));
      EXPECT_NE(csv.find(c.csv), std::string::npos) << c.name << "\n" << csv;
    }
    // The good file before it stays loaded whatever the damaged one holds.
    const std::string run = Query(dir.file("t.db"), "SELECT max(run_id) FROM dbprobe_runs");
    EXPECT_EQ(Query(dir.file("t.db"), "SELECT count(*) FROM Col_20 WHERE source_file = '" +
                                          dir.file("good") + "' AND run_id = " + run),
              "1")
        << c.name;
  }
  // A run that loads nothing adds no run row.
  const std::string runs = Query(dir.file("t.db"), "SELECT count(*) FROM dbprobe_runs");
  EXPECT_EQ(RunProgram(DBPROBE_TABLES, {"--sqlite", "t.db", "notours"}, dir.path()).status, 1);
  EXPECT_EQ(Query(dir.file("t.db"), "SELECT count(*) FROM dbprobe_runs"), runs);
}

// A CSV file that cannot take its rows (a full disk: the failure shows when
// the rows buffered are flushed) is reported, and the input is not loaded.
TEST(TablesTool, AFailedCsvFlushIsReported) {
  TempDir dir;
  const std::string del = Output(dir, "db", {"-SNAPSHOT", "database"});
  // Room for the manifest (and the messages), not for the database table's header line.
  RunResult r = testsupport::RunProgramLimited(DBPROBE_TABLES, {"tables", del}, dir.path(), 400);
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("tables/13-DB.csv: writing failed: File too large"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 rows (file not loaded)"), std::string::npos) << r.err;
}

// Every name in `dir` with its contents (a link as "-> TARGET").
std::map<std::string, std::string> Listing(const std::string& dir) {
  std::map<std::string, std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      char target[512];
      const ssize_t n = readlink((dir + "/" + name).c_str(), target, sizeof target);
      names[name] = n >= 0 ? "-> " + std::string(target, static_cast<size_t>(n)) : ReadFile(dir + "/" + name);
    }
    closedir(d);
  }
  return names;
}

// The tables directory holds the tables of one run: those of the last run
// there (its manifest lists them) are replaced; tables the manifest does not
// list, a link where a table was, or a manifest that is not ours are refused,
// changing nothing, unless --replace, which removes them (a link, never its
// target). A file that is not a table (notes.csv) is never touched.
TEST(TablesTool, OutputDirectoryHoldsOneRun) {
  TempDir dir;
  const std::string apps = Output(dir, "apps", {"-SNAPSHOT", "applications"});
  const std::string db = Output(dir, "db", {"-SNAPSHOT", "database"});
  ASSERT_EQ(RunProgram(DBPROBE_TABLES, {dir.file("fresh"), db}, dir.path()).status, 0);
  std::map<std::string, std::string> fresh = Listing(dir.file("fresh"));
  const std::string manifestName = "dbprobe-tables.manifest";
  const std::string heading = fresh[manifestName].substr(0, fresh[manifestName].find('\n') + 1);
  ASSERT_EQ(heading.rfind("# dbprobe-tables manifest", 0), 0u) << fresh[manifestName];
  constexpr size_t kManifestLimit = 1 << 16;
  // A manifest of `size` bytes listing tables that do not exist.
  auto manifestOf = [&](size_t size) {
    std::string m = heading;
    while (size - m.size() >= 200) m += "1-" + std::string(93, 'x') + ".csv\n";
    return m + "1-" + std::string(size - m.size() - 7, 'x') + ".csv\n";
  };
  ASSERT_EQ(manifestOf(kManifestLimit).size(), kManifestLimit);
  struct Case {
    const char* what;
    const char* before;  // "", "earlier", "foreign", "link", "manifest N" (bytes)
    bool replace;
    int status;
    const char* report;
  };
  const std::string limit = std::to_string(kManifestLimit);
  const std::string over = std::to_string(kManifestLimit + 1);
  const Case cases[] = {
      {"empty directory", "", false, 0, ""},
      {"our manifest from an earlier run", "earlier", false, 0, ""},
      {"tables of another run, no manifest", "foreign", false, 2,
       "t: holds tables of another run (13-DB.csv, 5-App.csv), not listed in t/dbprobe-tables.manifest "
       "(there is none); give --replace"},
      {"tables of another run, --replace", "foreign", true, 0, ""},
      {"a listed table is now a link", "link", false, 2,
       "t/5-App.csv: a symbolic link; not followed (--replace removes the link)"},
      {"a listed table is now a link, --replace", "link", true, 0, ""},
      {"manifest one byte under the limit", "manifest 65535", false, 0, ""},
      {"manifest at the limit", "manifest 65536", false, 0, ""},
      {"manifest over the limit", "manifest 65537", false, 2,
       "t/dbprobe-tables.manifest: longer than 65536 bytes"},
      {"an empty manifest", "manifest 0", false, 2, "t/dbprobe-tables.manifest: empty; not a manifest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir run;
    const std::string t = run.file("t");
    const std::string before = c.before;
    RunProgram("/bin/mkdir", {"-p", t}, run.path());
    WriteFile(run.file("precious"), "precious");
    if (before == "earlier" || before == "link") {
      ASSERT_EQ(RunProgram(DBPROBE_TABLES, {"t", apps}, run.path()).status, 0);
      ASSERT_NE(ReadFile(t + "/" + manifestName).find("\n5-App.csv\n"), std::string::npos);
    }
    if (before == "link") {
      ASSERT_EQ(unlink((t + "/5-App.csv").c_str()), 0);
      ASSERT_EQ(symlink(run.file("precious").c_str(), (t + "/5-App.csv").c_str()), 0);
    } else if (before == "foreign") {
      WriteFile(t + "/5-App.csv", "yesterday");
      WriteFile(t + "/13-DB.csv", "yesterday");
    } else if (before.rfind("manifest ", 0) == 0) {
      const size_t size = std::stoul(before.substr(9));
      WriteFile(t + "/" + manifestName, size == 0 ? std::string() : manifestOf(size));
    }
    WriteFile(t + "/notes.csv", "mine");
    WriteFile(t + "/-5-App.csv", "mine");  // not a table's name: no number first
    const std::map<std::string, std::string> was = Listing(t);
    std::vector<std::string> args = {"t", db};
    if (c.replace) args.insert(args.begin(), "--replace");
    const RunResult r = RunProgram(DBPROBE_TABLES, args, run.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(run.file("precious")), "precious");
    std::map<std::string, std::string> now = Listing(t);
    if (c.status != 0) {
      EXPECT_EQ(now, was) << "a refused run changes nothing";
      continue;
    }
    EXPECT_EQ(now["notes.csv"], "mine");
    EXPECT_EQ(now["-5-App.csv"], "mine");
    now.erase("notes.csv");
    now.erase("-5-App.csv");
    // The same set as a run into a new directory: the tables of this run,
    // each a new regular file, and the manifest listing exactly them.
    EXPECT_EQ(now.size(), fresh.size());
    for (const auto& [name, text] : fresh) {
      EXPECT_EQ(now[name], text) << name;
    }
  }
}

}  // namespace
#endif

// Options: help and version answer; anything else starting with '-' is
// refused in one line (never taken as a directory or file name).
TEST(TablesTool, OptionsAndUsageMistakes) {
  TempDir dir;
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* out;  // in standard output
    const char* err;  // in standard error
  };
  const Row rows[] = {
      {{"--help"}, 0, "Usage: dbprobe-tables", ""},
      {{"--version"}, 0, "dbprobe-tables, part of dbprobe", ""},
      {{"--csv", "out", "x.del"}, 2, "", "dbprobe-tables: unknown option '--csv'\nTry 'dbprobe-tables --help'"},
      {{"out", "-x"}, 2, "", "unknown option '-x'"},
      {{"--sqlite", "a.db"}, 2, "", "--sqlite needs a database and at least one file"},
      {{"out"}, 2, "", "give an output directory and at least one file"},
      {{"--replace", "--sqlite", "a.db", "x.del"}, 2, "", "--replace is for a CSV directory"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.args[0]);
    const RunResult res = RunProgram(DBPROBE_TABLES, r.args, dir.path());
    EXPECT_EQ(res.status, r.status);
    EXPECT_NE(res.out.find(r.out), std::string::npos) << res.out;
    EXPECT_NE(res.err.find(r.err), std::string::npos) << res.err;
  }
  struct stat st;
  EXPECT_NE(stat(dir.file("--csv").c_str(), &st), 0) << "no directory named after an option";
}

#ifdef DBPROBE_TABLES
namespace {

// The longest input line the table tool reads (without its line end).
constexpr size_t kLineLimit = 1 << 20;

// Every output and input of the table tool with something planted at its
// name: another user's link (at a CSV file, in place of the tables
// directory, at the database) is not followed and its target left as it
// was, our own link is followed to the tables directory but never at a
// table's name; a FIFO, socket or device is refused at once, naming it; an
// input that never ends or holds nothing fails.
TEST(TablesTool, PlantedLinksAndSpecialFiles) {
  TempDir dir;
  const std::string del = Output(dir, "apps", {"-SNAPSHOT", "applications"});
  constexpr uid_t kOther = 65534;  // nobody
  struct Case {
    const char* what;
    const char* plant;    // "link NAME", "foreign NAME", "fifo NAME" or ""
    std::vector<std::string> args;
    int status;
    const char* report;
  };
  const Case cases[] = {
      {"CSV file, another user's link", "foreign tables/5-App.csv", {"tables", del}, 2,
       "tables/5-App.csv: a symbolic link of another user"},
      {"tables directory, another user's link", "foreign tables", {"tables", del}, 2,
       "tables: a symbolic link of another user"},
      {"database, another user's link", "foreign h.db", {"--sqlite", "h.db", del}, 2,
       "h.db: a symbolic link of another user"},
      {"CSV file, our own link", "link tables/5-App.csv", {"tables", del}, 2,
       "tables/5-App.csv: a symbolic link; not followed"},
      {"tables directory, our own link", "link tables", {"--replace", "tables", del}, 0, ""},
      {"CSV file, FIFO", "fifo tables/5-App.csv", {"tables", del}, 2, "tables/5-App.csv: not a regular file"},
      {"database, FIFO", "fifo h.db", {"--sqlite", "h.db", del}, 2, "h.db: not a regular file"},
      {"input, FIFO", "fifo in", {"tables", "in"}, 1, "in: not a regular file"},
      {"input, endless device", "", {"tables", "/dev/zero"}, 1, "/dev/zero: not a regular file"},
      {"input, empty", "link in", {"tables", "in"}, 1, "in: empty; nothing loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir run;
    const std::string plant = c.plant;
    const std::string kind = plant.substr(0, plant.find(' '));
    const std::string name = plant.empty() ? "" : run.file(plant.substr(plant.find(' ') + 1));
    if (kind == "foreign" && geteuid() != 0) continue;  // a link of another user needs root
    RunProgram("/bin/mkdir", {"-p", run.file("tables"), run.file("victim")}, run.path());
    // What a link points at: a file, or for the tables directory a directory
    // with a file of the name the tool writes.
    const bool directory = name == run.file("tables");
    const std::string target = run.file(directory ? "victim" : "target");
    const std::string precious = run.file(directory ? "victim/5-App.csv" : "target");
    WriteFile(precious, c.what == std::string("input, empty") ? "" : "precious");
    if (kind == "fifo") {
      ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    } else if (kind == "link" || kind == "foreign") {
      RunProgram("/bin/rm", {"-rf", name}, run.path());
      ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
      if (kind == "foreign") {
        ASSERT_EQ(lchown(name.c_str(), kOther, kOther), 0);
      }
    }
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunProgram(DBPROBE_TABLES, c.args, run.path());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
    if (kind == "foreign" || (kind == "link" && c.status == 2)) {
      EXPECT_EQ(ReadFile(precious), "precious");
    } else if (kind == "link" && c.status == 0) {
      const std::string csv = ReadFile(precious);
      EXPECT_EQ(csv.rfind("source_file,", 0), 0u) << csv.substr(0, 80);
    }
  }
  // Standard input ("-") is read whatever it is: here a pipe.
  const RunResult piped = RunProgram(
      "/bin/sh", {"-c", "cat '" + del + "' | '" + std::string(DBPROBE_TABLES) + "' piped -"}, dir.path());
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadFile(dir.file("piped/5-App.csv")).rfind("source_file,", 0), 0u) << piped.err;
}

// Input lines are bounded: just under, at and just over the limit; and a
// file size limit (ulimit -f) on the CSV files just before, at and just after
// the end of a line leaves each ending at its last whole line, reported with
// the file's name.
TEST(TablesTool, LineLimitAndFileSizeLimit) {
  TempDir dir;
  const std::string good = ReadFile(Output(dir, "db", {"-SNAPSHOT", "database"}));
  const std::string heading = good.substr(0, good.find('\n') + 1);
  const std::string line = good.substr(heading.size(), good.find('\n', heading.size()) - heading.size());
  const size_t at = line.find("\"DBSRV01\"");
  ASSERT_NE(at, std::string::npos);
  for (const size_t length : {kLineLimit - 1, kLineLimit, kLineLimit + 1}) {
    SCOPED_TRACE(length);
    std::string longLine = line;
    longLine.insert(at + 1, length - line.size(), 'x');
    ASSERT_EQ(longLine.size(), length);
    WriteFile(dir.file("long"), heading + longLine + "\n");
    const RunResult r = RunProgram(DBPROBE_TABLES, {dir.file("t"), dir.file("long")}, dir.path());
    const bool fits = length <= kLineLimit;
    EXPECT_EQ(r.status, fits ? 0 : 1) << r.err;
    EXPECT_EQ(r.err.find("long:2: line longer than the limit of 1048576 bytes") == std::string::npos, fits)
        << r.err;
  }

  const std::string apps = Output(dir, "apps", {"-SNAPSHOT", "applications"});
  ASSERT_EQ(RunProgram(DBPROBE_TABLES, {"whole", apps}, dir.path()).status, 0);
  const std::string csv = ReadFile(dir.file("whole/5-App.csv"));
  const size_t end = csv.find('\n', csv.find('\n') + 1) + 1;  // the end of the first row
  ASSERT_LT(end, csv.size());
  for (const long limit : {static_cast<long>(end) - 1, static_cast<long>(end), static_cast<long>(end) + 1}) {
    SCOPED_TRACE(limit);
    TempDir run;
    const RunResult r = testsupport::RunProgramLimited(DBPROBE_TABLES, {"t", apps}, run.path(), limit);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("t/5-App.csv: writing failed: File too large"), std::string::npos) << r.err;
    const std::string cut = ReadFile(run.file("t/5-App.csv"));
    EXPECT_EQ(cut, csv.substr(0, csv.rfind('\n', static_cast<size_t>(limit) - 1) + 1));
  }
}

// Interval mode with --sqlite: each round stored whole from its own records
// with its status, or not at all (reported, and the run's status is not 0):
// a round that failed keeps its readable records and its status; a locked,
// corrupt, FIFO or full database stores nothing and adds no row; two
// interval runs in one directory never store each other's records.
TEST(TablesTool, IntervalHistoryRounds) {
  TempDir dir;
  RunProgram("/bin/mkdir", {"-p", dir.file("one")}, dir.path());
  ASSERT_EQ(RunCli({"-SNAPSHOT", "applications"}, dir.file("one")).status, 0);
  const std::string snapshot = ReadFile(dir.file("one/dx.DB2.snp"));
  const std::vector<std::string> round = {"-SNAPSHOT", "applications", "--interval", "0.01", "--count", "1",
                                          "--sqlite", "h.db"};
  // The application rows of one round, as the table tool loads its output file.
  ASSERT_EQ(RunProgram(DBPROBE_TABLES, {"--sqlite", "one.db", dir.file("one/dxcsv.del")}, dir.path()).status, 0);
  const size_t appRows = std::stoul(Query(dir.file("one.db"), "SELECT count(*) FROM App_5"));
  ASSERT_GT(appRows, 0u);
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = round;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  struct Case {
    const char* what;
    const char* setup;  // "", "cut" (a saved snapshot file cut inside its second snapshot), "locked",
                        // "corrupt", "fifo", "fifo output", "stored" (one round stored before)
    std::vector<std::string> args;
    long limit;          // file size limit (0: none)
    int status;
    const char* stored;  // "STATUS ROWS" of the new dbprobe_runs row, "" when none is added
    const char* report;
  };
  const std::string all = std::to_string(appRows);
  const Case cases[] = {
      {"a round", "", round, 0, 0, "0 all", "rows into h.db"},
      {"a round that fails", "cut", with({"-CFG", "cut.snp"}), 0, 1, "1 all", "ends inside snapshot 2"},
      {"a round whose output cannot be opened", "fifo output", round, 0, kRunOutputFailed, "15 0",
       "Output file dxcsv.del is not a regular file"},
      {"a locked database", "locked", round, 0, kRunOutputFailed, "", "h.db: database is locked"},
      {"a corrupt database", "corrupt", round, 0, kRunOutputFailed, "", "h.db: file is not a database"},
      {"a FIFO database", "fifo", round, 0, kRunOutputFailed, "", "h.db: not a regular file"},
      {"a full database", "stored", round, 8192, 1, "", "not stored in h.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir run;
    const std::string setup = c.setup;
    const std::string db = run.file("h.db");
    if (setup == "cut") WriteFile(run.file("cut.snp"), snapshot + snapshot.substr(0, snapshot.size() / 2));
    if (setup == "corrupt") WriteFile(db, std::string(4096, 'x'));
    if (setup == "fifo") {
      ASSERT_EQ(mkfifo(db.c_str(), 0600), 0);
    }
    if (setup == "fifo output") {
      ASSERT_EQ(mkfifo(run.file("dxcsv.del").c_str(), 0600), 0);
    }
    if (setup == "stored" || setup == "locked") {
      ASSERT_EQ(RunCli(round, run.path()).status, 0);
    }
    const std::string before = setup == "fifo" ? "" : ReadFile(db);
    sqlite3* lock = nullptr;
    if (setup == "locked") {
      ASSERT_EQ(sqlite3_open(db.c_str(), &lock), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(lock, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = c.limit != 0 ? testsupport::RunProgramLimited(DBPROBE_CLI, c.args, run.path(), c.limit)
                                     : RunCli(c.args, run.path(), {"DBPROBE_OUTPUT_LOCK_WAIT_MS=300"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    if (lock != nullptr) {
      sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(lock);
    }
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
    std::string stored = c.stored;
    if (stored.empty()) {
      // Nothing stored: the database is as it was (no empty run row either),
      // and the run ends saying so.
      EXPECT_NE(r.err.find("\ndbprobe: 1 round not stored in h.db\n"), std::string::npos) << r.err;
      if (setup != "fifo") {
      EXPECT_EQ(ReadFile(db), before);
    }
      continue;
    }
    if (stored.compare(stored.size() - 3, 3, "all") == 0) stored.replace(stored.size() - 3, 3, all);
    const std::string last = "(SELECT max(run_id) FROM dbprobe_runs)";
    // A round without records made no table: its rows are none.
    const std::string rows = Query(db, "SELECT count(*) FROM App_5 WHERE run_id = " + last);
    EXPECT_EQ(Query(db, "SELECT status FROM dbprobe_runs WHERE run_id = " + last) + " " +
                  (rows.rfind("error", 0) == 0 ? "0" : rows),
              stored);
    EXPECT_EQ(Query(db, "SELECT count(*) FROM dbprobe_runs"), "1");
  }

  // Two interval runs in one directory, one of applications and one of the
  // database, each with its own history: neither stores the other's records.
  const std::string cli = DBPROBE_CLI;
  const std::string both = "'" + cli + "' -SNAPSHOT applications --interval 0.02 --count 8 --sqlite a.db & '" +
                           cli + "' -SNAPSHOT database --interval 0.02 --count 8 --sqlite d.db; wait";
  ASSERT_EQ(RunProgram("/bin/sh", {"-c", both}, dir.path()).status, 0);
  EXPECT_EQ(Query(dir.file("a.db"), "SELECT count(*) FROM dbprobe_runs WHERE status = 0"), "8");
  EXPECT_EQ(Query(dir.file("d.db"), "SELECT count(*) FROM dbprobe_runs WHERE status = 0"), "8");
  EXPECT_EQ(Query(dir.file("a.db"), "SELECT count(*) FROM App_5"), std::to_string(8 * appRows));
  EXPECT_EQ(Query(dir.file("a.db"), "SELECT count(*) FROM sqlite_master WHERE name = 'DB_13'"), "0");
  EXPECT_EQ(Query(dir.file("d.db"), "SELECT count(*) FROM sqlite_master WHERE name = 'App_5'"), "0");
}

// The history's time stamps name their instant in any time zone: stored with
// their offset from UTC, strftime('%s', ...) gives the seconds since 1970 the
// snapshot carried (a summer time and a winter time), and the JSON lines of
// the round give the same offsets. A database an earlier version wrote (no
// status column, local times without offset) is appended to as it is.
TEST(TablesTool, HistoryTimeStampsKeepTheirOffset) {
  TempDir dir;
  WriteFile(dir.file("tz.scenario"),
            "clock 1796000000\ngroup dbase\n  input_db_alias SAMPLE\n  db_name SAMPLE\n  group appl\n"
            "    appl_con_time 1783000000.250000\n    group appl_info\n      agent_id 7\n    end\n  end\nend\n");
  const struct {
    const char* zone;     // TZ
    const char* summer;   // offset of appl_con_time (July)
    const char* winter;   // offset of the snapshot's time (November)
    bool older;           // into a database an earlier version wrote
  } rows[] = {
      {"UTC0", "+00:00", "+00:00", false},
      {"EST5EDT,M3.2.0,M11.1.0", "-04:00", "-05:00", false},
      {"IST-5:30", "+05:30", "+05:30", false},
      {"EST5EDT,M3.2.0,M11.1.0", "-04:00", "-05:00", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.zone) + (r.older ? " (older database)" : ""));
    TempDir run;
    const std::string db = run.file("h.db");
    if (r.older) {
      sqlite3* h = nullptr;
      ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(h,
                             "CREATE TABLE dbprobe_runs (run_id INTEGER PRIMARY KEY, loaded_at TEXT NOT NULL);"
                             "INSERT INTO dbprobe_runs (loaded_at) VALUES ('2026-01-01 00:00:00');"
                             "CREATE TABLE App_5 (run_id INTEGER, source_file TEXT, source_time TEXT, "
                             "source_db TEXT, parent_rec INTEGER, rec_num INTEGER, appl_con_time TEXT);"
                             "INSERT INTO App_5 VALUES (1, 'dxcsv.del', '2026-01-01 00:00:00.000000', 'SAMPLE', 1, "
                             "2, '2026-01-01 00:00:00.000000');",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(h);
    }
    const RunResult res = RunCli({"-SNAPSHOT", "applications", "--interval", "0.01", "--count", "1", "--sqlite",
                                  "h.db", "--jsonl", "j"},
                                 run.path(), {"TZ=" + std::string(r.zone), "DBPROBE_DB2_SCENARIO=" + dir.file("tz.scenario")});
    ASSERT_EQ(res.status, 0) << res.err;
    const std::string last = " WHERE run_id = (SELECT max(run_id) FROM dbprobe_runs)";
    EXPECT_EQ(Query(db, "SELECT strftime('%s', appl_con_time) FROM App_5" + last), "1783000000");
    EXPECT_EQ(Query(db, "SELECT strftime('%s', source_time) FROM App_5" + last), "1796000000");
    EXPECT_EQ(Query(db, "SELECT substr(appl_con_time, 27) FROM App_5" + last), r.summer);
    EXPECT_EQ(Query(db, "SELECT substr(source_time, 27) FROM App_5" + last), r.winter);
    const std::string json = ReadFile(run.file("j"));
    EXPECT_NE(json.find(std::string(".250000") + r.summer + "\""), std::string::npos) << json.substr(0, 300);
    EXPECT_NE(json.find(std::string(":20.000000") + r.winter + "\""), std::string::npos) << json.substr(0, 300);
    if (r.older) {
      EXPECT_EQ(Query(db, "SELECT count(*) FROM App_5"), "2");
      EXPECT_EQ(Query(db, "SELECT appl_con_time FROM App_5 WHERE run_id = 1"), "2026-01-01 00:00:00.000000");
      EXPECT_EQ(Query(db, "SELECT status FROM dbprobe_runs" + last), "0");
    }
  }
}

}  // namespace
#endif
