// One sample of the system: per raw table, one row of raw figures per
// instance. Rows are kept between samples, so a sample of the same machine
// allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pdh/pdh_catalog.h"

// Longest instance name, without the NUL.
constexpr size_t kPdhInstanceMax = 255;

// The instance name of the sum (or mean) of all instances.
constexpr const char* kPdhTotal = "_Total";

// Raw figures of one instance.
struct PdhRawRow {
  char name[kPdhInstanceMax + 1];
  uint64_t v[kPdhRawFields];
  uint32_t present;  // mask of the fields that were read
};

// The rows of one table.
struct PdhTable {
  std::vector<PdhRawRow> rows;  // rows[0 .. count) are this sample's
  size_t count = 0;
  bool ok = false;  // the table was read in this sample
  bool rowLost = false;  // a row could not be added for lack of memory

  // Starts a new sample of the table.
  void clear() {
    count = 0;
    ok = false;
    rowLost = false;
  }
  // A fresh zeroed row named `name` (cut to kPdhInstanceMax), or nullptr when
  // no memory is left (rowLost is then set: the sample is incomplete).
  PdhRawRow* add(const char* name, size_t length);
  // The row named `name`, looked for at `hint` first; nullptr when none.
  const PdhRawRow* find(const char* name, size_t* hint) const;
};

// One sample.
struct PdhSample {
  bool taken = false;   // a sample is held
  double seconds = 0;   // sample clock
  double uptime = 0;    // seconds since boot
  PdhTable tables[kTabCount];
};

// Reads the tables whose bit is set in `tables` (1 << PdhTableId) into
// `sample`, with the clock. False when the clock could not be read (nothing
// is sampled then); a table that could not be read has ok == false.
bool PdhTakeSample(uint32_t tables, PdhSample* sample);

// Readers of the single tables (each clears and fills its table).
void PdhReadCpuTable(PdhTable* table);
void PdhReadMachineTable(PdhTable* table);
void PdhReadDiskTables(PdhTable* disks, PdhTable* fileSystems);
void PdhReadNetTable(PdhTable* table);

// Adds a "_Total" row holding the sums of rows [0, count) of every field in
// `fields` (a mask), and the number of rows in `membersField` (-1: none). A
// field is present in the total when it is present in every row.
void PdhAddTotalRow(PdhTable* table, uint32_t fields, int membersField);

// Reports, once per file and sample, the lines of `file` that were skipped as
// malformed: their number and the first one's line number.
void PdhReportSkippedLines(const char* file, int count, int firstLine);
