// Labelled blocks, one per record, in whole-line batches.
#include "output/text_sink.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/decimal_text.h"
#include "base/diag.h"
#include "io/file_errors.h"
#include "io/time_text.h"
#include "output/out_file.h"
#include "output/record_columns.h"
#include "stream/record_catalog.h"

namespace {

// Labels are padded to this width, as DB2's snapshot output aligns its "=".
constexpr size_t kLabelWidth = 40;

struct TitleRow {
  const char* structName;
  const char* title;
  bool system;
};
constexpr TitleRow kTitles[] = {
#define TEXT_TITLE(STRUCT, TITLE, SYSTEM) {#STRUCT, TITLE, SYSTEM != 0},
#include "output/text_labels.def"
};

struct WordRow {
  const char* word;
  const char* words;
};
constexpr WordRow kWords[] = {
#define TEXT_WORD(WORD, WORDS) {#WORD, WORDS},
#include "output/text_labels.def"
};

struct LabelRow {
  const char* column;
  const char* label;
  const char* unit;
};
constexpr LabelRow kLabels[] = {
#define TEXT_LABEL(COLUMN, LABEL, UNIT) {#COLUMN, LABEL, UNIT},
#include "output/text_labels.def"
};

const LabelRow* FindLabel(const char* name) {
  for (const LabelRow& l : kLabels) {
    if (std::strcmp(l.column, name) == 0) return &l;
  }
  return nullptr;
}

bool IsWholeNumber(ColumnKind k) {
  switch (k) {
    case ColumnKind::I16:
    case ColumnKind::U16:
    case ColumnKind::I32:
    case ColumnKind::U32:
    case ColumnKind::I32_ALWAYS:
    case ColumnKind::I64:
    case ColumnKind::U64:
      return true;
    default:
      return false;
  }
}

bool EndsWith(const char* name, const char* end) {
  const size_t n = std::strlen(name);
  const size_t e = std::strlen(end);
  return n >= e && std::strcmp(name + n - e, end) == 0;
}

// The name of the operating system this process runs on ("Linux"): the
// performance counters are read from it.
std::string SystemName() {
  struct utsname u {};
  if (::uname(&u) == 0 && u.sysname[0] != '\0') return u.sysname;
  return "Operating system";
}

// Where a block is made: the free room of the batch (a block that does not
// fit sets `full` and is made again elsewhere) ...
struct RoomOut {
  char* at;
  char* end;
  bool full = false;
  void Put(const char* text, size_t n) {
    if (full || static_cast<size_t>(end - at) < n) {
      full = true;
      return;
    }
    std::memcpy(at, text, n);
    at += n;
  }
  void Put(char c) {
    if (full || at == end) {
      full = true;
      return;
    }
    *at++ = c;
  }
  // Room for `n` bytes to be written in place (nullptr when there is not),
  // then the end of what was written there.
  char* Reserve(size_t n) { return !full && static_cast<size_t>(end - at) >= n ? at : nullptr; }
  void Commit(char* written) { at = written; }
  // Puts the first `n` of the `kRoom` bytes at `text`: with room for all of
  // them, a copy of fixed size (no call), the bytes past `n` overwritten next.
  template <size_t kRoom>
  void PutFrom(const char* text, size_t n) {
    if (!full && static_cast<size_t>(end - at) >= kRoom) {
      std::memcpy(at, text, kRoom);
      at += n;
    } else {
      Put(text, n);
    }
  }
};
// ... or a string, which grows.
struct StringOut {
  std::string* text;
  void Put(const char* t, size_t n) { text->append(t, n); }
  void Put(char c) { text->push_back(c); }
  char* Reserve(size_t n) {
    const size_t at = text->size();
    text->resize(at + n);
    return &(*text)[at];
  }
  void Commit(char* written) { text->resize(static_cast<size_t>(written - text->data())); }
  template <size_t kRoom>
  void PutFrom(const char* t, size_t n) {
    text->append(t, n);
  }
};

template <typename Out>
void PutText(Out& out, const char* text) {
  out.Put(text, std::strlen(text));
}

// Numbers are written in place: digits stored one by one and read back as
// a wide copy would stall the processor.
template <typename Out, typename T>
void PutNumber(Out& out, T value) {
  if (char* at = out.Reserve(decimal_text::kRoom)) {
    out.Commit(decimal_text::WriteDecimal(at, value));
    return;
  }
  char text[decimal_text::kRoom];
  out.Put(text, static_cast<size_t>(decimal_text::WriteDecimal(text, value) - text));
}

template <typename Out>
void PutHex(Out& out, uint64_t value) {
  char text[24] = {'0', 'x'};
  const auto r = std::to_chars(text + 2, text + sizeof text, value, 16);
  out.Put(text, static_cast<size_t>(r.ptr - text));
}

// The `n` bytes at `text` with each byte that is not printable ASCII
// replaced by '.'.
void ShowPrintable(char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F) text[i] = '.';
  }
}

