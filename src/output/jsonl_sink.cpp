// JSON lines: one object per record, built straight from the record's fields
// by a plan made once per record type (keys written beforehand), so a line
// costs about what its delimited line does.
#include "output/jsonl_sink.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "base/decimal_text.h"
#include "io/file_access.h"
#include "io/file_errors.h"
#include "io/time_text.h"
#include "output/heading.h"
#include "output/out_file.h"
#include "output/record_columns.h"
#include "stream/record_catalog.h"
#include "stream/record_fields.h"
#include "stream/record_strings.h"
#include "stream/sqlca.h"

namespace {

// Bytes written as they are inside a JSON string: printable ASCII but the
// quote and the backslash. Every other byte is escaped; a byte above 127 as
// the code point of that value (texts are taken as Latin-1, so every line is
// valid UTF-8 JSON).
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlain;
constexpr char kHex[] = "0123456789abcdef";
// Whether the eight bytes of `w` are all written as they are in a JSON string.
inline bool PlainWord(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  // A byte has its high bit set, is below 0x20, is 0x7f, or equals '"' or '\\'.
  const uint64_t below = (w - kOnes * 0x20) & ~w;
  const uint64_t del = ((w ^ (kOnes * 0x7f)) - kOnes) & ~(w ^ (kOnes * 0x7f));
  const uint64_t quote = ((w ^ (kOnes * '"')) - kOnes) & ~(w ^ (kOnes * '"'));
  const uint64_t slash = ((w ^ (kOnes * '\\')) - kOnes) & ~(w ^ (kOnes * '\\'));
  return ((below | del | quote | slash | w) & kHigh) == 0;
}

// Bytes readable after every key of a plan: a short key is copied in one
// fixed-size move.
constexpr size_t kKeySlack = 64;
// Room for any value but a text: a number, a time stamp in quotes, a duration.
constexpr size_t kValueRoom = 64;
// The free room of a batch below which it goes out before the next line is
// built in it.
constexpr size_t kLineRoom = 8192;

template <typename T>
T LoadAt(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The keys of a line besides its columns: a column of one of these names is
// numbered after them.
const char* const kLeadKeys[] = {"type", "type_name", "record", "parent_rec", "source_db",
                                 "round", "round_time", "size"};
constexpr size_t kLeadKeyCount = sizeof kLeadKeys / sizeof kLeadKeys[0];

}  // namespace

// A line under construction: built in a batch's free room when it is handed
// one (so ending it copies nothing), else, or once it outgrows that room, in
// a buffer of its own that grows as needed.
class JsonLinesSink::Line {
 public:
  // Starts a line in the line's own buffer.
  void Begin() {
    base_ = own_.get();
    cap_ = ownCap_;
    len_ = 0;
  }
  // Starts a line in the `room` bytes at `at`.
  void BeginIn(char* at, size_t room) {
    base_ = at;
    cap_ = room;
    len_ = 0;
  }
  // Whether the line still lies where BeginIn put it.
  bool InRoom() const { return base_ != own_.get(); }

  // Room for `n` more bytes at the end; Commit what was written there.
  [[gnu::always_inline]] char* Reserve(size_t n) {
    if (cap_ - len_ < n) Grow(n);
    return base_ + len_;
  }
  [[gnu::always_inline]] void Commit(const char* end) { len_ = static_cast<size_t>(end - base_); }
  [[gnu::always_inline]] void Put(const char* s, size_t n) {
    std::memcpy(Reserve(n), s, n);
    len_ += n;
  }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  void Put(char c) {
    *Reserve(1) = c;
    ++len_;
  }
  const char* Data() const { return base_; }
  size_t Size() const { return len_; }

