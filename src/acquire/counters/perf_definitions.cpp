// The counter definition table and the built-in counter paths.
#include <cstring>

#include "acquire/counters/perf_mon.h"

namespace {

// Ties an object and counter name to a record type, 81 to 85, and to the element id.
// FieldOfElement matches that id to pick the record field the value fills.
struct CounterDefinition {
  const char* object;
  const char* counter;
  uint32_t recType;
  uint32_t element;
};

// Each entry has its own element id, and each object and counter pair appears once. The same
// counter name under another object, such as "% Idle Time", maps to a different record type.
const CounterDefinition kDefinitions[] = {
    {"Memory", "Available Bytes", 81, 100014},
    {"Memory", "Committed Bytes", 81, 100015},
    {"Memory", "Page Reads/sec", 81, 100016},
    {"Memory", "Page Writes/sec", 81, 100017},
    {"Processor", "% InterruptTime", 82, 100002},
    {"Processor", "% DPC Time", 82, 100003},
    {"Processor", "% User Time", 82, 100004},
    {"Processor", "% Processor Time", 82, 100005},
    {"LogicalDisk", "% Idle Time", 83, 100010},
    {"LogicalDisk", "Avg. Disk sec/Transfer", 83, 100011},
    {"LogicalDisk", "Disk Bytes/sec", 83, 100012},
    {"LogicalDisk", "Disk Transfers/sec", 83, 100013},
    {"PhysicalDisk", "% Idle Time", 84, 100006},
    {"PhysicalDisk", "Avg. Disk sec/Transfer", 84, 100007},
    {"PhysicalDisk", "Disk Bytes/sec", 84, 100008},
    {"PhysicalDisk", "Disk Transfers/sec", 84, 100009},
    {"Network Interface", "Bytes Total Received/sec", 85, 100018},
    {"Network Interface", "Bytes Total Sent/sec", 85, 100019},
    {"Network Interface", "Packets Received/sec", 85, 100020},
    {"Network Interface", "Packets Sent/sec", 85, 100021},
    // The rest of the built-in counters.
    {"System", "Processor Queue Length", 81, 100022},
    {"Memory", "Available MBytes", 81, 100023},
    {"Memory", "Pages/sec", 81, 100024},
    {"Memory", "Cache Bytes", 81, 100025},
    {"Paging File", "% Usage", 81, 100026},
    {"LogicalDisk", "Free Megabytes", 83, 100027},
    {"LogicalDisk", "% Free Space", 83, 100028},
    {"PhysicalDisk", "% Disk Time", 84, 100029},
    {"PhysicalDisk", "Current Disk Queue Length", 84, 100030},
};

// Eleven paths. Each names an object and counter that has a kDefinitions entry; objects with
// instances use the "_Total" instance.
const char* const kBuiltIn[] = {
    "\\Processor(_Total)\\% Processor Time",    "\\System\\Processor Queue Length",
    "\\Memory\\Available MBytes",               "\\Memory\\Committed Bytes",
    "\\Memory\\Pages/sec",                      "\\Memory\\Cache Bytes",
    "\\Paging File(_Total)\\% Usage",           "\\LogicalDisk(_Total)\\Free Megabytes",
    "\\LogicalDisk(_Total)\\% Free Space",      "\\PhysicalDisk(_Total)\\% Disk Time",
    "\\PhysicalDisk(_Total)\\Current Disk Queue Length",
};

}  // namespace

// Both names must match exactly, case included. Null names, or no match, return false and leave
// both outputs unchanged. For example, "PhysicalDisk" with "% Idle Time" gives type 84 and element
// 100006.
bool FindCounterDefinition(const char* object, const char* counter, uint32_t* recType,
                           uint32_t* element) {
  if (object == nullptr || counter == nullptr) return false;
  for (const CounterDefinition& d : kDefinitions) {
    if (std::strcmp(d.object, object) == 0 && std::strcmp(d.counter, counter) == 0) {
      *recType = d.recType;
      *element = d.element;
      return true;
    }
  }
  return false;
}

// Sets *count to the table's size, 11; the returned array lives for the whole program.
const char* const* BuiltInCounterPaths(int* count) {
  *count = static_cast<int>(sizeof kBuiltIn / sizeof kBuiltIn[0]);
  return kBuiltIn;
}
