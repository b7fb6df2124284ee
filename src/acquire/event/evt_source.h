// The event monitor source (kinds 0, the named pipe, and 1, numbered event
// files): opening it, the event log header, one record at a time, and moving
// from file to file. EventSource serves both kinds.
#pragma once
#include <cstdint>
#include <memory>

#include "acquire/event/evt_state.h"
#include "acquire/mon_info.h"
#include "acquire/record_source.h"
#include "acquire/source_context.h"
#include "stream/record_span.h"

// Opens the source named by run->sourceName: event file 0 of the directory
// (0, or 8 after "Error opening file: %s"), or the named pipe, created and
// connected (0, or 8 after the pipe error for "creating" or "opening").
int OpenEvtFile(EvtReader* run);

// Opens the numbered file after run->fileNumber into run->file, going on past
// files that are there but cannot be read (each reported and noted as lost
// data); false when no further file exists (the end of the sequence).
bool OpenNextEvtFile(EvtReader* run);

// Closes the file or the pipe (removing a FIFO this run made).
void CloseEvtSource(EvtReader* run);

// Reads the event log header, sets dataVersion and swapBytes and converts the
// header into `record`: 0; 4 unreadable header; 12 no memory; or the
// converter's non-zero status.
int LogHdrRead(EvtReader* run, RecordSpan record);

// Reads the next raw record and converts it into `record`: 0 converted; -1
// end of the data (end of the file, the pipe closed, or a record whose
// framing cannot be followed, reported); a converter status otherwise.
int EvtRecRead(EvtReader* run, RecordSpan record);

class EventSource : public RecordSource {
 public:
  // Reads the run's Path (info->sourceName) as the kind says, into the event
  // buffer and file window kept in `kept`.
  EventSource(MonInfo* info, EvtState& kept, const SourceOptions& options, StreamCursor& stream);
  // A file or pipe still open (a run that ended early) is closed, and a FIFO
  // this run made is removed.
  ~EventSource() override;
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;
  // OpenEvtFile, then LogHdrRead: the event log header record, or a failure.
  SourceStep Open(RecordSpan room) override;
  // EvtRecRead; at the end of a file the next numbered file is opened and
  // read ("Process log: %s"), a missing one ends the data; at the end of the
  // pipe "Stop listening to named pipe %s." ends it.
  SourceStep Next(RecordSpan room) override;

 private:
  EvtReader run_;
};

// The source table's factory of the event source.
std::unique_ptr<RecordSource> MakeEventSource(const SourceContext& cx);
