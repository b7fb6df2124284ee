// What the table tool knows about every record type, learnt from the record
// tables: the heading line the library writes for it, its column names and
// column types, and the names of its CSV file and SQLite table.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Type of a column's values.
// kTimeStamp: a time stamp as the library writes it (yyyy-mm-dd-hh.mm.ss.uuuuuu).
enum class ColumnType : uint8_t { kInteger, kReal, kText, kTimeStamp };

// One record type as a table.
struct RecordTable {
  uint32_t type = 0;
  bool hasTypeColumn = false;             // data lines carry size and type
  std::vector<std::string> columns;       // names as on the heading line, "rec num" first
  std::vector<ColumnType> columnTypes;    // one per column
  std::vector<std::string> sqlColumns;    // unique column names for SQL ("rec_num", ...)
  std::string fileStem;                   // "5-App"
  std::string sqlTable;                   // "App_5"
  // The columns that tie a row to its context (LinkColumnsOf, as positions
  // on the line): the "time_stamp" and "db_name" columns, or -1.
  int timeStampColumn = -1;
  int dbNameColumn = -1;
};

// Appends the lookup key of a heading's column names to `key` (cleared first).
template <typename Names, typename TextOf>
void HeadingKey(const Names& names, TextOf textOf, std::string* key) {
  key->clear();
  for (const auto& n : names) {
    key->append(textOf(n));
    key->push_back('\n');  // never inside a column name
  }
}

class TableCatalog {
 public:
  // Builds the tables of every record type with a data line.
  TableCatalog();

  // The table of `type`, or nullptr.
  const RecordTable* Find(uint32_t type) const;
  // The types whose heading has exactly the column names `key` (HeadingKey);
  // empty for a heading of no known type.
  const std::vector<uint32_t>& TypesOfHeading(std::string_view key) const;
  const std::vector<RecordTable>& All() const { return tables_; }

 private:
  std::vector<RecordTable> tables_;
  std::map<uint32_t, size_t> byType_;
  std::map<std::string, std::vector<uint32_t>, std::less<>> byHeading_;
};
