// SQLite tables per record type, appended to under a run id per tool run.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <ctime>
#include <map>

#include "io/file_access.h"
#include "tables/table_sink.h"

namespace {

// Quotes an SQL identifier.
std::string Ident(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    if (c == '"') s.push_back('"');
    s.push_back(c);
  }
  s.push_back('"');
  return s;
}

const char* SqlType(ColumnType t) {
  switch (t) {
    case ColumnType::kInteger: return "INTEGER";
    case ColumnType::kReal: return "REAL";
    default: return "TEXT";
  }
}

// Time stamps in the ISO 8601 form SQLite's date and time functions read,
// with the offset from UTC they had in the machine's time zone (TZ):
// "2026-12-07 19:48:06.534329+01:00" for the library's
// "2026-12-07-19.48.06.534329" (local time), so datetime() and
// strftime('%s', ...) give the right instant whatever the zone of the reader.
// Any other text is kept as it is. The offset of a local minute is found
// once (mktime; in the hour a clock change repeats, the C library's choice).
class IsoTimeStamps {
 public:
  std::string_view Of(std::string_view text) {
    const bool db2Form = text.size() >= 19 && text[4] == '-' && text[7] == '-' && text[10] == '-' &&
                         text[13] == '.' && text[16] == '.';
    if (!db2Form) return text;
    scratch_.assign(text);
    scratch_[10] = ' ';
    scratch_[13] = ':';
    scratch_[16] = ':';
    if (text.compare(0, 16, minute_) != 0) {
      minute_.assign(text.substr(0, 16));
      offset_.clear();
      std::tm tm{};
      tm.tm_isdst = -1;
      if (std::sscanf(minute_.c_str(), "%4d-%2d-%2d-%2d.%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                      &tm.tm_min) == 5) {
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        tm.tm_sec = 0;
        if (std::mktime(&tm) != static_cast<std::time_t>(-1)) {
          const long minutes = (tm.tm_gmtoff < 0 ? -tm.tm_gmtoff : tm.tm_gmtoff) / 60;
          char zone[16];
          std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", tm.tm_gmtoff < 0 ? '-' : '+', minutes / 60 % 100,
                        minutes % 60);
          offset_ = zone;
        }
      }
    }
    scratch_ += offset_;
    return scratch_;
  }

 private:
  std::string scratch_;
  std::string minute_;  // the local minute whose offset is in offset_
  std::string offset_;  // "+01:00" ("" when the minute has no valid time)
};

// Binds a value: an empty unquoted value did not arrive (NULL); column
// affinity turns the text of a number into a number.
// A text of the input line stays put until the row is stepped; a converted
// one (`copy`) is copied by SQLite, since its scratch is reused.
int BindText(sqlite3_stmt* st, int index, std::string_view text, bool isNull, bool copy = false) {
  if (isNull) return sqlite3_bind_null(st, index);
  return sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()),
                           copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
}

class SqliteSink : public TableSink {
 public:
  ~SqliteSink() override {
    for (auto& [type, st] : inserts_) sqlite3_finalize(st);
    if (db_ != nullptr) sqlite3_close(db_);
    if (fd_ >= 0) ::close(fd_);
  }