  // `n` bytes of `text` as a JSON string.
  void String(const char* text, size_t n) {
    char* q = Reserve(n + 2 + 8);
    *q++ = '"';
    size_t i = 0;
    // Eight plain bytes at a time: none below 0x20 or above 0x7e, no quote,
    // no backslash.
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, text + i, 8);
      if (!PlainWord(w)) break;
      std::memcpy(q, &w, 8);
      q += 8;
    }
    for (; i < n; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (kPlain.plain[c]) {
        *q++ = static_cast<char>(c);
        continue;
      }
      // An escape: room for the rest, every byte escaped.
      Commit(q);
      q = Reserve(6 * (n - i) + 1);
      if (c == '"' || c == '\\') {
        *q++ = '\\';
        *q++ = static_cast<char>(c);
      } else {
        std::memcpy(q, "\\u00", 4);
        q[4] = kHex[c >> 4];
        q[5] = kHex[c & 15];
        q += 6;
      }
    }
    *q++ = '"';
    Commit(q);
  }
  void String(const char* text) { String(text, std::strlen(text)); }

  template <typename T>
  [[gnu::always_inline]] void Number(T v) {
    Commit(decimal_text::WriteDecimal(Reserve(decimal_text::kRoom), v));
  }

  // A double in its shortest exact form; null when it is not finite.
  static char* Real(char* q, double v) {
    if (!std::isfinite(v)) {
      std::memcpy(q, "null", 4);
      return q + 4;
    }
    return std::to_chars(q, q + 32, v).ptr;
  }

  // A point in time in quotes, or null for none (kTimeTextSize + 2 bytes).
  static char* Time(char* q, const dxm_time& t) {
    if (t.seconds == 0) {
      std::memcpy(q, "null", 4);
      return q + 4;
    }
    *q++ = '"';
    q = WriteIsoTimestamp(q, t.seconds, t.microsec >= 0 ? t.microsec % 1000000 : -1);
    *q++ = '"';
    return q;
  }

  // A duration as seconds with six decimals ("3.250000"; kRoom + 16 bytes).
  static char* Elapsed(char* q, const dxm_time& t) {
    q = decimal_text::WriteDecimal(q, t.seconds);
    *q++ = '.';
    const auto us = static_cast<uint32_t>(t.microsec < 0 ? 0 : t.microsec % 1000000);
    decimal_text::StoreWord(q, decimal_text::EightDigits(us) >> 16);
    return q + 6;
  }

  void Value(const ColumnValue& v) {
    using K = ColumnValue::Kind;
    char* q = Reserve(kValueRoom);
    switch (v.kind) {
      case K::kMissing: std::memcpy(q, "null", 4); q += 4; break;
      case K::kInteger: q = decimal_text::WriteDecimal(q, v.integer); break;
      case K::kUnsigned: q = decimal_text::WriteDecimal(q, v.natural); break;
      case K::kReal: q = Real(q, v.real); break;
      case K::kText: String(v.text); return;
      case K::kTime: q = Time(q, v.time); break;
      case K::kElapsed: q = Elapsed(q, v.time); break;
    }
    Commit(q);
  }

 private:
  void Grow(size_t n) {
    size_t cap = ownCap_ < 4096 ? 4096 : ownCap_;
    while (cap - len_ < n) cap *= 2;
    if (cap != ownCap_ || !InRoom()) {
      std::unique_ptr<char[]> bigger(new char[cap]);
      if (len_ != 0) std::memcpy(bigger.get(), base_, len_);
      own_ = std::move(bigger);
      ownCap_ = cap;
    } else if (len_ != 0) {
      std::memcpy(own_.get(), base_, len_);
    }
    base_ = own_.get();
    cap_ = ownCap_;
  }

  std::unique_ptr<char[]> own_;
  size_t ownCap_ = 0;
  char* base_ = nullptr;
  size_t cap_ = 0;
  size_t len_ = 0;
};

// How the lines of one record type are made.
struct JsonLinesSink::Plan {
  // How a column's value is read and written.
  enum class Op : uint8_t {
    kI8, kU8, kChar8, kI16, kU16, kI32, kU32, kI64, kU64,  // integers, as the record holds them
    kHexByte, kOneChar, kText, kTime, kElapsed, kReal, kSqlCode, kSwitches,
  };
  struct Column {
    uint16_t field;
    uint16_t offset;     // of the field in the record
    uint32_t keyAt;      // its key (,"name":) in keys; a switch block's fifteen follow each other
    uint16_t keyLength;  // (a switch block: of its first key)
    Op op;
    bool marked;         // null when the field's mark is not set
  };
  std::string head;  // {"type":T,"type_name":"...","record":
  std::vector<Column> columns;  // one per field with a column
  std::string keys;             // the keys of the data columns, kKeySlack bytes after the last
  std::vector<uint32_t> switchKeys;  // where each key of the switch blocks starts, and ends
  int dbNameField = -1;  // the field of the db_name column, or -1
  bool lines = false;    // the type has a data line
};

JsonLinesSink::JsonLinesSink(FILE* stream, const char* name)
    : out_(stream), name_(name), line_(new Line) {}

JsonLinesSink::~JsonLinesSink() = default;

