// Heading lines: the column names of a record type, written before its data
// lines when the line printer finds a heading due. The names come from the same
// record descriptors as the data line, so both always have the same columns.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/context_slot.h"
#include "output/out_line.h"

// State of the heading printer for one call.
struct HeadingState {
  uint16_t hdrCount = 0;  // names written on the current heading line
  FILE* out = nullptr;    // stream of the current heading line
};
// The heading printer state of the call in progress (a standby instance
// outside a call, see base/context_slot.h).
inline HeadingState& CurrentHeading() { return ContextSlot<HeadingState>::Get(); }

// Heading lines already built, one per record type, for the output modes they
// were built in: a heading is the same text every time, and a run that
// alternates types writes one before nearly every data line. Kept for the
// life of the process (a part of the session).
struct HeadingCache {
  struct Entry {
    bool valid = false;
    bool del = false;
    char charDel = 0;
    uint16_t hdrCount = 0;  // names on the line, "rec num" included
    std::string names;      // the line's columns, without the newline
  };
  std::vector<Entry> entries;  // indexed like AllRecordDescs
};

// The heading cache of the session (bound by the session object; a standby
// instance when none is bound, see base/context_slot.h).
inline HeadingCache& SessionHeadings() { return ContextSlot<HeadingCache>::Get(); }

// Writes one heading line for the type of `record` to `out` and flushes: 0, or
// 1 for a type without a heading list.
int16_t PrtHeading(FILE* out, const void* record);

// Writes the column names of `type` to the current line: 0, or 1 for a type
// without a list. The record and third argument are kept for callers, not used.
int16_t xdprtlnh(uint32_t type, const void* record, int unused);

// Writes one column name with its separator (CharDel-enclosed in DEL mode).
void PrtColName(OutLine& out, const char* name);

// Writes the 15 names of a monitor switch block.
void PrtSwitchCols(OutLine& out);

// The name of switch `index` (0 to 6) of a monitor switch block as headings
// name its columns ("uow_sw": "uow_sw.output_state", "uow_sw.switch_set_time").
const char* SwitchBlockName(int index);

// The column names of one line made unique the way every reader keyed by name
// needs them: a name that repeats within the line (the node number of a
// record and that of its switch block) gets "_2", "_3", ... in order.
std::vector<std::string> UniqueColumnNames(const std::vector<std::string>& names);
