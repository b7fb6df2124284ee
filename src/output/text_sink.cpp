// Labelled blocks, one per record.
#include "output/text_sink.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "output/record_columns.h"
#include "io/time_text.h"
#include "stream/record_catalog.h"

namespace {
// Labels are padded to this width, as DB2's snapshot output aligns its "=".
constexpr size_t kLabelWidth = 40;
}  // namespace

std::string ColumnLabel(const char* name) {
  std::string label(name);
  for (char& c : label) {
    if (c == '_') c = ' ';
  }
  if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
  return label;
}

bool TextSink::Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) {
  const RecordTypeInfo* info = FindRecordType(place.type);
  const char* title = info != nullptr && info->desc != nullptr ? info->desc : desc.structName;
  block_ = std::string(title) + " (type " + std::to_string(place.type) + "), record " +
           std::to_string(place.number) + "\n";
  char value[64];
  char stamp[kTimeTextSize];
  ForEachColumn(desc, record, [&](const char* name, const ColumnValue& v) {
    std::string label = ColumnLabel(name);
    if (label.size() < kLabelWidth) label.resize(kLabelWidth, ' ');
    block_ += "  " + label + " = ";
    using K = ColumnValue::Kind;
    switch (v.kind) {
      case K::kMissing: break;
      case K::kInteger: block_ += std::to_string(v.integer); break;
      case K::kUnsigned: block_ += std::to_string(v.natural); break;
      case K::kReal:
        std::snprintf(value, sizeof value, "%g", v.real);
        block_ += value;
        break;
      case K::kText:
        for (const char* c = v.text; *c != '\0'; ++c) {
          block_ += std::isprint(static_cast<unsigned char>(*c)) ? *c : '.';
        }
        break;
      case K::kTime: block_ += FmtTimestamp(stamp, v.time.seconds, v.time.microsec); break;
      case K::kElapsed: AppendElapsed(&block_, v.time); break;
    }
    block_ += '\n';
  });
  block_ += '\n';
  if (std::fwrite(block_.data(), 1, block_.size(), out_) != block_.size()) return false;
  return true;
}
