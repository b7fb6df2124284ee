// The line printer: every record a source delivers becomes one data line of
// the output, in plain mode (blank-separated, numbers right-aligned) or DEL mode
// (", "-separated, texts enclosed in the CharDel character; with CSV on, time
// stamps unenclosed). The columns of a type come from its record descriptor, so
// one generic printer serves every record type; a heading line (heading.h) is
// written first when one is due.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/context_slot.h"
#include "output/field_writers.h"
#include "output/out_line.h"
#include "io/time_text.h"
#include "stream/record_desc.h"
#include "stream/record_sink.h"
#include "stream/record_span.h"


// Output settings of the line being written, taken from the output options.
struct LineModes {
  bool del = false;     // DEL mode (else plain)
  bool csv = false;     // with DEL: time stamps without CharDel
  char charDel = '"';   // encloses texts in DEL mode
};

// State of the line printer for one call.
struct LinePrinterState {
  uint16_t fieldCount = 0;               // fields written on the current data line
  FILE* out = nullptr;                   // stream of the current line
  RecordView record;                     // record being printed, with its room
  uint32_t lastType = 0;                 // type of the record printed last (0: none yet)
  LineModes modes;                       // settings of the current line
};
// The line printer state of the call in progress (a standby instance outside
// a call, see base/context_slot.h).
inline LinePrinterState& LinePrinter() { return ContextSlot<LinePrinterState>::Get(); }

// Result of LinePrtEventRec and xdprtln when the line could not be written
// because the output failed (OutputFailed() tells the main run to stop).
constexpr int16_t kPrintOutputFailed = 2;

// Writes the heading line when due, then the data line of `record` to `out`,
// and flushes. 0 printed; 1 the type has no printer (only the line start is
// written); kPrintOutputFailed when the output failed or `out` is null.
// `record` is one the source dispatch handed out: its length word, checked
// against the record buffer, is its room for printing.
int16_t LinePrtEventRec(FILE* out, const void* record, const PrintPosition& position);

// Writes the columns of a record of `type` to the current line: 0, or 1 for a
// type without a printer or a record whose room cannot hold the type's fixed
// part. The third argument is kept for callers and not used.
int16_t xdprtln(uint32_t type, RecordView record, int unused);

// Reads the output options into the line settings (called at the start of each line).
LineModes CurrentLineModes();

// Writes the columns of one record described by `desc` (header columns first):
// a type of the record tables through its column plan, made once per type
// (its columns' kinds resolved and its runs of number columns grouped), any
// other descriptor through PrtColumnsByField.
void PrtColumns(const RecordDesc& desc, const unsigned char* record);

// The same columns field by field, each field's column kind looked at for
// every record: the reference the plans are held to.
void PrtColumnsByField(const RecordDesc& desc, const unsigned char* record);
