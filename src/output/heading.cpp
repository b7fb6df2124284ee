/*
 * Builds heading lines, the column names of a record type, from the same RecordDesc field list
 * that data lines use. PrtHeading starts the line with a record-number or type column, and
 * xdprtlnh then writes one name per field that has a column, expanding a switch block into
 * per-switch names. In DEL mode the names after the lead column are cached per record type in the
 * session HeadingCache and replayed while the delimiter stays the same. The hdrCount in
 * CurrentHeading decides whether a name needs a separator.
 */
#include "output/heading.h"

#include <algorithm>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "output/line_printer.h"
#include "output/out_file.h"
#include "base/diag.h"
#include "output/output_options.h"
#include "stream/record_catalog.h"
#include "stream/record_desc.h"


namespace {

// Switch names of a monitor switch block, in block order.
const char* const kSwitchNames[kSwitchCount] = {"uow_sw",  "statement_sw", "table_sw",    "buffpool_sw",
                                                "lock_sw", "sort_sw",      "timestamp_sw"};
}  // namespace

const char* SwitchBlockName(int index) {
  // Out-of-range indexes give an empty name instead of reading past the table.
  return index >= 0 && index < kSwitchCount ? kSwitchNames[index] : "";
}

namespace {

bool HasHeadingList(const RecordDesc* desc) {
  if (desc == nullptr) return false;
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    if (desc->fields[i].column != ColumnKind::NONE) return true;
  }
  return false;
}

// The cache's entry for `desc`, or null for a descriptor outside the tables.
HeadingCache::Entry* FindCached(HeadingCache& cache, const RecordDesc* desc) {
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  // The entries are sized once, on first use, to the count of all descriptors.
  if (cache.entries.empty()) cache.entries.resize(static_cast<size_t>(count));
  // Only a pointer into the AllRecordDescs array has an entry, and its distance from the start is
  // the index.
  const ptrdiff_t index = desc - all;
  if (index < 0 || index >= count) return nullptr;
  return &cache.entries[static_cast<size_t>(index)];
}

}  // namespace

void PrtColName(OutLine& out, const char* name) {
  const bool del = CurrentOutputOptions().del;
  // The first name of a line gets no separator; each later one gets ", " in DEL mode or a blank
  // otherwise.
  if (CurrentHeading().hdrCount++ != 0) {
    if (del) {
      out.Put2(',', ' ');
    } else {
      out.Put(' ');
    }
  }
  PrtDelimited(out, name, del ? static_cast<unsigned char>(CurrentOutputOptions().charDel) : kNoDelimiter);
}

void PrtSwitchCols(OutLine& out) {
  char name[64];
  for (const char* sw : kSwitchNames) {
    // snprintf cuts names longer than the buffer.
    std::snprintf(name, sizeof name, "%s.output_state", sw);
    PrtColName(out, name);
    std::snprintf(name, sizeof name, "%s.switch_set_time", sw);
    PrtColName(out, name);
  }
  PrtColName(out, "node_number");
}

int16_t xdprtlnh(uint32_t type, const void* /*record*/, int /*unused*/) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (!HasHeadingList(desc)) {
    ReportUnknownType(" ", "xdprtlnh", type);
    // An unknown type, or one whose fields have no column, writes nothing.
    return 1;
  }
  OutLine& out = CurrentLine();
  if (desc->hasHeader) {
    PrtColName(out, "size");
    PrtColName(out, "type");
  }
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    const FieldDesc& f = desc->fields[i];
    if (f.column == ColumnKind::NONE) continue;
    if (f.column == ColumnKind::SWITCH_BLOCK) {
      PrtSwitchCols(out);
    } else {
      PrtColName(out, f.name);
    }
  }
  return 0;
}

int16_t PrtHeading(FILE* out, const void* record) {
  // The count is reset before any return, so the next name starts without a separator.
  CurrentHeading().hdrCount = 0;
  CurrentHeading().out = out;
  if (record == nullptr) return 1;
  if (out == nullptr || OutputFailed()) return kPrintOutputFailed;
  uint32_t type;
  std::memcpy(&type, static_cast<const unsigned char*>(record) + offsetof(dxm_header, type), sizeof type);
  OutLine& line = CurrentLine();
  line.Begin(out);
  const OutputOptions& opts = CurrentOutputOptions();
  if (opts.del) {
    PrtColName(line, "rec num");
  } else if (!opts.sqlOnly) {
    char tmp[64];
    // The abbreviation is right-aligned in three characters; sqlOnly output has no lead column.
    int n = std::snprintf(tmp, sizeof tmp, "%3s", RecordTypeAbbrev(type));
    if (n > 0) line.Put(tmp, n < static_cast<int>(sizeof tmp) ? static_cast<size_t>(n) : sizeof tmp - 1);
  }
  // The DEL heading depends only on the type and the delimiter; plain headings
  // (rare) are built every time.
  HeadingCache::Entry* cached = nullptr;
  if (opts.del) {
    if (const RecordDesc* desc = FindRecordDesc(type)) cached = FindCached(SessionHeadings(), desc);
  }
  int16_t rc = 0;
  // The delimiter must match because the cached names are enclosed in it.
  if (cached != nullptr && cached->valid && cached->del == opts.del && cached->charDel == opts.charDel) {
    line.Put(cached->names.data(), cached->names.size());
    // Restoring the count keeps later separators right, as if each name had been written one by
    // one.
    CurrentHeading().hdrCount = cached->hdrCount;
  } else {
    const size_t start = line.Size();
    rc = xdprtlnh(type, record, 0);
    // Only a successful build is stored, and only the bytes after the lead column, which the
    // cached path writes itself.
    if (cached != nullptr && rc == 0 && line.Size() >= start) {
      cached->names.assign(line.Data() + start, line.Size() - start);
      cached->del = opts.del;
      cached->charDel = opts.charDel;
      cached->hdrCount = CurrentHeading().hdrCount;
      cached->valid = true;
    }
  }
  // A failed write of the line replaces rc.
  if (!line.End()) return kPrintOutputFailed;
  return rc;
}

std::vector<std::string> UniqueColumnNames(const std::vector<std::string>& names) {
  std::vector<std::string> unique;
  unique.reserve(names.size());
  for (const std::string& name : names) {
    std::string candidate = name;
    // Suffixes are tried until the name is new, also against generated names: {"x", "x", "x_2"}
    // gives "x", "x_2", "x_2_2".
    for (int n = 2; std::find(unique.begin(), unique.end(), candidate) != unique.end(); ++n) {
      candidate = name + "_" + std::to_string(n);
    }
    unique.push_back(candidate);
  }
  return unique;
}
