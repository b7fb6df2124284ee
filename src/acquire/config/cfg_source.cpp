// The configuration source: OpenCfg and ReadCfg over DB2 or a Configuration File.
#include "acquire/config/cfg_source.h"

#include <cstring>
#include <ctime>
#include <new>

#include "acquire/config/cfg_getters.h"
#include "acquire/source_options.h"
#include "acquire/server/snap_db2.h"
#include "acquire/server/snap_file.h"
#include "acquire/server/snap_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "io/time_text.h"
#include "stream/cfg_convert.h"
#include "stream/raw_config.h"

namespace {

// Converts the raw record at the start of the configuration buffer.
// (Raw records lie before the value slots.)
int Convert(const CfgContext& cx, RecordSpan record) {
  return ConvertRawCfg(record, cx.cfg.buffer.get(), kCfgSlotBase);
}

// True when the database getters have a database to ask for (reported otherwise).
bool HaveDatabase(const SourceOptions& request) {
  if (!CfgRequestNeedsDatabase(request.cfgType)) return true;
  if (request.dbName != nullptr && request.dbName[0] != '\0') return true;
  ReportErrorF("initConfiguration", "Configuration request (%d) needs a database name (-DB)",
               static_cast<int>(request.cfgType));
  return false;
}

// Runs the request's getter on the configuration buffer: its status, or
// kStatusNotConverted for an unknown code (reported).
int RunGetter(const CfgContext& cx) {
  const SourceOptions& request = cx.Options();
  CfgWork work = cx.Work();
  switch (request.cfgType) {
    case kCfgDbm: return getDBMCfg(work);
    case kCfgDb: {
      if (!HaveDatabase(request)) return kStatusSourceError;
      // A warning leaves a usable record; only an error ends the request.
      const int rc = getDBCfg(work, request.dbName);
      return rc < 0 ? kStatusSourceError : kStatusOk;
    }
    case kCfgDirectory: return getDBDirFirst(work);
    case kAlertDbm: return getAlertDbmCfg(work);
    case kAlertDb:
      return HaveDatabase(request) ? getAlertDbCfg(work, request.dbName) : kStatusSourceError;
    case kAlertTsp: return getAlertTspCfg(work);
    case kAlertCont: return getAlertContCfg(work);
    default:
      ReportErrorF("initConfiguration", "Invalid Configuration request (%d) in %s",
                   static_cast<int>(request.cfgType), "initConfiguration");
      return kStatusNotConverted;
  }
}

// The frame of a Configuration File block: the block's first word (the
// length of what follows the 8-byte frame) and its second word (the raw type).
constexpr size_t kFrameSize = 8;

// True when the block just read (`total` bytes at the start of the
// configuration buffer) frames one whole raw configuration record; otherwise
// reports it as a bad block.
bool WholeRawRecord(const CfgContext& cx, uint32_t blocksRead, uint32_t total) {
  const SourceOptions& request = cx.Options();
  const unsigned char* block = cx.cfg.buffer.get();
  uint32_t frameLength = 0, frameType = 0, rawLength = 0, rawType = 0;
  std::memcpy(&frameLength, block, 4);
  std::memcpy(&frameType, block + 4, 4);
  if (total >= kFrameSize + 8) {
    std::memcpy(&rawLength, block + kFrameSize, 4);
    std::memcpy(&rawType, block + kFrameSize + 4, 4);
  }
  const RawCfgKind* kind = FindRawCfgKind(rawType);
  if (kind != nullptr && frameType == rawType && frameLength == kind->length &&
      rawLength == kind->length && total == kFrameSize + kind->length) {
    return true;
  }
  ReportWarningF("ReadCfg",
                 "Configuration file %s: block %u (%u bytes, framed type %u) is no whole raw "
                 "configuration record; skipped",
                 request.cfgFile, blocksRead, total, frameType);
  return false;
}

}  // namespace

