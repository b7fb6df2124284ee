#include <gtest/gtest.h>

#include <string>

#include "stream/record_catalog.h"
#include "stream/record_desc.h"

namespace {

// Columns a field takes on a data line.
int Columns(const FieldDesc& f) {
  if (f.column == ColumnKind::NONE) return 0;
  return f.column == ColumnKind::SWITCH_BLOCK ? 15 : 1;
}

// Per record type: the field count of the catalogue and the column count of
// its data line (the two header columns, one per field, 15 for a switch block).
struct Counts {
  uint32_t type;
  int fields;
  int columns;
};

constexpr Counts kCounts[] = {
      {1, 34, 50},
      {2, 5, 7},
      {4, 28, 30},
      {5, 113, 115},
      {6, 25, 27},
      {7, 23, 25},
      {8, 20, 22},
      {10, 1, 3},
      {11, 14, 16},
      {12, 22, 24},
      {13, 150, 152},
      {15, 12, 14},
      {16, 11, 13},
      {17, 53, 55},
      {18, 51, 53},
      {20, 9, 25},
      {28, 5, 7},
      {29, 5, 7},
      {31, 12, 14},
      {32, 6, 8},
      {33, 42, 44},
      {34, 28, 30},
      {38, 2, 2},  // no data line of its own; an entry is two columns of a switch block,
      {40, 5, 7},
      {42, 10, 12},
      {43, 9, 11},
      {44, 1, 3},
      {45, 27, 29},
      {46, 5, 7},
      {47, 4, 6},
      {48, 5, 7},
      {57, 6, 8},
      {81, 31, 33},
      {82, 6, 8},
      {83, 8, 10},
      {84, 8, 10},
      {85, 6, 8},
      {90, 13, 15},
      {91, 65, 67},
      {92, 7, 9},
      {93, 7, 9},
      {97, 14, 16},
      {98, 81, 83},
      {99, 71, 73},
      {100, 129, 131},
      {101, 98, 100},
      {102, 18, 20},
      {103, 43, 45},
      {104, 18, 20},
      {105, 8, 10},
      {106, 15, 17},
      {107, 41, 43},
      {108, 3, 5},
      {109, 1, 3},
      {110, 17, 19},
      {111, 4, 6},
      {112, 47, 49},
      {113, 11, 13},
      {114, 6 + 2, 10},  // plus the two leading fields byte_order and version,
      {117, 36, 38},
      {50001, 4, 6},
      {50013, 3, 5},
      {50017, 1, 3},
      {50020, 8, 10},
      {50023, 3, 5},
      {50042, 1, 3},
};

}  // namespace

TEST(RecordCatalog, EveryTableMatchesItsFieldAndColumnCounts) {
  int count = 0;
  AllRecordDescs(&count);
  ASSERT_EQ(count, static_cast<int>(sizeof kCounts / sizeof kCounts[0]));
  for (const Counts& c : kCounts) {
    SCOPED_TRACE(c.type);
    const RecordDesc* d = FindRecordDesc(c.type);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fieldCount, c.fields);
    int columns = d->hasHeader ? 2 : 0;
    for (uint16_t i = 0; i < d->fieldCount; ++i) columns += Columns(d->fields[i]);
    EXPECT_EQ(columns, c.columns);
  }
}

TEST(RecordCatalog, FieldCountOfLargestRecord) {
  EXPECT_EQ(FindRecordDesc(13)->fieldCount, 150);
  EXPECT_EQ(FindRecordDesc(38)->hasHeader, false);
  EXPECT_EQ(FindRecordDesc(114)->untouchedLeading, 2);
  // Deadlocked connection, overflow and subsection events have structures of
  // their own, so the version 5 converter starts them from initialised records.
  EXPECT_EQ(FindRecordDesc(106)->fieldCount, 15);
  EXPECT_EQ(FindRecordDesc(111)->fieldCount, 4);
  EXPECT_EQ(FindRecordDesc(113)->fieldCount, 11);
}

TEST(RecordCatalog, NamesAndAbbreviations) {
  struct Name {
    uint32_t type;
    const char* desc;
    const char* abbrev;
  };
  const Name names[] = {
      {1, "DB2 Instance", "DB2"},
      {3, "FCM Node", "FCMn"},
      {7, "DCS Application", "DCSApp"},
      {13, "Database", "DB"},
      {30, "Dynamic SQL Statement", "SQLh"},
      {34, "Remote Data Source Information by DB", "DbRem"},
      {58, "Storage Path Info group", "SGInf"},
      {81, "Windows Server", "Server"},
      {85, "Windows Network Interface", "NetIF"},
      {99, "Database Configuration", "DbCfg"},
      {100, "Database Event", "DB "},
      {106, "Deadlocked Connection Event", "Rol"},
      {114, "Log Header Event", "LgH"},
      {121, "Parameter Values in Stmt History", "Prm"},
  };
  for (const Name& n : names) {
    SCOPED_TRACE(n.type);
    EXPECT_STREQ(RecordTypeDesc(n.type), n.desc);
    EXPECT_STREQ(RecordTypeAbbrev(n.type), n.abbrev);
  }
}

