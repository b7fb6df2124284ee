#include "tables/table_catalog.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "output/heading.h"
#include "output/output_options.h"
#include "output/record_links.h"
#include "stream/record.h"
#include "stream/record_catalog.h"
#include "stream/record_desc.h"
#include "tables/del_line.h"

namespace {

bool HasDataLine(const RecordDesc& desc) {
  for (uint16_t i = 0; i < desc.fieldCount; ++i) {
    if (desc.fields[i].column != ColumnKind::NONE) return true;
  }
  return false;
}

ColumnType TypeOfColumn(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::E:
    case ColumnKind::F: return ColumnType::kReal;
    case ColumnKind::I16:
    case ColumnKind::I32:
    case ColumnKind::I32_ALWAYS:
    case ColumnKind::I64:
    case ColumnKind::U16:
    case ColumnKind::U32:
    case ColumnKind::U64:
    case ColumnKind::EL:  // seconds and six digits of microseconds: microseconds
    case ColumnKind::SC: return ColumnType::kInteger;
    case ColumnKind::TS: return ColumnType::kTimeStamp;
    default: return ColumnType::kText;
  }
}

// The column names of `desc` exactly as the library's heading line writes
// them: the heading printer itself writes the line into memory.
std::vector<std::string> HeadingNames(const RecordDesc& desc) {
  unsigned char record[sizeof(dxm_header)] = {};
  std::memcpy(record + offsetof(dxm_header, type), &desc.type, sizeof desc.type);
  char* text = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&text, &size);
  std::vector<std::string> names;
  if (mem == nullptr) return names;
  PrtHeading(mem, record);
  std::fclose(mem);
  std::string_view line(text, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::vector<DelValue> values;
  std::string scratch;
  if (SplitDelLine(line, &values, &scratch)) {
    for (const DelValue& v : values) names.emplace_back(v.text);
  }
  std::free(text);
  return names;
}

// The printable name of a type for file and table names: its abbreviation,
// or for a type without one its structure name without "dxm_".
std::string ShortName(const RecordDesc& desc) {
  std::string abbrev = RecordTypeAbbrev(desc.type);
  while (!abbrev.empty() && abbrev.back() == ' ') abbrev.pop_back();
  if (abbrev == std::to_string(desc.type) || abbrev.empty()) {
    abbrev = desc.structName;
    if (abbrev.compare(0, 4, "dxm_") == 0) abbrev.erase(0, 4);
  }
  return abbrev;
}

}  // namespace

TableCatalog::TableCatalog() {
  // The heading printer writes DEL headings with the double quote as text delimiter.
  CurrentOutputOptions().del = true;
  CurrentOutputOptions().charDel = '"';
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  for (int d = 0; d < count; ++d) {
    const RecordDesc& desc = all[d];
    if (!HasDataLine(desc)) continue;
    RecordTable t;
    t.type = desc.type;
    t.hasTypeColumn = desc.hasHeader;
    t.columns = HeadingNames(desc);
    t.columnTypes.push_back(ColumnType::kInteger);  // rec num
    if (desc.hasHeader) t.columnTypes.insert(t.columnTypes.end(), 2, ColumnType::kInteger);
    for (uint16_t i = 0; i < desc.fieldCount; ++i) {
      const ColumnKind kind = desc.fields[i].column;
      if (kind == ColumnKind::NONE) continue;
      if (kind == ColumnKind::SWITCH_BLOCK) {
        for (int s = 0; s < kSwitchCount; ++s) {
          t.columnTypes.push_back(ColumnType::kInteger);  // output state
          t.columnTypes.push_back(ColumnType::kText);     // set time
        }
        t.columnTypes.push_back(ColumnType::kInteger);  // node number
      } else {
        t.columnTypes.push_back(TypeOfColumn(kind));
      }
    }
    if (t.columns.size() != t.columnTypes.size() || t.columns.empty()) {
      std::fprintf(stderr, "dbprobe-tables: record type %u: heading of %zu names for %zu columns\n",
                   desc.type, t.columns.size(), t.columnTypes.size());
      continue;
    }
    std::vector<std::string> named = t.columns;
    named[0] = "rec_num";
    // A name that repeats (node_number of a record and of its switch block)
    // gets a number in SQL, as in the JSON lines.
    t.sqlColumns = UniqueColumnNames(named);
    // The columns that tie a row to its context, as the library's other
    // outputs find them (after rec num, and size and type when present).
    const LinkColumns& links = LinkColumnsOf(desc);
    const int lead = desc.hasHeader ? 3 : 1;
    if (links.timeStamp >= 0) t.timeStampColumn = lead + links.timeStamp;
    if (links.dbName >= 0) t.dbNameColumn = lead + links.dbName;
    const std::string name = ShortName(desc);
    t.fileStem = std::to_string(desc.type) + "-" + name;
    t.sqlTable = name + "_" + std::to_string(desc.type);
    byType_[t.type] = tables_.size();
    std::string key;
    HeadingKey(t.columns, [](const std::string& n) -> std::string_view { return n; }, &key);
    byHeading_[key].push_back(t.type);
    tables_.push_back(std::move(t));
  }
}

const RecordTable* TableCatalog::Find(uint32_t type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : &tables_[it->second];
}

const std::vector<uint32_t>& TableCatalog::TypesOfHeading(std::string_view key) const {
  static const std::vector<uint32_t> kNone;
  auto it = byHeading_.find(key);
  return it == byHeading_.end() ? kNone : it->second;
}
