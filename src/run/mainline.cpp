// The main run: parse the parameters, open the output, check the request,
// read every record of the source into the line printer and the row builder,
// close the output and return the status.
#include "run/mainline.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "acquire/mon_info.h"
#include "acquire/dispatch/source_dispatch.h"
#include "acquire/source_options.h"
#include "jni/error_post.h"
#include "jni/row_builder.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "output/output_options.h"
#include "base/diag.h"
#include "run/parms.h"
#include "run/request_check.h"
#include "run/run_context.h"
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

// Prints one record and hands it to the row builder; false once the output
// has failed.
bool DeliverRecord(const void* record, bool first) {
  LinePrtEventRec(g_monInfo.outFile, record, PrintPositionOf(&g_monInfo, record));
  if (OutputFailed()) return false;
  const bool rows = TheSession().run.javaSwitch != 0 && !TheSession().run.commandLineHost;
  if (first) TraceF(1, "mainline", "StuffJni: %s", rows ? "yes" : "no");
  if (rows) StuffJni(record, &g_monInfo);
  return true;
}

// Hands one record to the call's sink; false once the sink has failed. A
// record without a descriptor carries no fields and is passed over.
bool SinkRecord(RecordSink* sink, const void* record) {
  RecordView view = HandedOutRecord(record);
  if (!view.Holds(sizeof(dxm_header))) return true;
  RecordPlace place;
  std::memcpy(&place.type, view.data + offsetof(dxm_header, type), sizeof place.type);
  place.number = g_monInfo.recordCount;
  const RecordDesc* desc = FindRecordDesc(place.type);
  if (desc == nullptr || !desc->hasHeader || !view.Holds(desc->fixedSize)) return true;
  return sink->Take(*desc, view, place);
}

}  // namespace

int16_t mainline(int count, char** args) { return mainline(count, args, nullptr); }

int16_t mainline(int count, char** args, RecordSink* sink) {
  RunSinks sinks;
  sinks.replacing = sink;
  return mainline(count, args, sinks);
}

int16_t mainline(int count, char** args, const RunSinks& sinks) {
  // The call's state, fresh for every call; on the heap, for the line buffer
  // it holds is too large for the stack of every host's thread.
  const auto owned = std::make_unique<RunContext>(TheSession());
  RunContext& context = *owned;
  RecordSink* const sink = sinks.replacing;
  RunState& session = context.session.run;
  Parms* p = &context.parms;
  p->bannerText = kBannerText;
  p->aboutText = kAboutText;
  if (session.firstCall != 0) SetDiagDest(session.commandLineHost ? "stderr" : "stdout");

  ResetParmsDefault(p);
  context.session.postErrors = p->postErrors;  // reports print until the parse is done
  p->status[kOptO] = kParmAccepted;
  ForgetPostedErrors();
  int16_t rc = parms(count, args, p);
  if (rc != 0) {
    ReportError(p->aboutText, "mainline");
    return rc;
  }
  ForceOutputSettings(p);
  context.session.postErrors = p->postErrors;  // and are posted from here on
  BuildOutputOptions(*p);

  // The output must be open before a source is read: a record read and not
  // written would be lost. A sink takes the place of the file.
  if (sink == nullptr && openOutFile(context.outputOptions) != 0) return kRunOutputFailed;
  g_monInfo.outFile = sink == nullptr ? context.output.stream : nullptr;

  rc = ValidateRequest(p, &g_monInfo);
  if (rc != 0) {
    if (sink == nullptr) closeOutFile(context.outputOptions);
    g_monInfo.outFile = nullptr;
    AboutToStderr();
    return rc;
  }
  BuildSourceOptions(*p);
  // A sink's host runs for a long time and asks again and again: saving every
  // snapshot would grow the snapshot file without end.
  g_sourceOptions.saveSnapshots = sink == nullptr;
  TraceF(1, "mainline", "Phase: Parameters Processed");

  if (session.firstCall != 0) {
    InitMonInfo(&g_monInfo);
    for (int i = 0; i < kTypeMarks && i < kTypeSlots; ++i) g_monInfo.selectType[i] = p->typeMarks[i];
    TraceF(1, "mainline", "Phase: Variables Initialised");
  }

  void* record = OpenMon(&g_monInfo);
  int16_t status = 0;
  if (record == nullptr) {
    status = kRunFailed;
  } else if (record == MonEnd()) {
    status = -1;
  }
  TraceF(1, "mainline", "\"Read First Record rc(%d)\"", status);

  if (status == 0) {
    bool first = true;
    while (record != MonEnd()) {
      if (record == nullptr) {
        // The source failed after its first record; it has reported why.
        status = kRunFailed;
        break;
      }
      bool delivered = sink != nullptr ? SinkRecord(sink, record) : DeliverRecord(record, first);
      for (size_t i = 0; delivered && i < sinks.alongsideCount; ++i) {
        delivered = SinkRecord(sinks.alongside[i], record);
      }
      if (!delivered) {
        status = kRunOutputFailed;
        break;
      }
      first = false;
      record = ReadMon(&g_monInfo);
    }
  }
  if (status == -1) status = 0;
  if (status == 0 && g_monInfo.deferredStatus != 0) status = kRunFailed;

  if (sink == nullptr && closeOutFile(context.outputOptions) != 0 && status == 0) {
    status = kRunOutputFailed;
  }
  g_monInfo.outFile = nullptr;
  session.firstCall = 0;
  return status;
}

void UseCommandLineHost() {
  TheSession().run.commandLineHost = true;
  SetDiagDest("stderr");
}
