#include "tables/del_line.h"

namespace {

size_t SkipBlanks(std::string_view line, size_t pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  return pos;
}

}  // namespace

bool SplitDelLine(std::string_view line, std::vector<DelValue>* values, std::string* scratch) {
  values->clear();
  scratch->clear();
  // Undone texts are never longer than the line: reserving it once keeps every
  // view into the scratch valid while the line is split.
  scratch->reserve(line.size());
  size_t pos = 0;
  for (;;) {
    pos = SkipBlanks(line, pos);
    DelValue v;
    if (pos < line.size() && line[pos] == '"') {
      v.quoted = true;
      const size_t start = ++pos;
      size_t end = line.find('"', pos);
      if (end == std::string_view::npos) return false;
      if (end + 1 < line.size() && line[end + 1] == '"') {
        // A doubled quote: copy the text with each pair made one quote.
        const size_t from = scratch->size();
        for (;;) {
          if (end == std::string_view::npos) return false;
          scratch->append(line.data() + pos, end - pos);
          if (end + 1 < line.size() && line[end + 1] == '"') {
            scratch->push_back('"');
            pos = end + 2;
            end = line.find('"', pos);
          } else {
            break;
          }
        }
        v.text = std::string_view(scratch->data() + from, scratch->size() - from);
      } else {
        v.text = line.substr(start, end - start);
      }
      pos = SkipBlanks(line, end + 1);
      if (pos < line.size() && line[pos] != ',') return false;
    } else {
      size_t end = line.find(',', pos);
      if (end == std::string_view::npos) end = line.size();
      size_t last = end;
      while (last > pos && line[last - 1] == ' ') --last;
      v.text = line.substr(pos, last - pos);
      pos = end;
    }
    values->push_back(v);
    if (pos >= line.size()) return true;
    ++pos;  // the comma
  }
}