const JsonLinesSink::Plan& JsonLinesSink::PlanOf(const RecordDesc& desc) {
  const int index = RecordDescIndex(desc);
  static const Plan kNone;
  if (index < 0) return kNone;
  if (plans_.empty()) {
    int count = 0;
    AllRecordDescs(&count);
    plans_.resize(static_cast<size_t>(count));
  }
  std::unique_ptr<Plan>& slot = plans_[static_cast<size_t>(index)];
  if (slot != nullptr) return *slot;
  slot.reset(new Plan);
  Plan& plan = *slot;
  plan.head = "{\"type\":" + std::to_string(desc.type) + ",\"type_name\":";
  const RecordTypeInfo* info = FindRecordType(desc.type);
  Line text;
  text.Begin();
  text.String(info != nullptr && info->desc != nullptr ? info->desc : desc.structName);
  plan.head.append(text.Data(), text.Size());
  plan.head += ",\"record\":";
  // Column keys unique within the line, the lead keys included.
  std::vector<std::string> names(kLeadKeys, kLeadKeys + kLeadKeyCount);
  const std::vector<std::string> columns = ColumnNames(desc);
  plan.lines = !columns.empty();
  names.insert(names.end(), columns.begin(), columns.end());
  const std::vector<std::string> unique = UniqueColumnNames(names);
  const LinkColumns& links = LinkColumnsOf(desc);
  size_t column = kLeadKeyCount;
  using O = Plan::Op;
  for (uint16_t i = 0; i < desc.fieldCount; ++i) {
    const FieldDesc& f = desc.fields[i];
    if (f.column == ColumnKind::NONE) continue;
    if (static_cast<int>(column - kLeadKeyCount) == links.dbName) plan.dbNameField = i;
    Plan::Column c{};
    c.field = i;
    c.offset = f.offset;
    c.keyAt = static_cast<uint32_t>(plan.keys.size());
    switch (f.column) {
      case ColumnKind::I16:
      case ColumnKind::U16:
      case ColumnKind::I32:
      case ColumnKind::U32:
      case ColumnKind::I64:
      case ColumnKind::I32_ALWAYS:
        c.marked = f.column != ColumnKind::I32_ALWAYS;
        switch (f.storage) {
          case StorageKind::U8: c.op = O::kU8; break;
          case StorageKind::I8: c.op = O::kI8; break;
          case StorageKind::CHAR: c.op = O::kChar8; break;
          case StorageKind::U16: c.op = O::kU16; break;
          case StorageKind::I16: c.op = O::kI16; break;
          case StorageKind::U32: c.op = O::kU32; break;
          case StorageKind::I32: c.op = O::kI32; break;
          case StorageKind::U64: c.op = O::kI64; break;  // a signed column (ColumnValueOf)
          default: c.op = O::kI64; break;
        }
        break;
      case ColumnKind::U64: c.op = O::kU64; c.marked = true; break;
      case ColumnKind::X: c.op = O::kHexByte; break;
      case ColumnKind::C: c.op = O::kOneChar; break;
      case ColumnKind::S: c.op = O::kText; c.marked = true; break;
      case ColumnKind::TS: c.op = O::kTime; break;
      case ColumnKind::EL: c.op = O::kElapsed; break;
      case ColumnKind::E: c.op = O::kReal; c.marked = true; break;
      case ColumnKind::F: c.op = O::kReal; break;
      case ColumnKind::SC: c.op = O::kSqlCode; break;
      default: c.op = O::kSwitches; break;
    }
    const size_t width = f.column == ColumnKind::SWITCH_BLOCK ? 2 * kSwitchCount + 1 : 1;
    if (c.op == O::kSwitches) c.keyAt = static_cast<uint32_t>(plan.switchKeys.size());
    for (size_t w = 0; w < width; ++w, ++column) {
      Line key;
      key.Begin();
      key.Put(',');
      key.String(column < unique.size() ? unique[column].c_str() : "?");
      key.Put(':');
      if (c.op == O::kSwitches) plan.switchKeys.push_back(static_cast<uint32_t>(plan.keys.size()));
      if (w == 0) c.keyLength = static_cast<uint16_t>(key.Size());
      plan.keys.append(key.Data(), key.Size());
    }
    if (c.op == O::kSwitches) plan.switchKeys.push_back(static_cast<uint32_t>(plan.keys.size()));
    plan.columns.push_back(c);
  }
  plan.keys.append(kKeySlack, '\0');
  return plan;
}

