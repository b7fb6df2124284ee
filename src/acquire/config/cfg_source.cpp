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
int Convert(RecordSpan record) { return ConvertRawCfg(record, CfgRaw(), kCfgSlotBase); }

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
int RunGetter(const SourceOptions& request) {
  unsigned char* raw = CfgRaw();
  switch (request.cfgType) {
    case kCfgDbm: return getDBMCfg(raw);
    case kCfgDb: {
      if (!HaveDatabase(request)) return kStatusSourceError;
      // A warning leaves a usable record; only an error ends the request.
      const int rc = getDBCfg(raw, request.dbName);
      return rc < 0 ? kStatusSourceError : kStatusOk;
    }
    case kCfgDirectory: return getDBDirFirst(raw);
    case kAlertDbm: return getAlertDbmCfg(raw);
    case kAlertDb:
      return HaveDatabase(request) ? getAlertDbCfg(raw, request.dbName) : kStatusSourceError;
    case kAlertTsp: return getAlertTspCfg(raw);
    case kAlertCont: return getAlertContCfg(raw);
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
bool WholeRawRecord(const SourceOptions& request, uint32_t blocksRead, uint32_t total) {
  const unsigned char* block = CfgRaw();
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

int initConfiguration(const SourceOptions& request, RecordSpan record) {
  RoutineTrace rt("initConfiguration");
  if (request.nodeName[0] != '\0' || request.userName[0] != '\0') {
    const int rc = DBAttach(request.nodeName, request.userName, request.password);
    if (rc != 0) return rt.Exit(rc);
  }
  const int rc = RunGetter(request);
  if (rc != 0) return rt.Exit(rc);
  return rt.Exit(Convert(record));
}

int readConfiguration(const SourceOptions& request, RecordSpan record) {
  RoutineTrace rt("readConfiguration");
  if (request.cfgType != kCfgDirectory) return rt.Exit(kStatusEnd);
  const int rc = getDBDirNext(CfgRaw());
  if (rc != 0) return rt.Exit(rc);
  return rt.Exit(Convert(record));
}

int ReadCfgBlock(const SourceOptions& request, RecordSpan record, uint32_t* blocksRead) {
  for (;;) {
    // The block goes to the start of the configuration buffer, framed: the
    // raw record starts kFrameSize bytes in and is moved to the start.
    int rc = InputSnap(request.cfgFile, CfgRaw(), kCfgBufferSize);
    if (rc != 0) return rc;
    *blocksRead += 1;
    char date[kTimeTextSize];
    FmtInterval(date, static_cast<uint32_t>(std::time(nullptr)));
    TraceF(1, "OpenCfg", "\"Date:%s\"", date);
    const uint32_t total = SessionSnap().file.lastLength;
    if (!WholeRawRecord(request, *blocksRead, total)) continue;
    std::memmove(CfgRaw(), CfgRaw() + kFrameSize, total - kFrameSize);
    return Convert(record);
  }
}

namespace {

// OpenCfg: 0, -1 or a failure status.
int OpenCfg(MonInfo* info, CfgReader* reader, RecordSpan record) {
  RoutineTrace rt("OpenCfg");
  const SourceOptions& options = CurrentSourceOptions();
  *reader = CfgReader();
  int rc = EnsureCfgBuffer();
  if (rc != 0) return rt.Exit(rc);
  info->sourceProgress += 1;
  if (options.cfgFile[0] != '\0') {
    CloseSnapInput(options.cfgFile);  // read the file from its start
    return rt.Exit(ReadCfgBlock(options, record, &reader->blocksRead));
  }
  return rt.Exit(initConfiguration(options, record));
}

// ReadCfg: 0, -1 or a failure status.
int ReadCfg(MonInfo* info, CfgReader* reader, RecordSpan record) {
  RoutineTrace rt("ReadCfg");
  if (reader->failed != 0) return rt.Exit(reader->failed);
  info->sourceProgress += 1;
  const SourceOptions& options = CurrentSourceOptions();
  const int rc = options.cfgFile[0] != '\0' ? ReadCfgBlock(options, record, &reader->blocksRead)
                                            : readConfiguration(options, record);
  // A directory entry or a file that could not be read ends the run as a
  // failure: the reader keeps answering it without moving on. (A record
  // that could not be converted is skipped; the source has moved on.)
  if (rc > kStatusNotConverted) reader->failed = rc;
  return rt.Exit(rc);
}

}  // namespace

SourceStep ConfigSource::Open(RecordSpan room) { return ReaderStep(OpenCfg(info_, &reader_, room), room); }

SourceStep ConfigSource::Next(RecordSpan room) { return ReaderStep(ReadCfg(info_, &reader_, room), room); }

std::unique_ptr<RecordSource> MakeConfigSource(MonInfo* info) {
  return NewSource<ConfigSource>(info);
}
