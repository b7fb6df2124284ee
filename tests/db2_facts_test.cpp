// The record and token tables against DB2's own numbering, copied into
// tests/data from DB2's published headers (db2-elements.tsv: monitor element
// ids; db2-config-tokens.tsv: configuration tokens and their value types;
// db2-enumerations.tsv: the documented codes of enumerated elements), so
// that a wrong id or token fails here even where the simulated instance, which
// shares our tables, would serve it back unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "stream/cfg_tokens.h"
#include "stream/enumerations.h"
#include "stream/raw_layout.h"
#include "stream/record_desc.h"

namespace {

// The rows of a tab-separated file of tests/data, without its comment lines.
std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  std::ifstream in(std::string(DBPROBE_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::istringstream fields(line);
    for (std::string col; std::getline(fields, col, '\t');) cols.push_back(col);
    rows.push_back(cols);
  }
  return rows;
}

// The record field a configuration token's value fills: the field of the
// configuration layout at the token's position ("" when none).
std::string CfgFieldAt(uint32_t inputType, uint16_t pos) {
  const RawLayout* layout = FindRawLayout(inputType);
  const RecordDesc* desc = layout != nullptr ? FindRecordDesc(layout->recordType) : nullptr;
  if (desc == nullptr) return "";
  for (uint16_t i = 0; i < layout->fieldCount; ++i) {
    if (layout->fields[i].position == pos) return desc->fields[layout->fields[i].field].name;
  }
  return "";
}

}  // namespace

