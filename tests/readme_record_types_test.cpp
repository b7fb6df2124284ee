// The README's table of record types is generated from the record tables; this test fails when the README's copy differs.
// Update it with:
//   DBPROBE_UPDATE_README=1 build/tests/dbprobe_tests --gtest_filter='ReadmeRecordTypes.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "stream/record_catalog.h"
#include "stream/record_desc.h"
#include "support/test_support.h"

namespace {

const std::string kBegin = "<!-- record types: generated from the record tables, see tests/readme_record_types_test.cpp -->\n";
const std::string kEnd = "<!-- end of record types -->\n";

// Returns false when the type has no descriptor, or when every field's column is NONE; one field
// with a column is enough for true.
bool WritesDataLine(uint32_t type) {
  const RecordDesc* desc = FindRecordDesc(type);
  if (desc == nullptr) return false;
  for (uint16_t i = 0; i < desc->fieldCount; ++i) {
    if (desc->fields[i].column != ColumnKind::NONE) return true;
  }
  return false;
}

// The table: one line per row of the record tables.
std::string RecordTypeTable() {
  int count = 0;
  const RecordTypeInfo* all = AllRecordTypes(&count);
  std::string md =
      "| Type | Name | Abbreviation | Written by this build | Heading line |\n"
      "|---:|---|---|---|---|\n";
  // Each row of the record tables gives one line, in the order AllRecordTypes returns them.
  for (int i = 0; i < count; ++i) {
    const RecordTypeInfo& t = all[i];
    const bool written = WritesDataLine(t.type);
    md += "| " + std::to_string(t.type) + " | " +
          (t.desc != nullptr ? std::string(t.desc) : "(none: shows as its number)") + " | " +
          (t.abbrev != nullptr ? "`" + std::string(t.abbrev) + "`" : "") + " | " +
          (written ? "yes" : "no") + " | " +
          (!written ? "" : RecordTypeHas(t.type, record_prop::HEADING) ? "yes" : "never") + " |\n";
  }
  return md;
}

TEST(ReadmeRecordTypes, TableMatchesTheRecordTables) {
  const std::string path = DBPROBE_README;
  std::string readme = testsupport::ReadFile(path);
  const size_t begin = readme.find(kBegin);
  const size_t end = readme.find(kEnd);
  ASSERT_NE(begin, std::string::npos) << "README.md lacks the line " << kBegin;
  ASSERT_NE(end, std::string::npos) << "README.md lacks the line " << kEnd;
  ASSERT_LT(begin, end);
  // The span compared starts just past the opening marker's newline and stops at the end marker,
  // so neither marker is part of the table.
  const size_t start = begin + kBegin.size();
  const std::string table = RecordTypeTable();
  // An identical table passes without writing the file.
  if (readme.compare(start, end - start, table) == 0) return;
  // With the variable set, the span is replaced and the file rewritten, and the test passes;
  // without it the failure message carries the new table.
  if (std::getenv("DBPROBE_UPDATE_README") != nullptr) {
    readme.replace(start, end - start, table);
    testsupport::WriteFile(path, readme);
    return;
  }
  ADD_FAILURE() << "README.md's table of record types differs from the record tables; update it with\n"
                   "  DBPROBE_UPDATE_README=1 build/tests/dbprobe_tests --gtest_filter='ReadmeRecordTypes.*'\n"
                << table;
}

}  // namespace
