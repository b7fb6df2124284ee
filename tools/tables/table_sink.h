// Where the table tool puts the rows it reads: CSV files or a SQLite database.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/record_links.h"
#include "tables/del_line.h"
#include "tables/table_catalog.h"

// The context columns every row starts with, in this order.
constexpr const char* kContextColumns[] = {"source_file", "source_time", "source_db", "parent_rec"};

class TableSink {
 public:
  virtual ~TableSink() = default;
  // Starts the rows of one input file; false when the sink has failed (reported).
  virtual bool BeginFile(const std::string& path) = 0;
  // Adds one row of table `t`: its context and its values (one per column).
  virtual bool Row(const RecordTable& t, std::string_view sourceFile, const RecordContext& context,
                   const std::vector<DelValue>& values) = 0;
  // The status to record with the rows of the run (the status of an
  // interval-mode round); a sink without a record of runs ignores it.
  virtual void SetRunStatus(int /*status*/) {}
  // The descriptor of the file the sink writes (-1: none, or several).
  virtual int Descriptor() const { return -1; }
  // Ends the rows of the file: keeps them, or with `keep` false drops them
  // where the sink can. False when the sink has failed (reported).
  virtual bool EndFile(bool keep) = 0;
};

// CSV files in `dir` (created when missing), one per record type, each
// created new by this run after the tables of the last run there were
// removed (tables/csv_dir.h: the directory's manifest lists them; other
// tables there are refused unless `replace`). Null when `dir` cannot be
// used (reported).
std::unique_ptr<TableSink> OpenCsvSink(const std::string& dir, bool replace);

// Tables in the SQLite database `path` (created when missing), appended to
// under a new run id, each file in one transaction together with the run's
// row in dbprobe_runs. Another process's lock is waited for up to `waitMs`
// milliseconds. The path is opened first through the library's opening
// routine (another user's link and a non-regular file are refused) and the
// file SQLite opens must be that one. Null when the database cannot be
// opened (reported).
std::unique_ptr<TableSink> OpenSqliteSink(const std::string& path, int waitMs);
