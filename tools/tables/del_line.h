// Splitting one line of dbprobe's delimited output ("dxcsv.del") into its
// values: separated by a comma (and the blank after it), texts in double
// quotes with a quote inside doubled.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// One value of a line: its text with the quoting undone, and whether it was
// quoted (an empty unquoted value is a value that did not arrive).
struct DelValue {
  std::string_view text;
  bool quoted = false;
};

// Splits `line` (without its line end) into `values`. Texts that held a
// doubled quote are undone into `scratch`, which the values may point into
// until the next call. Returns false for a line that is not delimited text
// (an unterminated quote, or text after a closing quote).
bool SplitDelLine(std::string_view line, std::vector<DelValue>* values, std::string* scratch);