int initConfiguration(const CfgContext& cx, RecordSpan record) {
  RoutineTrace rt("initConfiguration");
  const SourceOptions& request = cx.Options();
  if (request.nodeName[0] != '\0' || request.userName[0] != '\0') {
    const int rc = DBAttach(request.nodeName, request.userName, request.password);
    if (rc != 0) return rt.Exit(rc);
  }
  const int rc = RunGetter(cx);
  if (rc != 0) return rt.Exit(rc);
  return rt.Exit(Convert(cx, record));
}

int readConfiguration(const CfgContext& cx, RecordSpan record) {
  RoutineTrace rt("readConfiguration");
  if (cx.Options().cfgType != kCfgDirectory) return rt.Exit(kStatusEnd);
  CfgWork work = cx.Work();
  const int rc = getDBDirNext(work);
  if (rc != 0) return rt.Exit(rc);
  return rt.Exit(Convert(cx, record));
}

int ReadCfgBlock(const CfgContext& cx, RecordSpan record, uint32_t* blocksRead) {
  unsigned char* const raw = cx.cfg.buffer.get();
  for (;;) {
    // The block goes to the start of the configuration buffer, framed: the
    // raw record starts kFrameSize bytes in and is moved to the start.
    int rc = InputSnap(cx.snapSide, cx.Options().cfgFile, raw, kCfgBufferSize);
    if (rc != 0) return rc;
    *blocksRead += 1;
    char date[kTimeTextSize];
    FmtInterval(date, static_cast<uint32_t>(std::time(nullptr)));
    TraceF(1, "OpenCfg", "\"Date:%s\"", date);
    const uint32_t total = cx.snapSide.snap.file.lastLength;
    if (!WholeRawRecord(cx, *blocksRead, total)) continue;
    std::memmove(raw, raw + kFrameSize, total - kFrameSize);
    return Convert(cx, record);
  }
}

namespace {

// OpenCfg: 0, -1 or a failure status.
int OpenCfg(const CfgContext& cx, CfgReader* reader, RecordSpan record) {
  RoutineTrace rt("OpenCfg");
  const SourceOptions& options = cx.Options();
  *reader = CfgReader();
  int rc = EnsureCfgBuffer(cx.cfg);
  if (rc != 0) return rt.Exit(rc);
  cx.snapSide.info.sourceProgress += 1;
  if (options.cfgFile[0] != '\0') {
    CloseSnapInput(cx.snapSide, options.cfgFile);  // read the file from its start
    return rt.Exit(ReadCfgBlock(cx, record, &reader->blocksRead));
  }
  return rt.Exit(initConfiguration(cx, record));
}

// ReadCfg: 0, -1 or a failure status.
int ReadCfg(const CfgContext& cx, CfgReader* reader, RecordSpan record) {
  RoutineTrace rt("ReadCfg");
  if (reader->failed != 0) return rt.Exit(reader->failed);
  cx.snapSide.info.sourceProgress += 1;
  const int rc = cx.Options().cfgFile[0] != '\0' ? ReadCfgBlock(cx, record, &reader->blocksRead)
                                                 : readConfiguration(cx, record);
  // A directory entry or a file that could not be read ends the run as a
  // failure: the reader keeps answering it without moving on. (A record
  // that could not be converted is skipped; the source has moved on.)
  if (rc > kStatusNotConverted) reader->failed = rc;
  return rt.Exit(rc);
}

}  // namespace

SourceStep ConfigSource::Open(RecordSpan room) { return ReaderStep(OpenCfg(cx_, &reader_, room), room); }

SourceStep ConfigSource::Next(RecordSpan room) { return ReaderStep(ReadCfg(cx_, &reader_, room), room); }

std::unique_ptr<RecordSource> MakeConfigSource(const SourceContext& cx) {
  return NewSource<ConfigSource>(
      CfgContext{SnapContext{*cx.options, *cx.info, *cx.snap, *cx.stream}, *cx.cfg});
}
