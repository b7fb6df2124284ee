#include "tables/del_line.h"

// Values are short (a few bytes each, hundreds to a line): plain loops over
// the characters beat a library search call per value.
bool SplitDelLine(std::string_view line, std::vector<DelValue>* values, std::string* scratch) {
  values->clear();
  scratch->clear();
  // Undone texts are never longer than the line: reserving it once keeps every
  // view into the scratch valid while the line is split.
  scratch->reserve(line.size());
  const char* p = line.data();
  const char* const end = p + line.size();
  for (;;) {
    while (p != end && *p == ' ') ++p;
    DelValue v;
    if (p != end && *p == '"') {
      v.quoted = true;
      const char* start = ++p;
      while (p != end && *p != '"') ++p;
      if (p == end) return false;
      if (p + 1 != end && p[1] == '"') {
        // A doubled quote: copy the text with each pair made one quote.
        const size_t from = scratch->size();
        for (;;) {
          scratch->append(start, static_cast<size_t>(p - start));
          if (p + 1 != end && p[1] == '"') {
            scratch->push_back('"');
            start = p += 2;
            while (p != end && *p != '"') ++p;
            if (p == end) return false;
          } else {
            break;
          }
        }
        v.text = std::string_view(scratch->data() + from, scratch->size() - from);
      } else {
        v.text = std::string_view(start, static_cast<size_t>(p - start));
      }
      ++p;  // the closing quote
      while (p != end && *p == ' ') ++p;
      if (p != end && *p != ',') return false;
    } else {
      const char* start = p;
      while (p != end && *p != ',') ++p;
      const char* last = p;
      while (last != start && last[-1] == ' ') --last;
      v.text = std::string_view(start, static_cast<size_t>(last - start));
    }
    values->push_back(v);
    if (p == end) return true;
    ++p;  // the comma
  }
}
