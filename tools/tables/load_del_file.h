// Reading one delimited output file ("dxcsv.del") into a table sink.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tables/table_catalog.h"
#include "tables/table_sink.h"

// What one file gave.
struct LoadResult {
  size_t lines = 0;    // lines read
  size_t rows = 0;     // data lines handed to the sink
  size_t skipped = 0;  // lines reported and skipped
  bool loaded = false; // the file's rows were kept
};

// The longest line read (without its line end): a longer one ends its file,
// which is not loaded.
constexpr size_t kMaxDelLineBytes = 1 << 20;

// Reads `path` ("-": standard input; any other name only when it is a
// regular file) line by line into `sink`, in one sink file (transaction).
// A file that is not dbprobe output, a line whose column count does not match
// its heading and a heading of an unknown type are reported on standard error
// with the file and line, and skipped.
// A file that cannot be read, is empty, or has a line longer than
// kMaxDelLineBytes is reported and not loaded.
LoadResult LoadDelFile(const std::string& path, const TableCatalog& catalog, TableSink* sink);

class Loader;

// The same reading fed one line at a time (the lines of a run as they are
// made), named `source` in the rows and reports: Begin, then Line for each
// line without its line end (false ends the lines: they are dropped), then
// Finish, which keeps the rows in the sink when `ok`.
class DelLoader {
 public:
  DelLoader(const std::string& source, const TableCatalog& catalog, TableSink* sink);
  ~DelLoader();
  bool Begin();
  bool Line(std::string_view line);
  LoadResult Finish(bool ok);

 private:
  std::unique_ptr<Loader> loader_;
};
