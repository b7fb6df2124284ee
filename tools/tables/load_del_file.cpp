#include "tables/load_del_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "io/file_access.h"

namespace {

constexpr std::string_view kRecNum = "rec num";
constexpr std::string_view kHeadingStart = "\"rec num\"";

// The open input file; closed when dropped (standard input is not closed).
// Lines are read in pieces and bounded: an endless input (a device that
// never ends a line) is refused at the limit instead of filling memory.
struct LineInput {
  FILE* f = nullptr;
  std::string buf;
  bool tooLong = false;  // the last line passed kMaxDelLineBytes
  ~LineInput() {
    if (f != nullptr && f != stdin) std::fclose(f);
  }
  // The next line without its line end; false at the end of the file, on a
  // read error, or for a line longer than the limit (tooLong).
  bool Next(std::string_view* line) {
    buf.clear();
    int c = EOF;
    while ((c = getc_unlocked(f)) != EOF && c != '\n') {
      // One byte over the limit and a carriage return it may end with.
      if (buf.size() > kMaxDelLineBytes) {
        tooLong = true;
        return false;
      }
      buf.push_back(static_cast<char>(c));
    }
    if (c == EOF && buf.empty()) return false;
    size_t len = buf.size();
    while (len > 0 && buf[len - 1] == '\r') --len;
    if (len > kMaxDelLineBytes) {
      tooLong = true;
      return false;
    }
    *line = std::string_view(buf.data(), len);
    return true;
  }
};

bool ParseType(std::string_view text, uint32_t* type) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, *type);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

// The reader's state over one file.
class Loader {
 public:
  Loader(std::string path, const TableCatalog& catalog, TableSink* sink)
      : path_(std::move(path)), catalog_(catalog), sink_(sink) {}

  LoadResult Run() {
    LineInput in;
    bool notRegular = false;
    // Standard input ("-") is read whatever it is; a named input only when
    // it is a regular file: a FIFO or device could block or never end.
    in.f = path_ == "-" ? stdin : FileOpenRegular(path_.c_str(), &notRegular);
    if (in.f == nullptr) {
      std::fprintf(stderr, "dbprobe-tables: %s: %s\n", path_.c_str(),
                   notRegular ? "not a regular file (a FIFO, socket, device or directory); not read"
                              : std::strerror(errno));
      ++result_.skipped;
      return result_;
    }
    if (!Begin()) return result_;
    bool ok = true;
    std::string_view line;
    errno = 0;
    while (ok && in.Next(&line)) {
      ok = Take(line);
      errno = 0;
    }
    if (ok && in.tooLong) {
      std::fprintf(stderr, "dbprobe-tables: %s:%zu: line longer than the limit of %zu bytes; file not loaded\n",
                   path_.c_str(), result_.lines + 1, kMaxDelLineBytes);
      ++result_.skipped;
      ok = false;
    } else if (ok && std::ferror(in.f) != 0) {
      std::fprintf(stderr, "dbprobe-tables: %s: read error: %s\n", path_.c_str(),
                   std::strerror(errno != 0 ? errno : EIO));
      ++result_.skipped;
      ok = false;
    } else if (ok && result_.lines == 0) {
      std::fprintf(stderr, "dbprobe-tables: %s: empty; nothing loaded\n", path_.c_str());
      ++result_.skipped;
      ok = false;
    }
    return Finish(ok);
  }

  bool Begin() { return sink_->BeginFile(path_); }

  // Takes one line (without its line end); false ends the file (its rows are dropped).
  bool Take(std::string_view line) {
    ++result_.lines;
    if (line.empty()) return true;
    return Line(line);
  }

  LoadResult Finish(bool ok) {
    if (ok && held_.table != nullptr) ok = WriteHeld();
    result_.loaded = sink_->EndFile(ok && !notOutput_) && ok && !notOutput_;
    if (!result_.loaded) result_.rows = 0;
    return result_;
  }

