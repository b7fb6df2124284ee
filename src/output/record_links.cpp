#include "output/record_links.h"

#include <algorithm>

#include "output/record_columns.h"
#include "stream/per_record_type.h"
#include "stream/record_nesting.h"

namespace {

// What the links of one record type need, made once from the record tables.
struct TypeLinks {
  LinkColumns columns;
  bool atTop = true;              // no type holds it
  std::vector<uint32_t> parents;  // the types that can hold it
};

int Position(const std::vector<std::string>& names, const char* name) {
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// The types with a db_name column.
std::vector<uint32_t> TypesNamingDatabase() {
  std::vector<uint32_t> types;
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  for (int d = 0; d < count; ++d) {
    if (Position(ColumnNames(all[d]), "db_name") >= 0) types.push_back(all[d].type);
  }
  return types;
}

TypeLinks MakeTypeLinks(const RecordDesc& desc) {
  static const std::vector<uint32_t> naming = TypesNamingDatabase();
  TypeLinks t;
  const std::vector<std::string> names = ColumnNames(desc);
  t.columns.timeStamp = Position(names, "time_stamp");
  t.columns.dbName = Position(names, "db_name");
  if (!names.empty() && t.columns.dbName < 0) {
    for (uint32_t inner : naming) {
      if (RecordNestsIn(inner, desc.type)) t.columns.learnsDatabase = true;
    }
  }
  t.atTop = RecordStandsAtTop(desc.type);
  int count = 0;
  const RecordDesc* all = AllRecordDescs(&count);
  for (int d = 0; d < count; ++d) {
    if (RecordNestsIn(desc.type, all[d].type)) t.parents.push_back(all[d].type);
  }
  return t;
}

const TypeLinks* LinksOf(const RecordDesc& desc) {
  static const PerRecordType<TypeLinks> kLinks(MakeTypeLinks);
  return kLinks.Of(desc);
}

// Whether a record of `type` can be held by one of `parent`: the tables for
// a type with a descriptor, the nesting rows for any other.
bool NestsIn(const TypeLinks* links, uint32_t type, uint32_t parent) {
  if (links == nullptr) return RecordNestsIn(type, parent);
  return std::find(links->parents.begin(), links->parents.end(), parent) != links->parents.end();
}

}  // namespace

const LinkColumns& LinkColumnsOf(const RecordDesc& desc) {
  static const LinkColumns kNone;
  const TypeLinks* links = LinksOf(desc);
  return links != nullptr ? links->columns : kNone;
}

bool ContextTracker::Waits(uint32_t type, const RecordContext& c) {
  if (!c.database.empty()) return false;
  const RecordDesc* desc = FindRecordDesc(type);
  return desc != nullptr && LinkColumnsOf(*desc).learnsDatabase;
}

void ContextTracker::Reset() {
  depth_ = 0;
  sourceTime_.clear();
}

std::string_view ContextTracker::DatabaseOf(std::string_view recNum) const {
  for (size_t i = 0; i < depth_; ++i) {
    if (open_[i].recNum == recNum) return open_[i].database;
  }
  return {};
}

RecordContext ContextTracker::Next(uint32_t type, std::string_view recNum, std::string_view timeStamp,
                                   std::string_view dbName) {
  const RecordDesc* desc = FindRecordDesc(type);
  const TypeLinks* links = desc != nullptr ? LinksOf(*desc) : nullptr;
  size_t parent = 0;  // index + 1 of the enclosing record; 0: none
  if (links != nullptr ? links->atTop : RecordStandsAtTop(type)) {
    // A record at the top starts a new chain; a collected group starts a new
    // snapshot with its time stamp.
    depth_ = 0;
    if (!timeStamp.empty()) sourceTime_.assign(timeStamp);
  } else {
    // The nearest open record of a type that can hold this one encloses it;
    // the records opened after it are finished.
    size_t i = depth_;
    while (i > 0 && !NestsIn(links, type, open_[i - 1].type)) --i;
    if (i > 0) {
      depth_ = i;
      parent = i;
      // A record naming its database tells the record enclosing it, and the
      // records that follow in it, which database they belong to (an
      // application's statements learn it from its application information).
      if (open_[i - 1].database.empty() && !dbName.empty()) open_[i - 1].database.assign(dbName);
    }
  }
  if (depth_ == open_.size()) open_.emplace_back();
  Open& self = open_[depth_++];
  self.type = type;
  self.recNum.assign(recNum);
  if (!dbName.empty()) {
    self.database.assign(dbName);
  } else if (parent != 0) {
    self.database = open_[parent - 1].database;
  } else {
    self.database.clear();
  }
  RecordContext c;
  if (parent != 0) c.parentRec = open_[parent - 1].recNum;
  c.database = self.database;
  c.sourceTime = sourceTime_;
  return c;
}
