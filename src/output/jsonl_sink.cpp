// JSON lines: one object per record.
#include "output/jsonl_sink.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <ctime>

#include "io/file_access.h"
#include "io/file_errors.h"
#include "output/heading.h"
#include "output/record_columns.h"
#include "stream/record_catalog.h"

void AppendJsonString(std::string* out, const char* text) {
  out->push_back('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    const unsigned char c = *p;
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out->append(esc);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  out->push_back('"');
}

void AppendIsoTime(std::string* out, uint32_t seconds, int32_t microsec) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  localtime_r(&t, &local);
  char text[64];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  if (microsec >= 0) n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, ".%06d", microsec % 1000000));
  const long offset = local.tm_gmtoff;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  std::snprintf(text + n, sizeof text - n, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  out->append(text);
}

const std::vector<std::string>& JsonLinesSink::KeysOf(const RecordDesc& desc, RecordView record,
                                                       uint32_t type) {
  std::vector<std::string>& keys = keys_[type];
  if (!keys.empty()) return keys;
  std::vector<std::string> names;
  ForEachColumn(desc, record, [&](const char* name, const ColumnValue&) { names.emplace_back(name); });
  for (const std::string& name : UniqueColumnNames(names)) {
    std::string key = ",";
    AppendJsonString(&key, name.c_str());
    key += ':';
    keys.push_back(std::move(key));
  }
  return keys;
}

bool JsonLinesSink::Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) {
  line_.clear();
  line_ += "{\"type\":" + std::to_string(place.type) + ",\"type_name\":";
  const RecordTypeInfo* info = FindRecordType(place.type);
  AppendJsonString(&line_, info != nullptr && info->desc != nullptr ? info->desc : desc.structName);
  line_ += ",\"record\":" + std::to_string(place.number);
  uint32_t size = 0;
  std::memcpy(&size, record.data + offsetof(dxm_header, size), sizeof size);
  line_ += ",\"size\":" + std::to_string(size);
  char number[48];
  const std::vector<std::string>& keys = KeysOf(desc, record, place.type);
  size_t column = 0;
  ForEachColumn(desc, record, [&](const char*, const ColumnValue& v) {
    line_ += column < keys.size() ? keys[column] : std::string(",\"?\":");
    ++column;
    using K = ColumnValue::Kind;
    switch (v.kind) {
      case K::kMissing: line_ += "null"; break;
      case K::kInteger: line_ += std::to_string(v.integer); break;
      case K::kUnsigned: line_ += std::to_string(v.natural); break;
      case K::kReal:
        if (std::isfinite(v.real)) {
          std::snprintf(number, sizeof number, "%.17g", v.real);
          line_ += number;
        } else {
          line_ += "null";
        }
        break;
      case K::kText: AppendJsonString(&line_, v.text); break;
      case K::kTime:
        line_ += '"';
        AppendIsoTime(&line_, v.time.seconds, v.time.microsec);
        line_ += '"';
        break;
      case K::kElapsed: AppendElapsed(&line_, v.time); break;
    }
  });
  line_ += "}\n";
  if (failed_) return false;
  errno = 0;
  if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size() || std::fflush(out_) != 0) {
    const int err = errno != 0 ? errno : EIO;
    failed_ = true;
    CutBack(out_, whole_);
    FileError(name_, "writing", err);
    return false;
  }
  whole_ += line_.size();
  return true;
}