 private:
  // Handles one line; false ends the file (its rows are dropped).
  bool Line(std::string_view line) {
    line_ = line;
    // Headings repeat before nearly every line of a file that alternates
    // types, and are long: one seen before is known by its text.
    if (line.compare(0, kHeadingStart.size(), kHeadingStart) == 0 && KnownHeading(line)) return true;
    if (!SplitDelLine(line, &values_, &scratch_)) {
      return sawRecord_ ? Skip("not delimited text (an unterminated quote)") : NotOutput();
    }
    if (values_[0].quoted && values_[0].text == kRecNum) return Heading();
    return Data();
  }

  bool Heading() {
    HeadingKey(values_, [](const DelValue& v) { return v.text; }, &headingKey_);
    headingTypes_ = &catalog_.TypesOfHeading(headingKey_);
    headingColumns_ = values_.size();
    headingLine_ = result_.lines;
    if (headingTypes_->empty()) {
      unknownHeading_ = true;
      if (!sawRecord_) return NotOutput();
      return Skip("heading of an unknown record type; its lines are skipped");
    }
    unknownHeading_ = false;
    sawRecord_ = true;
    if (seen_.size() < kSeenHeadings) seen_.push_back({std::string(line_), headingTypes_, headingColumns_});
    return true;
  }

  // Takes a heading line met before; false when it is new.
  bool KnownHeading(std::string_view line) {
    for (const SeenHeading& h : seen_) {
      if (h.text.size() != line.size() || h.text.compare(line) != 0) continue;
      headingTypes_ = h.types;
      headingColumns_ = h.columns;
      headingLine_ = result_.lines;
      unknownHeading_ = false;
      return true;
    }
    return false;
  }

  bool Data() {
    const RecordTable* t = TableOfLine();
    if (t == nullptr) return !notOutput_;
    ContextOf(*t);
    if (held_.table != nullptr && !WriteHeld()) return false;
    if (ContextTracker::Waits(t->type, context_)) {
      Hold(*t);
      return true;
    }
    if (!sink_->Row(*t, path_, context_, values_)) return false;
    ++result_.rows;
    return true;
  }

  // Keeps the row just read, whose database is not known yet: the record
  // after it (an application's application information) may name it.
  void Hold(const RecordTable& t) {
    held_.table = &t;
    held_.recNum.assign(values_[0].text);
    held_.sourceTime.assign(context_.sourceTime);
    held_.parentRec.assign(context_.parentRec);
    held_.texts.resize(values_.size());
    held_.quoted.resize(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) {
      held_.texts[i].assign(values_[i].text);
      held_.quoted[i] = values_[i].quoted;
    }
  }

  // Writes the held row with the database the records after it told.
  bool WriteHeld() {
    const std::string database(tracker_.DatabaseOf(held_.recNum));
    RecordContext c;
    c.sourceTime = held_.sourceTime;
    c.parentRec = held_.parentRec;
    c.database = database;
    heldValues_.resize(held_.texts.size());
    for (size_t i = 0; i < held_.texts.size(); ++i) {
      heldValues_[i].text = held_.texts[i];
      heldValues_[i].quoted = held_.quoted[i];
    }
    const RecordTable& t = *held_.table;
    held_.table = nullptr;
    if (!sink_->Row(t, path_, c, heldValues_)) return false;
    ++result_.rows;
    return true;
  }

