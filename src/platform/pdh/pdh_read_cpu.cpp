// The processor table from /proc/stat: one row per online processor ("cpuN"
// lines, named "N") and "_Total", their sums.
#include <cstring>

#include "platform/pdh/pdh_sample.h"
#include "platform/pdh/pdh_sysroot.h"

namespace {
constexpr const char* kFile = "/proc/stat";
// user nice system idle iowait irq softirq are required; steal is read when there.
constexpr int kRequired = 7;
}  // namespace

void PdhReadCpuTable(PdhTable* table) {
  table->clear();
  PdhSpan text;
  if (!PdhReadFile(kFile, &text)) return;
  PdhSpan line, token;
  int lineNo = 0, bad = 0, firstBad = 0;
  while (PdhNextLine(&text, &line)) {
    ++lineNo;
    if (!line.startsWith("cpu") || !PdhNextToken(&line, &token)) continue;
    if (token.equals("cpu")) continue;  // the machine line: _Total is summed from the rows
    PdhSpan number{token.begin + 3, token.end};
    uint64_t cpu = 0, v[kCpuFields] = {};
    bool ok = PdhParseU64(number, &cpu) && PdhParseNumbers(&line, v, kRequired);
    if (ok && PdhNextToken(&line, &token) && !PdhParseU64(token, &v[kCpuSteal])) ok = false;
    if (!ok) {
      if (bad++ == 0) firstBad = lineNo;
      continue;
    }
    PdhRawRow* row = table->add(number.begin, number.size());
    if (row == nullptr) break;
    std::memcpy(row->v, v, sizeof v);
    row->present = (1u << kCpuFields) - 1;
  }
  PdhReportSkippedLines(kFile, bad, firstBad);
  PdhAddTotalRow(table, (1u << kCpuFields) - 1, -1);
  table->ok = true;
}
