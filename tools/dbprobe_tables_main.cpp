// dbprobe-tables: turns dbprobe's delimited output files into one table per
// record type, as CSV files or as tables of a SQLite database.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "tables/load_del_file.h"
#include "tables/table_catalog.h"
#include "tables/table_sink.h"

namespace {

const char* const kUsage =
    "Usage: dbprobe-tables DIR FILE...\n"
    "       dbprobe-tables --sqlite DB FILE...\n"
    "\n"
    "Reads dbprobe output files (dxcsv.del) and writes one table per record type:\n"
    "  DIR        one CSV file per record type, named by number and abbreviation\n"
    "             (5-App.csv), written anew\n"
    "  --sqlite DB  one table per record type (App_5) in the SQLite database DB,\n"
    "             appended to under a new run_id (table dbprobe_runs)\n"
    "Every row starts with source_file, source_time (the time stamp of its\n"
    "snapshot), source_db (the database known from its enclosing records) and\n"
    "parent_rec (the rec_num of the record that encloses it).\n"
    "\n"
    "Exit status: 0 every line loaded; 1 a file, heading or line was reported and\n"
    "skipped; 2 bad arguments or the output could not be written.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool sqlite = argc > 1 && std::strcmp(argv[1], "--sqlite") == 0;
  const int first = sqlite ? 3 : 2;
  if (argc <= first) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string target = argv[first - 1];
  const TableCatalog catalog;
  std::unique_ptr<TableSink> sink = sqlite ? OpenSqliteSink(target) : OpenCsvSink(target);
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
