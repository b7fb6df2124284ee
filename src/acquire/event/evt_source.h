// The event monitor source (kinds 0, the named pipe, and 1, numbered event
// files): opening it, the event log header, one record at a time, and moving
// from file to file. The dispatcher's table holds OpenEvtSource and
// ReadEvtSource for both kinds.
#pragma once
#include <cstdint>

#include "acquire/mon_info.h"
#include "stream/record_span.h"

// Opens the source named by info->sourceName: event file 0 of the directory
// (0, or 8 after "Error opening file: %s"), or the named pipe, created and
// connected (0, or 8 after the pipe error for "creating" or "opening").
int OpenEvtFile(MonInfo* info);

// Closes the file or the pipe (removing a FIFO this run made).
void CloseEvtSource(MonInfo* info);

// Reads the event log header, sets dataVersion and swapBytes and converts the
// header into `record`: 0; 4 unreadable header; 12 no memory; or the
// converter's non-zero status.
int LogHdrRead(MonInfo* info, RecordSpan record);

// Reads the next raw record and converts it into `record`: 0 converted; -1
// end of the data (end of the file, the pipe closed, or a record whose
// framing cannot be followed, reported); a converter status otherwise.
int EvtRecRead(MonInfo* info, RecordSpan record);

// Source table entry: OpenEvtFile, then LogHdrRead.
int OpenEvtSource(MonInfo* info, void* record, uint32_t capacity);

// Source table entry: EvtRecRead; at the end of a file the next numbered file
// is opened and read ("Process log: %s"), a missing one ends the data; at the
// end of the pipe "Stop listening to named pipe %s." ends it.
int ReadEvtSource(MonInfo* info, void* record, uint32_t capacity);
