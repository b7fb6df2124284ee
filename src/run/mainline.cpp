// The main run: parse the parameters, open the output, check the request,
// read every record of the source into the line printer and the row builder,
// close the output and return the status.
#include "run/mainline.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "acquire/mon_info.h"
#include "acquire/dispatch/source_dispatch.h"
#include "acquire/source_options.h"
#include "jni/error_post.h"
#include "jni/row_builder_sink.h"
#include "output/line_printer_sink.h"
#include "output/out_file.h"
#include "output/output_options.h"
#include "platform/db2/db2_client.h"
#include "base/diag.h"
#include "base/status.h"
#include "run/parms.h"
#include "run/request_check.h"
#include "run/run_context.h"
#include "run/run_loop.h"
#include "run/run_options.h"
#include "run/run_state.h"
#include "run/session.h"
#include "stream/record_sink.h"

const char* const kBannerText =
    "dbprobe (v4.2.1), collector of DB2 monitoring data as delimited text";

const char* const kAboutText =
    "dbprobe. Get UDB Snapshot Monitor\n"
    "\n"
    "More Information: give one request: -SNAPSHOT <terminate|reset|database|bufferpools|"
    "tablespaces|tables|locks|db2|dbm|applications|initialise|dcsdatabase|dcsapplications|"
    "remote_database|remote_applications>, -MONITOR <uow|statement|table|bufferpool|lock|sort|"
    "timestamp|all>, -CONFIGURATION <db2|dbm|database|dbdirectory>, -HEALTH <db2|dbm|database|"
    "tablespaces>, -ALERT <db2|dbm|database|tablespace|container>, -PERFMON, or -PATH <dir> "
    "for event monitor files. Options: -DB <name> -NODE <name> -USER <name> -PW <password> "
    "-CFG <input file> -M <kilobytes> -D<0-9> -P -V. Records are written to dxcsv.del in the "
    "current directory.";

namespace {

// File every run writes its records to.
constexpr const char* kOutputFileName = "dxcsv.del";

// Forces the output settings every run uses, whatever the parameters say.
void ForceOutputSettings(Parms* p) {
  p->csvFormat = 1;
  p->delFormat = 1;
  p->postErrors = 1;
  p->headingOnTypeChange = 1;
  std::snprintf(p->outputFile, sizeof p->outputFile, "%s", kOutputFileName);
}

// Writes the about text to standard error (failed request check).
void AboutToStderr() {
  std::fprintf(stderr, "%s\n", kAboutText);
  std::fflush(stderr);
}

}  // namespace

int16_t mainline(int count, char** args) { return mainline(count, args, nullptr); }

int16_t mainline(int count, char** args, RecordSink* sink) {
  RunSinks sinks;
  sinks.replacing = sink;
  return mainline(count, args, sinks);
}

