// The table tool (dbprobe-tables) on the output of every snapshot kind: CSV
// files with one column count per file and the values round-tripped, rows
// tied to their enclosing records, SQLite loads appended under new run ids,
// and damaged input reported and skipped without losing what was loaded.
#ifdef DBPROBE_TABLES
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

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
  };
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  std::string crlf;
  for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  const Case cases[] = {
      {"good", good, goodRows, ""},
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
    // The good file before it stays loaded whatever the damaged one holds.
    const std::string run = Query(dir.file("t.db"), "SELECT max(run_id) FROM dbprobe_runs");
    EXPECT_EQ(Query(dir.file("t.db"), "SELECT count(*) FROM Col_20 WHERE source_file = '" +
                                          dir.file("good") + "' AND run_id = " + run),
              "1")
        << c.name;
  }
}

// A CSV file that cannot take its rows (a full disk: the failure shows when
// the rows buffered are flushed) is reported, and the input is not loaded.
TEST(TablesTool, AFailedCsvFlushIsReported) {
  TempDir dir;
  const std::string del = Output(dir, "db", {"-SNAPSHOT", "database"});
  RunProgram("/bin/mkdir", {"-p", dir.file("tables")}, dir.path());
  ASSERT_EQ(symlink("/dev/full", dir.file("tables/20-Col.csv").c_str()), 0);
  RunResult r = RunProgram(DBPROBE_TABLES, {"tables", del}, dir.path());
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("tables/20-Col.csv: writing failed: No space left on device"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 rows (file not loaded)"), std::string::npos) << r.err;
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
