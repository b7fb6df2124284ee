// The machine table (one row, no instance name) for the Memory, System and
// Paging File objects: /proc/meminfo, /proc/vmstat and /proc/loadavg. A
// figure a file does not give stays absent, so its counters have no data.
#include <cstring>

#include "platform/pdh/pdh_sample.h"
#include "platform/pdh/pdh_sysroot.h"

namespace {

struct Key {
  const char* name;
  int field;
};

// Reads "name value" lines of `file` (a trailing colon on the name is
// ignored) into the fields of `row` the keys name.
void ReadKeyed(const char* file, const Key* keys, int keyCount, PdhRawRow* row) {
  PdhSpan text;
  if (!PdhReadFile(file, &text)) return;
  PdhSpan line, name, value;
  int lineNo = 0, bad = 0, firstBad = 0;
  while (PdhNextLine(&text, &line)) {
    ++lineNo;
    if (!PdhNextToken(&line, &name)) continue;
    if (name.size() > 0 && name.end[-1] == ':') --name.end;
    for (int k = 0; k < keyCount; ++k) {
      if (!name.equals(keys[k].name)) continue;
      uint64_t v = 0;
      if (PdhNextToken(&line, &value) && PdhParseU64(value, &v)) {
        row->v[keys[k].field] = v;
        row->present |= Bit(keys[k].field);
      } else if (bad++ == 0) {
        firstBad = lineNo;
      }
    }
  }
  PdhReportSkippedLines(file, bad, firstBad);
}

const Key kMemInfo[] = {{"MemAvailable", kMemAvailable}, {"Committed_AS", kMemCommitted},
                        {"Cached", kMemCached},          {"SwapTotal", kMemSwapTotal},
                        {"SwapFree", kMemSwapFree}};
const Key kVmStat[] = {{"pgmajfault", kVmMajFault}, {"pswpout", kVmSwapOut}};

// The running-task count of /proc/loadavg ("0.1 0.2 0.3 running/total last").
void ReadLoadAvg(PdhRawRow* row) {
  constexpr const char* kFile = "/proc/loadavg";
  PdhSpan text, line, token;
  if (!PdhReadFile(kFile, &text)) return;
  bool ok = PdhNextLine(&text, &line);
  for (int i = 0; ok && i < 4; ++i) ok = PdhNextToken(&line, &token);
  const char* slash =
      ok ? static_cast<const char*>(std::memchr(token.begin, '/', token.size())) : nullptr;
  uint64_t running = 0;
  if (slash != nullptr && PdhParseU64(PdhSpan{token.begin, slash}, &running)) {
    row->v[kLoadRunning] = running;
    row->present |= Bit(kLoadRunning);
  } else {
    PdhReportSkippedLines(kFile, 1, 1);
  }
}

}  // namespace

void PdhReadMachineTable(PdhTable* table) {
  table->clear();
  PdhRawRow* row = table->add("", 0);
  if (row == nullptr) return;
  ReadKeyed("/proc/meminfo", kMemInfo, sizeof kMemInfo / sizeof kMemInfo[0], row);
  ReadKeyed("/proc/vmstat", kVmStat, sizeof kVmStat / sizeof kVmStat[0], row);
  ReadLoadAvg(row);
  table->ok = row->present != 0;
}
