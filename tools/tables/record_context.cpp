#include "tables/record_context.h"

#include "stream/record_nesting.h"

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

RecordContext ContextTracker::Next(uint32_t type, std::string_view recNum,
                                   std::string_view timeStamp, std::string_view dbName) {
  size_t parent = 0;  // index + 1 of the enclosing record; 0: none
  if (RecordStandsAtTop(type)) {
    // A record at the top starts a new chain; a collected group starts a new
    // snapshot with its time stamp.
    depth_ = 0;
    if (!timeStamp.empty()) sourceTime_.assign(timeStamp);
  } else {
    // The nearest open record of a type that can hold this one encloses it;
    // the records opened after it are finished.
    size_t i = depth_;
    while (i > 0 && !RecordNestsIn(type, open_[i - 1].type)) --i;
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