// Every record field named after a DB2 monitor element is filled from DB2's
// id for that element.
TEST(Db2Facts, RecordFieldsUseDb2ElementIds) {
  std::map<std::string, uint32_t> db2;
  for (const auto& row : ReadTsv("db2-elements.tsv")) {
    if (row.size() >= 2) db2[row[1]] = static_cast<uint32_t>(std::stoul(row[0]));
  }
  ASSERT_GT(db2.size(), 800u);
  int count = 0;
  const RecordDesc* descs = AllRecordDescs(&count);
  int checked = 0;
  for (int r = 0; r < count; ++r) {
    for (int f = 0; f < descs[r].fieldCount; ++f) {
      const FieldDesc& fd = descs[r].fields[f];
      const auto known = db2.find(fd.name);
      if (fd.element == 0 || known == db2.end()) continue;
      EXPECT_EQ(fd.element, known->second) << descs[r].structName << "." << fd.name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

// Every configuration token the configuration source asks for is one of
// DB2's tokens, DB2's token of the parameter whose record field it fills
// (where the record has one), and the room the raw record gives its value
// fits DB2's type: 2 bytes for a 16-bit value, 4 for a 32-bit one, 8 for a
// 64-bit one, a real for DB2's float, and a text of at least DB2's length.
TEST(Db2Facts, ConfigurationTokensAreDb2sTokens) {
  // A token's names (DB2 renamed some parameters and kept their tokens) and
  // the type of its value.
  struct Db2Token {
    std::vector<std::string> names;
    std::string type;
    size_t length = 0;
  };
  std::map<std::string, Db2Token> byToken;  // "dbm 7" -> nname
  std::map<std::string, bool> names;        // "dbm nname"
  for (const auto& row : ReadTsv("db2-config-tokens.tsv")) {
    if (row.size() < 4) continue;
    Db2Token& t = byToken[row[0] + " " + row[1]];
    t.names.push_back(row[3]);
    if (t.type.empty() && row.size() > 4 && !row[4].empty()) {
      t.type = row[4];
      t.length = row.size() > 5 && !row[5].empty() ? std::stoul(row[5]) : 0;
    }
    names[row[0] + " " + row[3]] = true;
  }
  ASSERT_GT(byToken.size(), 250u);
  // Where we differ from DB2's 9.5-level header, kept as they are (stored
  // records depend on the layout); any other difference fails. The three
  // authority groups are asked by their tokens of DB2 8 and 9.1 (9.5
  // renumbered them 844 to 846 with 128-character values); 808 is a DB2 8.2
  // token 9.5 dropped. The narrower rooms keep the width of the release that
  // added the parameter: a number keeps its low bytes, a text its first
  // `room` characters.
  const std::vector<std::string> known = {
      "dbm 39: not a DB2 token",
      "dbm 63: not a DB2 token",
      "dbm 62: not a DB2 token",
      "dbm 90 spm_log_file_sz: 32bit 0 in room 2",
      "dbm 91 spm_max_resync: 32bit 0 in room 2",
      "dbm 601 num_initdaris: 32bit 0 in room 2",
      "dbm 808: not a DB2 token",
      "db 121 territory: string 33 in room 6",
      "db 120 codeset: string 17 in room 10",
      "db 307 adsm_mgmtclass: string 64 in room 30",
      "db 848 self_tuning_mem: u32bit 0 in room 2",
  };
  std::vector<std::string> differences;
  int checked = 0;
  for (int table = 0; table < 2; ++table) {
    const std::string scope = table == 0 ? "dbm" : "db";
    for (int level = kCfgBase; level < kCfgLevels; ++level) {
      const CfgTokenList list = table == 0 ? DbmCfgTokens(static_cast<CfgLevel>(level))
                                           : DbCfgTokens(static_cast<CfgLevel>(level));
      for (uint16_t i = 0; i < list.count; ++i) {
        const CfgToken& t = list.tokens[i];
        const std::string id = scope + " " + std::to_string(t.token);
        const auto db2 = byToken.find(id);
        if (db2 == byToken.end()) {
          differences.push_back(id + ": not a DB2 token");
          continue;
        }
        ++checked;
        const std::string field = CfgFieldAt(table == 0 ? 98 : 99, t.pos);
        const std::vector<std::string>& db2Names = db2->second.names;
        if (!field.empty() && names.count(scope + " " + field) != 0 &&
            std::find(db2Names.begin(), db2Names.end(), field) == db2Names.end()) {
          differences.push_back(id + ": DB2's token of " + db2Names[0] + ", fills " + field);
        }
        const std::string& type = db2->second.type;
        const size_t width = type == "u16bit" || type == "16bit"   ? 2
                             : type == "u32bit" || type == "32bit" ? 4
                             : type == "u64bit"                    ? 8
                                                                   : 0;
        const bool fits =
            width != 0          ? t.kind == CfgValueKind::kNumber && t.room >= width
            : type == "float"   ? t.kind == CfgValueKind::kReal
            : type == "string"  ? t.kind == CfgValueKind::kText && t.room >= db2->second.length
                                : true;
        if (!fits) {
          differences.push_back(id + " " + db2Names[0] + ": " + type + " " +
                                std::to_string(db2->second.length) + " in room " +
                                std::to_string(t.room));
        }
      }
    }
  }
  EXPECT_GT(checked, 200);
  EXPECT_EQ(differences, known);
}

// Every code the enumeration table shows by meaning is one DB2 documents, under
// DB2's constant for it, and every documented code is in the table; every
// column the table names is a column of some record.
TEST(Db2Facts, EnumerationsHoldDb2sDocumentedCodes) {
  std::map<std::string, std::string> documented;  // "LOCK_MODE 5" -> "SQLM_LOOX"
  for (const auto& row : ReadTsv("db2-enumerations.tsv")) {
    ASSERT_EQ(row.size(), 3u) << row[0];
    documented[row[0] + " " + std::to_string(std::stoul(row[1], nullptr, 0))] = row[2];
  }
  ASSERT_GT(documented.size(), 150u);
  size_t count = 0;
  const Enumeration* all = AllEnumerations(&count);
  std::map<std::string, std::string> ours;
  for (size_t e = 0; e < count; ++e) {
    // The health indicators are checked against their own list
    // (db2-health-indicators.tsv, Db2Values.HealthIndicatorsAsDb2DocumentsThem).
    if (std::string(all[e].name) == "HEALTH_INDICATOR") {
      EXPECT_GT(all[e].count, 25u);
      continue;
    }
    EXPECT_GT(all[e].count, 1u) << all[e].name;
    for (size_t i = 0; i < all[e].count; ++i) {
      ours[std::string(all[e].name) + " " + std::to_string(all[e].values[i].value)] = all[e].values[i].constant;
    }
  }
  EXPECT_EQ(ours, documented);

  std::map<std::string, bool> columns;
  int descCount = 0;
  const RecordDesc* descs = AllRecordDescs(&descCount);
  for (int r = 0; r < descCount; ++r) {
    for (int f = 0; f < descs[r].fieldCount; ++f) columns[descs[r].fields[f].name] = true;
  }
  const char* name = nullptr;
  const Enumeration* e = nullptr;
  size_t fields = 0;
  for (; EnumFieldAt(fields, &name, &e); ++fields) {
    EXPECT_TRUE(columns.count(name) != 0) << name << " is no record's column";
    EXPECT_EQ(FindFieldEnumeration(name), e) << name;
  }
  EXPECT_GT(fields, 20u);
  EXPECT_EQ(FindFieldEnumeration("lock_count"), nullptr);
}
