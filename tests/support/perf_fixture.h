// Shared pieces of the performance counter tests: the fixture roots, fixed
// file-system sizes and the columns of a DEL data line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace perftest {

// The fixture root of `machine` ("cpu2", "cpu4", "cpu64") at `sample` ("s1", "s2").
inline std::string Root(const std::string& machine, const std::string& sample) {
  return std::string(DBPROBE_TEST_DATA) + "/perf/" + machine + "/" + sample;
}

// File-system sizes of every mount point: 100 GiB, a quarter of it free.
inline bool FakeFsStat(const char*, uint64_t* total, uint64_t* avail) {
  *total = 100ull << 30;
  *avail = 25ull << 30;
  return true;
}

// The columns of a DEL data line.
inline std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> cols;
  size_t start = 0;
  for (size_t pos; (pos = line.find(", ", start)) != std::string::npos; start = pos + 2)
    cols.push_back(line.substr(start, pos - start));
  cols.push_back(line.substr(start));
  return cols;
}

}  // namespace perftest