// A text as DB2's snapshot output shows it: its trailing blanks dropped, a
// byte that is not printable ASCII shown as '.'.
template <typename Out>
void PutShown(Out& out, const char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) continue;
    out.Put(text + from, i - from);
    out.Put('.');
    from = i + 1;
  }
  out.Put(text + from, n - from);
}

template <typename Out>
void PutSeconds(Out& out, const dxm_time& t) {
  PutNumber(out, t.seconds);
  char frac[7];
  frac[0] = '.';
  int32_t us = t.microsec < 0 ? 0 : t.microsec % 1000000;
  for (int i = 6; i >= 1; --i, us /= 10) frac[i] = static_cast<char>('0' + us % 10);
  out.Put(frac, sizeof frac);
}

// A code of enumeration `e` as the text format shows it: "X (5)", "Load
// pending, Backup pending (0x28)", the bare number for a code DB2 does not
// document.
template <typename Out>
void PutEnumValue(Out& out, const Enumeration& e, uint64_t value) {
  if (e.kind == EnumKind::VALUE) {
    const EnumValue* v = FindEnumValue(e, value);
    if (v == nullptr) {
      PutNumber(out, value);
      return;
    }
    PutText(out, v->meaning);
    out.Put(" (", 2);
    PutNumber(out, value);
    out.Put(')');
    return;
  }
  // A sum of bits: the meaning of each documented bit, then any bits DB2
  // does not document as a number of their own.
  uint64_t rest = value;
  bool any = false;
  if (value == 0) {
    const EnumValue* zero = FindEnumValue(e, 0);
    if (zero != nullptr) {
      PutText(out, zero->meaning);
      any = true;
    }
  }
  for (size_t i = 0; i < e.count; ++i) {
    const uint64_t bit = e.values[i].value;
    if (bit == 0 || (value & bit) != bit) continue;
    if (any) out.Put(", ", 2);
    PutText(out, e.values[i].meaning);
    rest &= ~bit;
    any = true;
  }
  if (rest != 0 || !any) {
    if (any) out.Put(", ", 2);
    PutHex(out, rest);
  }
  out.Put(" (", 2);
  PutHex(out, value);
  out.Put(')');
}

// Writes the stdio streams' pending bytes first, so the blocks keep their
// place among other output to the same file (trace lines on standard output).
ssize_t WriteAfterStdio(int fd, const void* data, size_t n) {
  std::fflush(nullptr);
  return ::write(fd, data, n);
}

}  // namespace

std::string ColumnLabel(const char* name, ColumnKind column) {
  const LabelRow* row = FindLabel(name);
  std::string label;
  if (row != nullptr && row->label != nullptr) {
    label = row->label;
  } else {
    std::string last;
    for (const char* p = name; *p != '\0';) {
      const size_t n = std::strcspn(p, "_.");
      std::string word(p, n);
      for (const WordRow& w : kWords) {
        if (word == w.word) {
          word = w.words;
          break;
        }
      }
      if (!word.empty() && word != last) {
        if (!label.empty()) label += ' ';
        label += word;
        last = word;
      }
      p += n;
      if (*p != '\0') ++p;
    }
    if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
  }
  const char* unit = row != nullptr ? row->unit : nullptr;
  if (unit == nullptr && column == ColumnKind::EL) unit = "s";
  if (unit == nullptr && IsWholeNumber(column) && EndsWith(name, "_time")) unit = "ms";
  if (unit != nullptr) label += std::string(" (") + unit + ")";
  return label;
}