namespace {

// What to write before the source waits for input: the output file's lines,
// then what the call's sinks hold back.
void FlushBeforeWait() {
  FlushPendingLines();
  const SinkList& sinks = ContextSlot<SinkList>::Get();
  for (size_t i = 0; i < sinks.count; ++i) sinks.sinks[i]->Flush();
}

// The run of mainline, in the call's statuses.
RunStatus RunMain(int count, char** args, const RunSinks& sinks) {
  RecordSink* const sink = sinks.replacing;
  if (sinks.alongsideCount > kMaxAlongsideSinks) {
    ReportErrorF("mainline", "%zu sinks alongside the output file; at most %zu are taken",
                 sinks.alongsideCount, kMaxAlongsideSinks);
    return RunStatus::kOutputFailed;
  }
  // The call's state, fresh for every call; on the heap, for the line buffer
  // it holds is too large for the stack of every host's thread.
  const std::unique_ptr<RunContext> owned(new (std::nothrow) RunContext(TheSession()));
  if (owned == nullptr) {
    ReportErrorF("mainline", "malloc(%zu) failed", sizeof(RunContext));
    return RunStatus::kNoMemory;
  }
  RunContext& context = *owned;
  // The host's outputs, and room for the output file after them.
  if (sinks.hostOutputCount >= CallOutputs::kMax) {
    ReportErrorF("mainline", "%zu outputs beside the output file; at most %zu are taken",
                 sinks.hostOutputCount, CallOutputs::kMax - 1);
    return RunStatus::kOutputFailed;
  }
  for (size_t i = 0; i < sinks.hostOutputCount; ++i) {
    AddCallOutput(sinks.hostOutputs[i].fd, sinks.hostOutputs[i].name);
  }
  RunState& session = context.session.run;
  Parms* p = &context.parms;
  p->bannerText = kBannerText;
  p->aboutText = kAboutText;
  if (session.firstCall != 0) SetDiagDest(session.commandLineHost ? "stderr" : "stdout");

  ResetParmsDefault(p);
  context.session.postErrors = p->postErrors;  // reports print until the parse is done
  p->status[kOptO] = kParmAccepted;
  ForgetPostedErrors();
  const ParseCode parsed = static_cast<ParseCode>(parms(count, args, p));
  if (parsed != kParseOk) {
    ReportError(p->aboutText, "mainline");
    return RunStatusOfParse(parsed);
  }
  ForceOutputSettings(p);
  context.session.postErrors = p->postErrors;  // and are posted from here on
  BuildOutputOptions(*p);

  // A request for DB2 needs its client library: one that cannot be loaded
  // ends the call before the output of the last call is touched.
  if (RequestUsesDb2Client(*p)) {
    const Db2Client& client = TheDb2Client();
    if (!client.ok()) {
      ReportError(client.error().c_str(), "mainline");
      return RunStatus::kNoDb2Client;
    }
    TraceF(1, "mainline", "DB2 client library: %s", client.Describe().c_str());
  }

  // The output must be open before a source is read: a record read and not
  // written would be lost. A sink takes the place of the file.
  if (sink == nullptr && openOutFile(context.outputOptions) != 0) return RunStatus::kOutputFailed;
  // A call left by an exception (caught at its entry) still closes the
  // output: its lines written, its lock released for the next call.
  struct CloseOnUnwind {
    const OutputOptions* options;
    ~CloseOnUnwind() {
      if (options != nullptr) closeOutFile(*options);
      SessionMonInfo().outFile = nullptr;
    }
  } closeOnUnwind{sink == nullptr ? &context.outputOptions : nullptr};
  SessionMonInfo().outFile = sink == nullptr ? context.output.stream : nullptr;

  // The request check answers in the call's statuses already.
  const RunStatus checked = static_cast<RunStatus>(ValidateRequest(p, &SessionMonInfo()));
  if (checked != RunStatus::kOk) {
    closeOnUnwind.options = nullptr;
    if (sink == nullptr) closeOutFile(context.outputOptions);
    SessionMonInfo().outFile = nullptr;
    AboutToStderr();
    return checked;
  }
  BuildSourceOptions(*p);
  // A sink's host runs for a long time and asks again and again: saving every
  // snapshot would grow the snapshot file without end.
  context.sourceOptions.saveSnapshots = sink == nullptr;
  TraceF(1, "mainline", "Phase: Parameters Processed");

  if (session.firstCall != 0) {
    InitMonInfo(&SessionMonInfo(), context.sourceOptions.memorySize);
    for (int i = 0; i < kTypeMarks && i < kTypeSlots; ++i) SessionMonInfo().selectType[i] = p->typeMarks[i];
    TraceF(1, "mainline", "Phase: Variables Initialised");
  }

  // Every record goes to the sinks of the call in turn: the replacing sink
  // alone, or the line printer, the row builder and the sinks alongside.
  SourceDispatch source(context.Sources());
  LinePrinterSink printer(SessionMonInfo().outFile);
  RowBuilderSink rows(session.javaSwitch != 0 && !session.commandLineHost, &SessionMonInfo());
  RecordSink* order[2 + kMaxAlongsideSinks] = {};
  size_t used = 0;
  if (sink != nullptr) {
    order[used++] = sink;
  } else {
    order[used++] = &printer;
    order[used++] = &rows;
    for (size_t i = 0; i < sinks.alongsideCount; ++i) {
      order[used++] = sinks.alongside[i];
    }
  }
  // Before the source waits for input, the sinks write what they hold back
  // too, as the output file does; once the source has ended, each ends its run.
  SinkList sinkList{order, used};
  ScopedBinding<SinkList> bindSinks(sinkList);
  context.sourceOptions.beforeWait = FlushBeforeWait;
  RunStatus status = RunRecords(source, SessionMonInfo(), sinkList);
  for (size_t i = 0; i < used; ++i) {
    if (!order[i]->EndRun() && status == RunStatus::kOk) status = RunStatus::kOutputFailed;
  }

  closeOnUnwind.options = nullptr;
  if (sink == nullptr && closeOutFile(context.outputOptions) != 0 && status == RunStatus::kOk) {
    status = RunStatus::kOutputFailed;
  }
  SessionMonInfo().outFile = nullptr;
  session.firstCall = 0;
  return status;
}

}  // namespace

int16_t mainline(int count, char** args, const RunSinks& sinks) {
  return static_cast<int16_t>(HostStatus(RunMain(count, args, sinks)));
}

void UseCommandLineHost() {
  TheSession().run.commandLineHost = true;
  SetDiagDest("stderr");
  // It shows each error report as one line: the system's reason belongs in it.
  JoinSystemReasons(true);
}