  bool Open(const std::string& path, int waitMs) {
    path_ = path;
    // The name goes through the library's one opening routine first: another
    // user's link is not followed, a FIFO or device is refused, a new file is
    // created (empty: a database without tables).
    OpenRefusal refusal = OpenRefusal::kNone;
    fd_ = OpenForWriting(path.c_str(), 0, &refusal);
    struct stat checked;
    if (fd_ < 0 || ::fstat(fd_, &checked) != 0 || !S_ISREG(checked.st_mode)) {
      std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path.c_str(),
                   refusal != OpenRefusal::kNone ? RefusalText(refusal)
                   : fd_ < 0                     ? std::strerror(errno)
                                                 : "not a regular file");
      return false;
    }
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return Fail("open");
    // The file SQLite opened must be the one checked: the name may have been
    // swapped for a link between the check and the open. SQLite tells whether
    // the file it holds is still the one at the name, and the name must still
    // be the checked file.
    int moved = 0;
    struct stat now;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0 ||
        ::stat(path.c_str(), &now) != 0 || now.st_dev != checked.st_dev || now.st_ino != checked.st_ino) {
      std::fprintf(stderr, "%s: %s: the file changed while it was being opened; not written\n",
                   program_invocation_short_name, path.c_str());
      return false;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
      std::fprintf(stderr, "%s: %s: read-only; not written\n", program_invocation_short_name, path.c_str());
      return false;
    }
    sqlite3_busy_timeout(db_, waitMs);
    return Exec("CREATE TABLE IF NOT EXISTS dbprobe_runs (run_id INTEGER PRIMARY KEY, "
                "loaded_at TEXT NOT NULL, status INTEGER)") &&
           AddColumnIfMissing("dbprobe_runs", "status", "INTEGER");
  }

  int Descriptor() const override { return fd_; }

  // One transaction per file; the run's row in dbprobe_runs is made in the
  // first transaction that is kept, so a load that fails leaves no row.
  bool BeginFile(const std::string&) override {
    if (!Exec("BEGIN IMMEDIATE")) return false;
    if (runKept_) return true;
    if (!Exec("INSERT INTO dbprobe_runs (loaded_at) VALUES (strftime('%Y-%m-%d %H:%M:%f', 'now'))")) {
      Exec("ROLLBACK");
      return false;
    }
    runId_ = sqlite3_last_insert_rowid(db_);
    return true;
  }

  void SetRunStatus(int status) override { status_ = status; }

  bool Row(const RecordTable& t, std::string_view sourceFile, const RecordContext& c,
           const std::vector<DelValue>& values) override {
    sqlite3_stmt* st = InsertOf(t);
    if (st == nullptr) return false;
    sqlite3_bind_int64(st, 1, runId_);
    BindText(st, 2, sourceFile, false);
    BindText(st, 3, stamps_.Of(c.sourceTime), c.sourceTime.empty(), true);
    BindText(st, 4, c.database, c.database.empty());
    BindText(st, 5, c.parentRec, c.parentRec.empty());
    for (size_t i = 0; i < values.size(); ++i) {
      const DelValue& v = values[i];
      const bool stamp = i < t.columnTypes.size() && t.columnTypes[i] == ColumnType::kTimeStamp;
      BindText(st, static_cast<int>(6 + i), stamp ? stamps_.Of(v.text) : v.text,
               !v.quoted && v.text.empty(), stamp);
    }
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) return Fail("insert");
    return true;
  }

  bool EndFile(bool keep) override {
    if (keep && status_ >= 0) {
      const std::string sql = "UPDATE dbprobe_runs SET status = " + std::to_string(status_) +
                              " WHERE run_id = " + std::to_string(runId_);
      keep = Exec(sql.c_str());
    }
    if (keep && Exec("COMMIT")) {
      runKept_ = true;
      return true;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Tables created in the dropped transaction are gone: prepare them anew.
    for (auto& [type, st] : inserts_) sqlite3_finalize(st);
    inserts_.clear();
    return !keep;
  }

 private:
  // The insert statement of `t`, creating its table (or the columns a
  // table of an older run lacks) first.
  sqlite3_stmt* InsertOf(const RecordTable& t) {
    auto it = inserts_.find(t.type);
    if (it != inserts_.end()) return it->second;
    std::string sql = "CREATE TABLE IF NOT EXISTS " + Ident(t.sqlTable) + " (run_id INTEGER";
    sql += ", source_file TEXT, source_time TEXT, source_db TEXT, parent_rec INTEGER";
    for (size_t i = 0; i < t.sqlColumns.size(); ++i) {
      sql += ", " + Ident(t.sqlColumns[i]) + " " + SqlType(t.columnTypes[i]);
    }
    sql += ")";
    if (!Exec(sql.c_str()) || !AddMissingColumns(t)) return nullptr;
    std::string insert = "INSERT INTO " + Ident(t.sqlTable) +
                         " (run_id, source_file, source_time, source_db, parent_rec";
    std::string params = "?, ?, ?, ?, ?";
    for (const std::string& col : t.sqlColumns) {
      insert += ", " + Ident(col);
      params += ", ?";
    }
    insert += ") VALUES (" + params + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      Fail("prepare");
      return nullptr;
    }
    inserts_[t.type] = st;
    return st;
  }

  bool AddColumnIfMissing(const char* table, const char* column, const char* type) {
    std::string sql = std::string("SELECT count(*) FROM pragma_table_info('") + table + "') WHERE name = '" +
                      column + "'";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return Fail("table_info");
    const bool have = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != 0;
    sqlite3_finalize(st);
    if (have) return true;
    sql = std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + type;
    return Exec(sql.c_str());
  }

  bool AddMissingColumns(const RecordTable& t) {
    std::string sql = "SELECT name FROM pragma_table_info(" + Ident(t.sqlTable) + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return Fail("table_info");
    std::map<std::string, bool> have;
    while (sqlite3_step(st) == SQLITE_ROW) {
      have[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = true;
    }
    sqlite3_finalize(st);
    for (size_t i = 0; i < t.sqlColumns.size(); ++i) {
      if (have.count(t.sqlColumns[i]) != 0) continue;
      std::string alter = "ALTER TABLE " + Ident(t.sqlTable) + " ADD COLUMN " +
                          Ident(t.sqlColumns[i]) + " " + SqlType(t.columnTypes[i]);
      if (!Exec(alter.c_str())) return false;
    }
    return true;
  }

  bool Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(sql);
    return true;
  }

  bool Fail(const char* what) {
    std::fprintf(stderr, "%s: %s: %s: %s\n", program_invocation_short_name, path_.c_str(),
                 db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory", what);
    return false;
  }

  std::string path_;
  int fd_ = -1;  // the checked file, held open while the database is
  sqlite3* db_ = nullptr;
  sqlite3_int64 runId_ = 0;
  bool runKept_ = false;  // the run's row is in a kept transaction
  int status_ = -1;       // the run's status for dbprobe_runs (-1: none)
  std::map<uint32_t, sqlite3_stmt*> inserts_;
  IsoTimeStamps stamps_;  // time stamps in ISO form
};

}  // namespace

std::unique_ptr<TableSink> OpenSqliteSink(const std::string& path, int waitMs) {
  auto sink = std::make_unique<SqliteSink>();
  if (!sink->Open(path, waitMs)) return nullptr;
  return sink;
}
