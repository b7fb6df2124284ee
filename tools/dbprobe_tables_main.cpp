// dbprobe-tables: turns dbprobe's delimited output files into one table per
// record type, as CSV files or as tables of a SQLite database.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "output/output_options.h"
#include "run/mainline.h"
#include "base/call_guard.h"
#include "tables/load_del_file.h"
#include "tables/table_catalog.h"
#include "tables/table_sink.h"

namespace {

const char* const kUsage =
    "Usage: dbprobe-tables [--replace] DIR FILE...\n"
    "       dbprobe-tables --sqlite DB FILE...\n"
    "       dbprobe-tables --help | --version\n"
    "\n"
    "Reads dbprobe output files (dxcsv.del; - for standard input) and writes one\n"
    "table per record type:\n"
    "  DIR        one CSV file per record type, named by number and abbreviation\n"
    "             (5-App.csv). DIR holds the tables of one run: those of the last\n"
    "             run there (listed in DIR/dbprobe-tables.manifest) are replaced;\n"
    "             other tables there are refused unless --replace\n"
    "  --replace  remove every table file (N-Name.csv) in DIR first\n"
    "  --sqlite DB  one table per record type (App_5) in the SQLite database DB,\n"
    "             appended to under a new run_id (table dbprobe_runs)\n"
    "Every row starts with source_file, source_time (the time stamp of its\n"
    "snapshot), source_db (the database known from its enclosing records) and\n"
    "parent_rec (the rec_num of the record that encloses it). SQLite keeps time\n"
    "stamps in ISO 8601 form (2026-12-07 19:48:06.534329), which its date and\n"
    "time functions read; CSV files keep them as dbprobe wrote them.\n"
    "\n"
    "Exit status: 0 every line loaded; 1 a file, heading or line was reported and\n"
    "skipped; 2 bad arguments or the output could not be written.\n";

// Reports a usage mistake in one line, points to --help, and gives status 2.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "dbprobe-tables: %s\nTry 'dbprobe-tables --help' for more information.\n",
               what.c_str());
  return 2;
}

}  // namespace

namespace {

// The program; main runs it inside the failure boundary.
int Main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("dbprobe-tables, part of %s\n", kBannerText);
    return 0;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // --replace (CSV only) comes before the directory.
  const bool replace = std::strcmp(argv[1], "--replace") == 0;
  const int skip = replace ? 1 : 0;
  const bool sqlite = std::strcmp(argv[1], "--sqlite") == 0;
  if (replace && argc > 2 && std::strcmp(argv[2], "--sqlite") == 0) {
    return UsageError("--replace is for a CSV directory; --sqlite appends to its database");
  }
  const int first = (sqlite ? 3 : 2) + skip;
  // Every other word starting with '-' is an option this tool does not have
  // (a file of such a name can be given as ./-name).
  for (int i = (sqlite ? 2 : 1) + skip; i < argc; ++i) {
    if (argv[i][0] == '-' && (i < first || argv[i][1] != '\0')) return UsageError("unknown option '" + std::string(argv[i]) + "'");
  }
  if (argc <= first) {
    return UsageError(sqlite ? "--sqlite needs a database and at least one file"
                             : "give an output directory and at least one file");
  }
  // A write past a file size limit fails (EFBIG) and is reported like a full
  // disk, instead of ending the process with SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string target = argv[first - 1];
  const TableCatalog catalog;
  std::unique_ptr<TableSink> sink =
      sqlite ? OpenSqliteSink(target, OutputLockWaitMs()) : OpenCsvSink(target, replace);
  if (!sink) return 2;
  int status = 0;
  for (int i = first; i < argc; ++i) {
    LoadResult r = LoadDelFile(argv[i], catalog, sink.get());
    if (r.skipped != 0 && status == 0) status = 1;
    if (!r.loaded && r.skipped == 0) status = 2;
    std::fprintf(stderr, "dbprobe-tables: %s: %zu rows%s%s\n", argv[i], r.rows,
                 r.loaded ? "" : " (file not loaded)",
                 r.skipped != 0 ? (", " + std::to_string(r.skipped) + " skipped").c_str() : "");
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return RunGuarded("main", [&] { return Main(argc, argv); });
}