void JsonLinesSink::StartRound(long round, uint32_t seconds, int32_t microsec) {
  Line l;
  l.Begin();
  l.Put(",\"round\":", 9);
  l.Number(static_cast<int64_t>(round));
  l.Put(",\"round_time\":", 14);
  l.Commit(Line::Time(l.Reserve(kValueRoom), dxm_time{seconds, microsec, 0}));
  round_.assign(l.Data(), l.Size());
}

void JsonLinesSink::Build(Line& line, const Plan& plan, const RecordDesc& desc, RecordView record,
                          const RecordPlace& place) {
  line.Put(plan.head);
  line.Number(place.number);
  line.Put(round_);
  line.Put(",\"size\":", 8);
  line.Number(LoadAt<uint32_t>(record.data + offsetof(dxm_header, size)));
  const unsigned char* marks = record.data + desc.statusOffset;
  const char* keys = plan.keys.data();
  using O = Plan::Op;
  for (const Plan::Column& col : plan.columns) {
    const unsigned char* p = record.data + col.offset;
    if (col.op == O::kSwitches) {
      // Fifteen columns, each with its key: the generic values (rare).
      size_t key = col.keyAt;
      ForEachSwitchColumn(desc, record, col.field, [&](const char*, const ColumnValue& v) {
        line.Put(keys + plan.switchKeys[key], plan.switchKeys[key + 1] - plan.switchKeys[key]);
        ++key;
        line.Value(v);
      });
      continue;
    }
    // The key, then the value: one reservation for both (but a text).
    char* q = line.Reserve(col.keyLength + kKeySlack + kValueRoom);
    // A fixed size: a few moves, no call.
    if (col.keyLength <= kKeySlack / 2) {
      std::memcpy(q, keys + col.keyAt, kKeySlack / 2);
    } else if (col.keyLength <= kKeySlack) {
      std::memcpy(q, keys + col.keyAt, kKeySlack);
    } else {
      std::memcpy(q, keys + col.keyAt, col.keyLength);
    }
    q += col.keyLength;
    if (col.marked && marks[col.field] != kMarkSet) {
      std::memcpy(q, "null", 4);
      line.Commit(q + 4);
      continue;
    }
    switch (col.op) {
      case O::kI8: q = decimal_text::WriteDecimal(q, int64_t{LoadAt<int8_t>(p)}); break;
      case O::kU8: q = decimal_text::WriteDecimal(q, uint64_t{LoadAt<uint8_t>(p)}); break;
      case O::kChar8: q = decimal_text::WriteDecimal(q, int64_t{LoadAt<char>(p)}); break;
      case O::kI16: q = decimal_text::WriteDecimal(q, LoadAt<int16_t>(p)); break;
      case O::kU16: q = decimal_text::WriteDecimal(q, LoadAt<uint16_t>(p)); break;
      case O::kI32: q = decimal_text::WriteDecimal(q, LoadAt<int32_t>(p)); break;
      case O::kU32: q = decimal_text::WriteDecimal(q, LoadAt<uint32_t>(p)); break;
      case O::kI64: q = decimal_text::WriteDecimal(q, LoadAt<int64_t>(p)); break;
      case O::kU64: q = decimal_text::WriteDecimal(q, LoadAt<uint64_t>(p)); break;
      case O::kHexByte: q = decimal_text::WriteDecimal(q, uint64_t{*p}); break;
      case O::kOneChar: {
        line.Commit(q);
        const char one = static_cast<char>(*p);
        line.String(&one, one != '\0' ? 1 : 0);
        continue;
      }
      case O::kText:
        line.Commit(q);
        line.String(RecordFieldText(record, desc.fields[col.field]));
        continue;
      case O::kTime: q = Line::Time(q, LoadAt<dxm_time>(p)); break;
      case O::kElapsed: q = Line::Elapsed(q, LoadAt<dxm_time>(p)); break;
      case O::kReal: q = Line::Real(q, LoadAt<double>(p)); break;
      case O::kSqlCode: q = decimal_text::WriteDecimal(q, LoadAt<int32_t>(p + offsetof(sqlca, sqlcode))); break;
      case O::kSwitches: break;
    }
    line.Commit(q);
  }
}