std::vector<std::string> UnusedTextTableRows() {
  int count = 0;
  const RecordDesc* descs = AllRecordDescs(&count);
  const auto hasStruct = [&](const char* name) {
    for (int r = 0; r < count; ++r) {
      if (std::strcmp(descs[r].structName, name) == 0) return true;
    }
    return false;
  };
  const auto hasColumn = [&](const char* name) {
    for (int r = 0; r < count; ++r) {
      for (int f = 0; f < descs[r].fieldCount; ++f) {
        if (std::strcmp(descs[r].fields[f].name, name) == 0) return true;
      }
    }
    return false;
  };
  std::vector<std::string> unused;
  for (const TitleRow& t : kTitles) {
    if (!hasStruct(t.structName)) unused.push_back(t.structName);
  }
  for (const LabelRow& l : kLabels) {
    if (!hasColumn(l.column)) unused.push_back(l.column);
  }
  return unused;
}

std::string RecordTitle(const char* structName, const char* fallback) {
  for (const TitleRow& t : kTitles) {
    if (std::strcmp(t.structName, structName) != 0) continue;
    return t.system ? SystemName() + " " + t.title : std::string(t.title);
  }
  return fallback;
}

TextSink::Layout& TextSink::LayoutOf(const RecordDesc& desc, RecordView record, uint32_t type) {
  std::unique_ptr<Layout>& slot = layouts_[type];
  if (slot != nullptr) return *slot;
  slot.reset(new Layout);
  const RecordTypeInfo* info = FindRecordType(type);
  const char* fallback = info != nullptr && info->desc != nullptr ? info->desc : desc.structName;
  slot->title = RecordTitle(desc.structName, fallback) + " (type " + std::to_string(type) + "), record ";
  ForEachColumn(desc, record, [&](const char* name, const ColumnValue&) {
    ColumnKind kind = ColumnKind::NONE;
    for (int i = 0; i < desc.fieldCount; ++i) {
      if (desc.fields[i].name == name) kind = desc.fields[i].column;
    }
    Column c;
    std::string prefix = ColumnLabel(name, kind);
    if (prefix.size() < kLabelWidth) prefix.resize(kLabelWidth, ' ');
    prefix += " = ";
    c.length = prefix.size();
    if (c.length <= sizeof c.fixed) {
      std::memcpy(c.fixed, prefix.data(), c.length);
    } else {
      c.longer = std::move(prefix);
    }
    c.enumeration = FindFieldEnumeration(name);
    slot->columns.push_back(std::move(c));
  });
  return *slot;
}

