// The state of one call: made when a call starts, gone when it ends, so every
// call starts from fresh state by construction. It owns what the output and
// stream layers work on during the call (the output options and the output
// file with its batch, the run options and the sources' options, the line under construction, the line printer's
// current record and modes, the heading printer, the stream options and the
// stream cursor) and binds each to its layer's
// slot (base/context_slot.h) for its lifetime; what lasts from call to call is
// in the session it refers to.
#pragma once
#include "acquire/source_context.h"
#include "acquire/source_options.h"
#include "base/context_slot.h"
#include "io/file_access.h"
#include "output/heading.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "output/out_line.h"
#include "output/output_options.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "run/session.h"
#include "stream/stream_options.h"
#include "stream/stream_walker.h"

class RunContext {
 public:
  // The sources get from here what they call back into the output side.
  explicit RunContext(Session& session) : session(session) {
    sourceOptions.beforeWait = FlushPendingLines;
    sourceOptions.recordStats = StatsOfRecord;
  }
  // The source options point into `parms`: they are emptied before it goes.
  ~RunContext() { ForgetSourceTexts(); }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  Session& session;             // what lasts beyond the call
  Parms parms;                  // the run options
  OutputOptions outputOptions;  // the output side's run options
  StreamOptions streamOptions;  // the stream reader's run options
  SourceOptions sourceOptions;  // the sources' run options
  OutputState output;           // the output file, its batch and failure state
  OutLine line;                 // the line under construction
  LinePrinterState printer;     // the line printer's record and modes
  HeadingState heading;         // the heading printer
  StreamCursor stream;          // the stream walker's cursor
  CallOutputs outputs;          // the files the call writes, none written twice

  // What the call hands the source it makes: its options and stream walker,
  // and the session's monitor context and kept source state.
  SourceContext Sources() {
    return SourceContext{&sourceOptions, &session.monInfo, &stream,     &session.snap,
                         &session.evt,   &session.cfg,      &session.perf};
  }

 private:
  // Declared after what they bind, so they end first. The session's members
  // are bound again for the call: a binding is seen only by the thread that
  // made it, and a call may run on another thread than the one that made
  // the session.
  ScopedBinding<SaveFileState> bindSaveFile_{session.saveFile};
  ScopedBinding<RecStatsState> bindRecStats_{session.recStats};
  ScopedBinding<TimeTextCache> bindTimeTexts_{session.timeTexts};
  ScopedBinding<HeadingCache> bindHeadings_{session.headings};
  ScopedBinding<Parms> bindParms_{parms};
  ScopedBinding<OutputOptions> bindOutputOptions_{outputOptions};
  ScopedBinding<StreamOptions> bindStreamOptions_{streamOptions};
  ScopedBinding<SourceOptions> bindSourceOptions_{sourceOptions};
  ScopedBinding<OutputState> bindOutput_{output};
  ScopedBinding<OutLine> bindLine_{line};
  ScopedBinding<LinePrinterState> bindPrinter_{printer};
  ScopedBinding<HeadingState> bindHeading_{heading};
  ScopedBinding<StreamCursor> bindStream_{stream};
  ScopedBinding<CallOutputs> bindOutputs_{outputs};
};

// The options of the call in progress, for the run control and tests (a
// standby instance outside a call, see base/context_slot.h): the sources are
// handed theirs when the run makes them.
inline SourceOptions& CurrentSourceOptions() { return ContextSlot<SourceOptions>::Get(); }