void JsonLinesSink::Links(Line& line, std::string_view parentRec, std::string_view database) {
  line.Put(",\"parent_rec\":", 14);
  if (parentRec.empty()) {
    line.Put("null", 4);
  } else {
    line.Put(parentRec.data(), parentRec.size());
  }
  line.Put(",\"source_db\":", 13);
  if (database.empty()) {
    line.Put("null", 4);
  } else {
    line.String(database.data(), database.size());
  }
  line.Put("}\n", 2);
}

bool JsonLinesSink::TakeRecord(const RecordDesc* desc, RecordView record, const RecordPlace& place) {
  if (failed_) return false;
  if (desc == nullptr || !record.Holds(desc->fixedSize)) return true;
  const Plan& plan = PlanOf(*desc);
  // Every record with a data line takes its place among the links (as in
  // the table tool), also one without a line of its own here.
  if (!plan.lines) return true;
  char number[decimal_text::kRoom];
  const std::string_view recNum(number, static_cast<size_t>(decimal_text::WriteDecimal(number, place.number) - number));
  const char* dbName = "";
  if (plan.dbNameField >= 0 && record.data[desc->statusOffset + plan.dbNameField] == kMarkSet) {
    dbName = RecordFieldText(record, desc->fields[plan.dbNameField]);
  }
  const RecordContext c = links_.Next(place.type, recNum, {}, dbName);
  // A line waiting for its database learns it now, from the record after it.
  if (!heldRec_.empty() && !ReleaseHeld()) return false;
  if (!desc->hasHeader) return true;
  BeginLine();
  Build(*line_, plan, *desc, record, place);
  if (ContextTracker::Waits(place.type, c)) {
    // The line stays open, its links to come: the next record taken may
    // name its database.
    heldRec_.assign(recNum);
    heldParent_.assign(c.parentRec);
    return true;
  }
  Links(*line_, c.parentRec, c.database);
  return EndLine();
}

bool JsonLinesSink::ReleaseHeld() {
  Links(*line_, heldParent_, links_.DatabaseOf(heldRec_));
  heldRec_.clear();
  return EndLine();
}

bool JsonLinesSink::Start() {
  if (started_) return true;
  started_ = true;
  const int fd = ::fileno(out_);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  base_ = at > 0 ? static_cast<uint64_t>(at) : 0;
  direct_ = !batch_.Start(fd, LineFlushWanted());
  return true;
}

void JsonLinesSink::BeginLine() {
  Start();
  if (direct_ || failed_) {
    line_->Begin();
    return;
  }
  // A line is built in the batch's free room; a batch with little room left
  // goes out first, so lines seldom outgrow it.
  if (batch_.Room() < kLineRoom && batch_.Pending() != 0 && !batch_.Flush()) {
    Failed(batch_.Error());
    line_->Begin();
    return;
  }
  line_->BeginIn(batch_.Tail(), batch_.Room());
}

bool JsonLinesSink::EndLine() {
  if (failed_) return false;
  if (!direct_) {
    const bool ok = line_->InRoom() ? batch_.CommitTail(line_->Data(), line_->Size())
                                    : batch_.Add(line_->Data(), line_->Size());
    return ok || Failed(batch_.Error());
  }
  // Without a batch buffer: the line alone, in writes of its own.
  const int fd = ::fileno(out_);
  const char* data = line_->Data();
  const size_t n = line_->Size();
  for (size_t done = 0; done < n;) {
    const ssize_t k = ::write(fd, data + done, n - done);
    if (k > 0) {
      done += static_cast<size_t>(k);
    } else if (k < 0 && errno == EINTR) {
      continue;
    } else {
      return Failed(k < 0 && errno != 0 ? errno : EIO);
    }
  }
  direct_whole_ += n;
  return true;
}

bool JsonLinesSink::Failed(int err) {
  if (failed_) return false;
  failed_ = true;
  // The file ends at its last whole object.
  CutBack(out_, base_ + (direct_ ? direct_whole_ : batch_.Whole()));
  FileError(name_, "writing", err != 0 ? err : EIO);
  return false;
}

bool JsonLinesSink::Flush() {
  if (failed_) return false;
  if (!started_ || direct_) return true;
  return batch_.Flush() || Failed(batch_.Error());
}

bool JsonLinesSink::Finish() {
  if (failed_) return false;
  if (!heldRec_.empty() && !ReleaseHeld()) return false;
  return Flush();
}

bool JsonLinesSink::EndRun() {
  const bool ok = Finish();
  heldRec_.clear();
  links_.Reset();
  return ok;
}
