// The event monitor source: opening it with its log header record, one record
// at a time, and moving from numbered file to numbered file.
#include "acquire/event/evt_source.h"

#include <cstdio>

#include "acquire/event/evt_state.h"
#include "base/diag.h"
#include "base/status.h"

namespace {

// The next record: 0, -1 at the end of the data, or a failure status.
int ReadEvtSource(EvtReader* run, RecordSpan record) {
  RoutineTrace rt("ReadEvtSource");
  for (;;) {
    const int status = EvtRecRead(run, record);
    if (status != kStatusEnd) return rt.Exit(status);
    CloseEvtSource(run);
    if (IsPipeSource(run)) {
      ReportNoteF("MonRecRead", "Stop listening to named pipe %s.", run->sourceName);
      return rt.Exit(kStatusEnd);
    }
    if (!OpenNextEvtFile(run)) return rt.Exit(kStatusEnd);
    ReportNoteF("MonRecRead", "Process log: %s", run->fileName);
  }
}

// The source opened and its log header record: 0 or a failure status.
int OpenEvtSource(EvtReader* run, RecordSpan record) {
  RoutineTrace rt("OpenEvtSource");
  int status = OpenEvtFile(run);
  if (status == 0) status = LogHdrRead(run, record);
  if (status != 0) CloseEvtSource(run);
  return rt.Exit(status);
}

}  // namespace

EventSource::EventSource(MonInfo* info, EvtState& kept, const SourceOptions& options,
                         StreamCursor& stream)
    : run_(info, kept, options, stream) {
  run_.sourceName = info->sourceName;
}

EventSource::~EventSource() {
  // Closed quietly: a run that ended normally closed them already.
  if (run_.file != nullptr) std::fclose(run_.file);
  run_.file = nullptr;
  if (run_.pipe.fd >= 0 || run_.pipe.created) PipeCloseNew(&run_.pipe);
}

SourceStep EventSource::Open(RecordSpan room) { return ReaderStep(OpenEvtSource(&run_, room), room); }

SourceStep EventSource::Next(RecordSpan room) { return ReaderStep(ReadEvtSource(&run_, room), room); }

std::unique_ptr<RecordSource> MakeEventSource(const SourceContext& cx) {
  return NewSource<EventSource>(cx.info, *cx.evt, *cx.options, *cx.stream);
}
