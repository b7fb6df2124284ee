// Reading one delimited output file ("dxcsv.del") into a table sink.
#pragma once
#include <cstddef>
#include <string>

#include "tables/table_catalog.h"
#include "tables/table_sink.h"

// What one file gave.
struct LoadResult {
  size_t lines = 0;    // lines read
  size_t rows = 0;     // data lines handed to the sink
  size_t skipped = 0;  // lines reported and skipped
  bool loaded = false; // the file's rows were kept
};

// Reads `path` line by line into `sink`, in one sink file (transaction).
// A file that is not dbprobe output, a line whose column count does not match
// its heading and a heading of an unknown type are reported on standard error
// with the file and line, and skipped.
LoadResult LoadDelFile(const std::string& path, const TableCatalog& catalog, TableSink* sink);