  // The table of the data line in values_, or nullptr (reported).
  const RecordTable* TableOfLine() {
    if (unknownHeading_) {
      ++result_.skipped;
      return nullptr;
    }
    uint32_t type = 0;
    const bool typed = values_.size() >= 3 && !values_[2].quoted && ParseType(values_[2].text, &type);
    const RecordTable* t = nullptr;
    size_t expected = 0;
    if (typed && headingTypes_ != nullptr && Contains(*headingTypes_, type)) {
      t = catalog_.Find(type);
      expected = headingColumns_;
    } else if (headingTypes_ != nullptr && headingTypes_->size() == 1 &&
               !catalog_.Find(headingTypes_->front())->hasTypeColumn) {
      t = catalog_.Find(headingTypes_->front());
      expected = headingColumns_;
    } else if (typed && (t = catalog_.Find(type)) != nullptr && t->hasTypeColumn) {
      // A type without a heading line of its own (the health records).
      expected = t->columns.size();
    } else {
      t = nullptr;
    }
    if (t == nullptr) {
      if (!sawRecord_) {
        NotOutput();
        return nullptr;
      }
      Skip(typed ? "data line of an unknown record type" : "data line without a record type");
      return nullptr;
    }
    if (values_.size() != expected) {
      if (!sawRecord_) {
        NotOutput();
        return nullptr;
      }
      char why[160];
      std::snprintf(why, sizeof why, "%zu columns where the heading of record type %u%s has %zu",
                    values_.size(), t->type, HeadingAt().c_str(), expected);
      Skip(why);
      return nullptr;
    }
    sawRecord_ = true;
    return t;
  }

  void ContextOf(const RecordTable& t) {
    auto value = [this](int column) {
      return column >= 0 ? values_[static_cast<size_t>(column)].text : std::string_view();
    };
    context_ = tracker_.Next(t.type, values_[0].text, value(t.timeStampColumn), value(t.dbNameColumn));
  }

  std::string HeadingAt() const {
    return headingLine_ != 0 ? " (line " + std::to_string(headingLine_) + ")" : std::string();
  }

  static bool Contains(const std::vector<uint32_t>& v, uint32_t type) {
    for (uint32_t t : v) {
      if (t == type) return true;
    }
    return false;
  }

  bool Skip(const char* why) {
    std::fprintf(stderr, "dbprobe-tables: %s:%zu: %s; line skipped\n", path_.c_str(), result_.lines, why);
    ++result_.skipped;
    return true;
  }

  // The file's first line is neither a heading nor a record of a known type.
  bool NotOutput() {
    std::fprintf(stderr, "dbprobe-tables: %s:%zu: not dbprobe output (no heading line or record of a "
                 "known type); file skipped\n", path_.c_str(), result_.lines);
    ++result_.skipped;
    notOutput_ = true;
    return false;
  }

  // A heading line already looked up, with what it gave.
  struct SeenHeading {
    std::string text;
    const std::vector<uint32_t>* types;
    size_t columns;
  };
  static constexpr size_t kSeenHeadings = 16;

  const std::string path_;
  const TableCatalog& catalog_;
  TableSink* sink_;
  LoadResult result_;
  std::vector<DelValue> values_;
  std::string scratch_;
  std::string headingKey_;
  size_t headingColumns_ = 0;
  const std::vector<uint32_t>* headingTypes_ = nullptr;
  size_t headingLine_ = 0;
  bool unknownHeading_ = false;
  bool sawRecord_ = false;
  bool notOutput_ = false;
  std::vector<SeenHeading> seen_;
  std::string_view line_;  // the line being read
  ContextTracker tracker_;
  RecordContext context_;
  // The row held back until its database is known (table nullptr: none).
  struct HeldRow {
    const RecordTable* table = nullptr;
    std::string recNum, sourceTime, parentRec;
    std::vector<std::string> texts;
    std::vector<bool> quoted;
  } held_;
  std::vector<DelValue> heldValues_;
};

LoadResult LoadDelFile(const std::string& path, const TableCatalog& catalog, TableSink* sink) {
  return Loader(path, catalog, sink).Run();
}

DelLoader::DelLoader(const std::string& source, const TableCatalog& catalog, TableSink* sink)
    : loader_(std::make_unique<Loader>(source, catalog, sink)) {}
DelLoader::~DelLoader() = default;
bool DelLoader::Begin() { return loader_->Begin(); }
bool DelLoader::Line(std::string_view line) { return loader_->Take(line); }
LoadResult DelLoader::Finish(bool ok) { return loader_->Finish(ok); }