template <typename Out>
void TextSink::Block(Out& out, const Layout& layout, const RecordDesc& desc, RecordView record,
                     const RecordPlace& place) {
  out.Put(layout.title.data(), layout.title.size());
  PutNumber(out, place.number);
  out.Put('\n');
  char stamp[kTimeTextSize];
  const Column* next = layout.columns.data();
  const Column* const last = next + layout.columns.size();
  ForEachColumn(desc, record, [&](const char*, const ColumnValue& v) __attribute__((always_inline)) {
    if (next == last) return;
    const Column& c = *next++;
    using K = ColumnValue::Kind;
    const bool fixed = c.length <= sizeof c.fixed;
    // The most frequent line, a plain number, in one piece.
    if (fixed && (v.kind == K::kInteger || v.kind == K::kUnsigned) && c.enumeration == nullptr) {
      if (char* at = out.Reserve(sizeof c.fixed + decimal_text::kRoom + 1)) {
        std::memcpy(at, c.fixed, sizeof c.fixed);
        at += c.length;
        at = v.kind == K::kInteger ? decimal_text::WriteDecimal(at, v.integer)
                                   : decimal_text::WriteDecimal(at, v.natural);
        *at++ = '\n';
        out.Commit(at);
        return;
      }
    }
    // A text line, likewise.
    if (fixed && v.kind == K::kText) {
      size_t n = std::strlen(v.text);
      while (n > 0 && v.text[n - 1] == ' ') --n;
      if (char* at = out.Reserve(sizeof c.fixed + n + 1)) {
        std::memcpy(at, c.fixed, sizeof c.fixed);
        at += c.length;
        std::memcpy(at, v.text, n);
        ShowPrintable(at, n);
        at += n;
        *at++ = '\n';
        out.Commit(at);
        return;
      }
    }
    if (fixed) {
      out.template PutFrom<sizeof c.fixed>(c.fixed, c.length);
    } else {
      out.Put(c.longer.data(), c.longer.size());
    }
    switch (v.kind) {
      case K::kMissing: break;
      case K::kInteger:
        if (c.enumeration != nullptr && v.integer >= 0) {
          PutEnumValue(out, *c.enumeration, static_cast<uint64_t>(v.integer));
        } else {
          PutNumber(out, v.integer);
        }
        break;
      case K::kUnsigned:
        if (c.enumeration != nullptr) {
          PutEnumValue(out, *c.enumeration, v.natural);
        } else {
          PutNumber(out, v.natural);
        }
        break;
      case K::kReal: {
        char value[64];
        const int n = std::snprintf(value, sizeof value, "%g", v.real);
        if (n > 0) out.Put(value, std::min(static_cast<size_t>(n), sizeof value - 1));
        break;
      }
      case K::kText: PutShown(out, v.text); break;
      case K::kTime:
        if (char* at = out.Reserve(kTimeTextSize)) {
          out.Commit(WriteTimestamp(at, v.time.seconds, v.time.microsec));
        } else {
          PutText(out, FmtTimestamp(stamp, v.time.seconds, v.time.microsec));
        }
        break;
      case K::kElapsed: PutSeconds(out, v.time); break;
    }
    out.Put('\n');
  });
  out.Put('\n');
}

bool TextSink::Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) {
  if (failed_) return false;
  Layout& layout = LayoutOf(desc, record, place.type);
  if (!started_) {
    started_ = true;
    // The stream's own buffer goes out first; from here on the batch writes
    // the stream's file descriptor (without a batch buffer, the stream does).
    std::fflush(out_);
    const int fd = ::fileno(out_);
    // With trace lines on (-D), which go to standard output too, each block
    // goes out at once, so the two keep their order.
    if (fd >= 0) batch_.Start(fd, LineFlushWanted() || DebugLevel() > 0, WriteAfterStdio);
  }
  if (batch_.Active()) {
    // Made in the batch's free room; a batch with too little room for a
    // block of this type's last size goes out first.
    if (batch_.Pending() > 0 && batch_.Room() < layout.lastSize + 256) {
      if (!batch_.Flush()) return Failed(batch_.Error());
    }
    for (;;) {
      RoomOut out{batch_.Tail(), batch_.Tail() + batch_.Room()};
      char* const begin = out.at;
      Block(out, layout, desc, record, place);
      if (!out.full) {
        layout.lastSize = static_cast<size_t>(out.at - begin);
        return batch_.CommitTail(begin, layout.lastSize) || Failed(batch_.Error());
      }
      if (batch_.Pending() == 0) break;  // larger than a whole batch
      if (!batch_.Flush()) return Failed(batch_.Error());
    }
  }
  // A block larger than a batch (written alone, in one write), or no batch.
  block_.clear();
  StringOut out{&block_};
  Block(out, layout, desc, record, place);
  if (batch_.Active()) return batch_.Add(block_.data(), block_.size()) || Failed(batch_.Error());
  errno = 0;
  if (std::fwrite(block_.data(), 1, block_.size(), out_) == block_.size()) return true;
  return Failed(errno);
}

bool TextSink::Flush() {
  if (failed_) return false;
  if (batch_.Active()) {
    if (!batch_.Flush()) return Failed(batch_.Error());
  } else if (started_) {
    errno = 0;
    if (std::fflush(out_) != 0) return Failed(errno);
  }
  return true;
}

bool TextSink::Failed(int err) {
  if (!failed_) FileError(name_, "writing", err != 0 ? err : EIO);
  failed_ = true;
  return false;
}
