// Taking a sample: the clock, then each table the query needs.
#include "platform/pdh/pdh_sample.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/diag.h"
#include "platform/pdh/pdh_sysroot.h"

// Rows past `count` are reused, not freed, so the vector grows only when a sample holds more rows
// than any sample before it. A `bad_alloc` from growing is caught and recorded in `rowLost`, and
// nullptr is returned, so readers stop adding rows but still mark the table read.
PdhRawRow* PdhTable::add(const char* name, size_t length) {
  if (count == rows.size()) {
    try {
      rows.emplace_back();
    } catch (const std::bad_alloc&) {
      rowLost = true;
      return nullptr;
    }
  }
  PdhRawRow& row = rows[count++];
  // The name buffer has kPdhInstanceMax + 1 bytes, so after this cut the terminating NUL always
  // fits.
  length = std::min(length, kPdhInstanceMax);
  std::memcpy(row.name, name, length);
  row.name[length] = '\0';
  // A reused row still holds the figures of an earlier sample, so the figures and the present mask
  // are reset.
  std::memset(row.v, 0, sizeof row.v);
  row.present = 0;
  return &row;
}

const PdhRawRow* PdhTable::find(const char* name, size_t* hint) const {
  // `*hint` is the row index found last time; when the instance kept its row, the linear scan is
  // skipped. On a miss, the scan stores the new index in `*hint`.
  if (*hint < count && std::strcmp(rows[*hint].name, name) == 0) return &rows[*hint];
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(rows[i].name, name) == 0) {
      *hint = i;
      return &rows[i];
    }
  }
  return nullptr;
}

void PdhAddTotalRow(PdhTable* table, uint32_t fields, int membersField) {
  // `members` is counted before the total is added, so the total never sums itself. Example: cpu
  // rows "0" and "1" with user 100 and 50 give "_Total" user 150, and 2 in `membersField`.
  const size_t members = table->count;
  PdhRawRow* total = table->add(kPdhTotal, std::strlen(kPdhTotal));
  if (total == nullptr) return;
  total->present = fields;
  for (size_t i = 0; i < members; ++i) {
    for (int f = 0; f < kPdhRawFields; ++f) {
      if ((fields & Bit(f)) != 0) total->v[f] += table->rows[i].v[f];
    }
    // Presence is intersected, so a field missing from any member is absent from the total. With
    // no members, every field in `fields` stays present with a sum of 0.
    total->present &= table->rows[i].present;
  }
  if (membersField >= 0) {
    total->v[membersField] = members;
    total->present |= Bit(membersField);
  }
}

// The clock is read first; when it fails the sample is left as it was, `taken` included.
bool PdhTakeSample(uint32_t tables, PdhSample* sample) {
  double seconds = 0, uptime = 0;
  if (!PdhSampleClock(&seconds, &uptime)) return false;
  sample->seconds = seconds;
  sample->uptime = uptime;
  sample->taken = true;
  // Every table is cleared, so a table not asked for in this sample reads as not ok.
  for (PdhTable& t : sample->tables) t.clear();
  if (tables & Bit(kTabCpu)) PdhReadCpuTable(&sample->tables[kTabCpu]);
  if (tables & Bit(kTabMachine)) PdhReadMachineTable(&sample->tables[kTabMachine]);
  // The disk and file-system tables share one read of /proc/diskstats, so a single call fills
  // both; a table not wanted is passed as nullptr.
  if (tables & (Bit(kTabDisk) | Bit(kTabFs))) {
    PdhReadDiskTables((tables & Bit(kTabDisk)) ? &sample->tables[kTabDisk] : nullptr,
                      (tables & Bit(kTabFs)) ? &sample->tables[kTabFs] : nullptr);
  }
  if (tables & Bit(kTabNet)) PdhReadNetTable(&sample->tables[kTabNet]);
  return true;
}

void PdhReportSkippedLines(const char* file, int count, int firstLine) {
  if (count == 0) return;
  ReportWarningF("PdhCollectQueryData",
                 "%s%s: %d malformed line(s) skipped (the first is line %d)", PdhDataRoot(), file,
                 count, firstLine);
}
