// What ties a record to the others of its stream: the record that encloses it
// (its parent's record number), the database it belongs to and the time
// stamp of the snapshot it came from. One computation for every output that
// carries the links (the table tool's context columns, the JSON lines), so
// the same records always get the same links.
//
// Records come in stream order, each after the record of the group holding
// it; the nesting of the record types (NESTED_IN rows of the record tables)
// says which earlier record that is. A record naming its database (a db_name
// column) tells the record enclosing it, and the records that follow in it.
// An application comes before the application information that names its
// database: such a record waits (Waits) until the record after it has been
// taken, then DatabaseOf gives what that one told.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stream/record_desc.h"

// The columns of a record type that tell its links, as positions among its
// data columns (ColumnNames order: rec num, size and type not counted).
struct LinkColumns {
  int timeStamp = -1;           // the first "time_stamp" column, or -1
  int dbName = -1;              // the first "db_name" column, or -1
  bool learnsDatabase = false;  // without a db_name of its own, a record it
                                // encloses may name its database
};

// The link columns of `desc` (all -1/false for a type without a data line).
const LinkColumns& LinkColumnsOf(const RecordDesc& desc);

// The links of one record.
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
  // Whether the record of `type` just taken, with context `c`, waits for its
  // database: the record after it may name it (ask DatabaseOf then, before
  // the record after that is taken).
  static bool Waits(uint32_t type, const RecordContext& c);
  // The database known now for the open record numbered `recNum` ("" when
  // none is known or the record is no longer open).
  std::string_view DatabaseOf(std::string_view recNum) const;
  // Forgets every record (a new file, a new run).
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
