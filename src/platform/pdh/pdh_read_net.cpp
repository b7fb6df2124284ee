// The network table from /proc/net/dev: one row per interface.
#include <cstring>

#include "platform/pdh/pdh_sample.h"
#include "platform/pdh/pdh_sysroot.h"

namespace {
constexpr const char* kFile = "/proc/net/dev";
constexpr int kHeaderLines = 2;
// rx: bytes packets errs drop fifo frame compressed multicast; tx: bytes packets
constexpr int kNumbers = 10;
}  // namespace

void PdhReadNetTable(PdhTable* table) {
  table->clear();
  PdhSpan text;
  if (!PdhReadFile(kFile, &text)) return;
  PdhSpan line;
  int lineNo = 0, bad = 0, firstBad = 0;
  while (PdhNextLine(&text, &line)) {
    if (++lineNo <= kHeaderLines) continue;
    // "  eth0: 123 ..." (older kernels glue the first number to the colon).
    const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.size()));
    PdhSpan name{line.begin, colon != nullptr ? colon : line.begin};
    while (!name.empty() && (*name.begin == ' ' || *name.begin == '\t')) ++name.begin;
    PdhSpan rest{colon != nullptr ? colon + 1 : line.end, line.end};
    uint64_t v[kNumbers];
    if (colon == nullptr || name.empty() || !PdhParseNumbers(&rest, v, kNumbers)) {
      if (bad++ == 0) firstBad = lineNo;
      continue;
    }
    PdhRawRow* row = table->add(name.begin, name.size());
    if (row == nullptr) break;
    row->v[kNetRxBytes] = v[0];
    row->v[kNetRxPackets] = v[1];
    row->v[kNetTxBytes] = v[8];
    row->v[kNetTxPackets] = v[9];
    row->present = (1u << kNetFields) - 1;
  }
  PdhReportSkippedLines(kFile, bad, firstBad);
  table->ok = true;
}