TEST(RecordCatalog, UnknownTypesShowTheirNumber) {
  for (uint32_t type : {0u, 59u, 94u, 122u, 50001u, 50020u, 65535u}) {
    SCOPED_TRACE(type);
    const std::string n = std::to_string(type);
    EXPECT_EQ(RecordTypeDesc(type), n);
    EXPECT_EQ(RecordTypeAbbrev(type), n);
  }
  // One shared static text: the next call overwrites the last number.
  const char* first = RecordTypeDesc(50001);
  const char* second = RecordTypeAbbrev(50020);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "50020");
}

TEST(RecordCatalog, EveryStructureHasANameExceptTheHealthRecords) {
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(all[i].type);
    const bool named = number != RecordTypeAbbrev(all[i].type);
    EXPECT_EQ(named, all[i].type < 50000) << all[i].structName;
  }
}

TEST(RecordCatalog, VersionFiveLabels) {
  const char* labels[] = {"DB ", "Con", "Tab", "Stm", "Txt", "Txn", "Ded", "Rol",
                          "Tsp", "DBh", "EvB", "CnH", "Ovf", "Buf", "Sub"};
  for (uint32_t i = 1; i <= 15; ++i) EXPECT_STREQ(V5TypeLabel(i), labels[i - 1]) << i;
  EXPECT_STREQ(V5TypeLabel(0), "0");
  EXPECT_STREQ(V5TypeLabel(16), "16");
  EXPECT_STREQ(V5TypeLabel(99), "99");
}

// The fixed sizes of the event records are those of the version 5 member
// table (natural alignment, three-word times); the statement event follows its
// field list, which does not fit in the 384 bytes that table gives it.
TEST(RecordCatalog, EventRecordFixedSizes) {
  const struct {
    uint32_t type;
    uint16_t size;
  } sizes[] = {{2, 40},    {100, 1056}, {101, 776}, {102, 160}, {104, 176}, {105, 64},
               {107, 384}, {108, 32},   {109, 28},  {110, 84},  {112, 424}, {114, 44}};
  for (const auto& s : sizes) EXPECT_EQ(FindRecordDesc(s.type)->fixedSize, s.size) << s.type;
  EXPECT_GT(FindRecordDesc(103)->fixedSize, 384);
}

// The per-type properties the record tables give, for listed types around
// every edge and for types without a row (which follow the unlisted rule).
TEST(RecordCatalog, PerTypeProperties) {
  using namespace record_prop;
  struct Row {
    uint32_t type;
    uint16_t props;
    uint32_t healthType;
  };
  const Row rows[] = {
      {1, HEADING | STREAM_FORM | JNI_ROW | JNI_OPEN_ROW | JNI_ID_NAME, 50001},
      {3, HEADING | JNI_UNMAPPED, 3},
      {9, HEADING | JNI_PASSED, 9},
      {20, HEADING | STREAM_FORM | JNI_PASSED, 50020},
      {29, HEADING | STREAM_FORM | JNI_ROW | JNI_NO_ROW | JNI_SAVE_FIRST, 50023},
      {42, HEADING | STREAM_FORM | JNI_PASSED, 50042},
      {49, HEADING, 49},
      {59, HEADING, 59},  // no row: below the unlisted limit
      {80, HEADING, 80},
      {81, HEADING, 81},  // counter records: built from sampled values, no stream form
      {85, HEADING, 85},
      {90, HEADING | STREAM_FORM, 90},
      {99, HEADING | STREAM_FORM | JNI_ROW, 99},
      {102, HEADING | STREAM_FORM, 102},
      {103, HEADING | STREAM_FORM | SQL_ONLY_STMT, 103},
      {108, HEADING | STREAM_FORM | EV_DB_HEADER, 108},
      {109, HEADING | STREAM_FORM | EV_START, 109},
      {110, HEADING | STREAM_FORM | EV_CONN_HEADER, 110},
      {114, HEADING | STREAM_FORM, 114},
      {115, 0, 115},
      {117, STREAM_FORM, 117},
      {122, 0, 122},  // no row, at and above the unlisted limit
      {50001, STREAM_FORM, 50001},
      {50013, STREAM_FORM, 50013},
      {65535, 0, 65535},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(RecordTypeProps(r.type), r.props);
    EXPECT_EQ(HealthRecordType(r.type), r.healthType);
  }
  // The row builder's sets: 23 types stuffed (4 of them without a mapping), 21 passed over.
  int count = 0;
  const RecordTypeInfo* all = AllRecordTypes(&count);
  int row = 0, unmapped = 0, passed = 0;
  for (int i = 0; i < count; ++i) {
    row += (all[i].props & JNI_ROW) != 0;
    unmapped += (all[i].props & JNI_UNMAPPED) != 0;
    passed += (all[i].props & JNI_PASSED) != 0;
  }
  EXPECT_EQ(row + unmapped, 23);
  EXPECT_EQ(unmapped, 4);
  EXPECT_EQ(passed, 21);
}
