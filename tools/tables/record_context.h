// The context of each record of a delimited output file: the time stamp of
// the snapshot it came from, the database known from the records enclosing
// it, and the record number of the record that encloses it. Records come in
// stream order, each after the record of the group holding it; the nesting of
// the record types says which earlier record that is.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RecordContext {
  std::string_view sourceTime;  // "" when not known
  std::string_view database;    // "" when not known
  std::string_view parentRec;   // "" for a record at the top
};

class ContextTracker {
 public:
  // Takes the next record: its type, record number, and its own time_stamp
  // and db_name values ("" where it has none); returns its context, valid
  // until the next call or Reset.
  RecordContext Next(uint32_t type, std::string_view recNum, std::string_view timeStamp,
                     std::string_view dbName);
  // The database known now for the open record numbered `recNum` ("" when
  // none is known or the record is no longer open).
  std::string_view DatabaseOf(std::string_view recNum) const;
  // Forgets every record (a new file).
  void Reset();

 private:
  struct Open {
    uint32_t type;
    std::string recNum;
    std::string database;
  };
  std::vector<Open> open_;  // the chain of enclosing records, outermost first
  size_t depth_ = 0;        // entries of open_ in use (the rest keep their buffers)
  std::string sourceTime_;
};
