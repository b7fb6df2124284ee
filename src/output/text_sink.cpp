// Labelled blocks, one per record, in whole-line batches.
#include "output/text_sink.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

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

template <typename T>
void AppendNumber(std::string* out, T value) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out->append(text, r.ptr);
}

void AppendHex(std::string* out, uint64_t value) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, value, 16);
  out->append("0x");
  out->append(text, r.ptr);
}

// A text as DB2's snapshot output shows it: its trailing blanks dropped, a
// byte that is not printable shown as '.'.
void AppendShown(std::string* out, const char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  const size_t at = out->size();
  out->append(text, n);
  for (size_t i = at; i < out->size(); ++i) {
    char& c = (*out)[i];
    if (!std::isprint(static_cast<unsigned char>(c))) c = '.';
  }
}

void AppendSeconds(std::string* out, const dxm_time& t) {
  AppendNumber(out, t.seconds);
  char frac[8];
  const int32_t us = t.microsec < 0 ? 0 : t.microsec % 1000000;
  frac[0] = '.';
  for (int i = 6, v = us; i >= 1; --i, v /= 10) frac[i] = static_cast<char>('0' + v % 10);
  out->append(frac, 7);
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

std::string RecordTitle(const char* structName, const char* fallback) {
  for (const TitleRow& t : kTitles) {
    if (std::strcmp(t.structName, structName) != 0) continue;
    return t.system ? SystemName() + " " + t.title : std::string(t.title);
  }
  return fallback;
}

void AppendEnumValue(std::string* out, const Enumeration& e, uint64_t value) {
  if (e.kind == EnumKind::VALUE) {
    const EnumValue* v = FindEnumValue(e, value);
    if (v == nullptr) {
      AppendNumber(out, value);
      return;
    }
    out->append(v->meaning);
    out->append(" (");
    AppendNumber(out, value);
    out->push_back(')');
    return;
  }
  // A sum of bits: the meaning of each documented bit, then any bits DB2
  // does not document as a number of their own.
  uint64_t rest = value;
  bool any = false;
  if (value == 0) {
    const EnumValue* zero = FindEnumValue(e, 0);
    if (zero != nullptr) {
      out->append(zero->meaning);
      any = true;
    }
  }
  for (size_t i = 0; i < e.count; ++i) {
    const uint64_t bit = e.values[i].value;
    if (bit == 0 || (value & bit) != bit) continue;
    if (any) out->append(", ");
    out->append(e.values[i].meaning);
    rest &= ~bit;
    any = true;
  }
  if (rest != 0) {
    if (any) out->append(", ");
    AppendHex(out, rest);
    any = true;
  }
  if (!any) AppendHex(out, value);
  out->append(" (");
  AppendHex(out, value);
  out->push_back(')');
}

const TextSink::Layout& TextSink::LayoutOf(const RecordDesc& desc, RecordView record, uint32_t type) {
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
    c.prefix = "  " + ColumnLabel(name, kind);
    if (c.prefix.size() < kLabelWidth + 2) c.prefix.resize(kLabelWidth + 2, ' ');
    c.prefix += " = ";
    c.enumeration = FindFieldEnumeration(name);
    slot->columns.push_back(std::move(c));
  });
  return *slot;
}

bool TextSink::Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) {
  if (failed_) return false;
  const Layout& layout = LayoutOf(desc, record, place.type);
  block_.clear();
  block_ += layout.title;
  AppendNumber(&block_, place.number);
  block_ += '\n';
  char stamp[kTimeTextSize];
  size_t column = 0;
  ForEachColumn(desc, record, [&](const char*, const ColumnValue& v) {
    const Column* c = column < layout.columns.size() ? &layout.columns[column] : nullptr;
    ++column;
    if (c == nullptr) return;
    block_ += c->prefix;
    using K = ColumnValue::Kind;
    switch (v.kind) {
      case K::kMissing: break;
      case K::kInteger:
        if (c->enumeration != nullptr && v.integer >= 0) {
          AppendEnumValue(&block_, *c->enumeration, static_cast<uint64_t>(v.integer));
        } else {
          AppendNumber(&block_, v.integer);
        }
        break;
      case K::kUnsigned:
        if (c->enumeration != nullptr) {
          AppendEnumValue(&block_, *c->enumeration, v.natural);
        } else {
          AppendNumber(&block_, v.natural);
        }
        break;
      case K::kReal: {
        char value[64];
        std::snprintf(value, sizeof value, "%g", v.real);
        block_ += value;
        break;
      }
      case K::kText: AppendShown(&block_, v.text); break;
      case K::kTime: block_ += FmtTimestamp(stamp, v.time.seconds, v.time.microsec); break;
      case K::kElapsed: AppendSeconds(&block_, v.time); break;
    }
    block_ += '\n';
  });
  block_ += '\n';
  return Write(block_);
}

bool TextSink::Write(const std::string& block) {
  if (!started_) {
    started_ = true;
    // The stream's own buffer goes out first; from here on the batch writes
    // the stream's file descriptor (without a batch buffer, the stream does).
    std::fflush(out_);
    const int fd = ::fileno(out_);
    if (fd >= 0) batch_.Start(fd, LineFlushWanted(), WriteAfterStdio);
  }
  if (batch_.Active()) {
    if (batch_.Add(block.data(), block.size())) return true;
    return Failed(batch_.Error());
  }
  errno = 0;
  if (std::fwrite(block.data(), 1, block.size(), out_) == block.size()) return true;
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
