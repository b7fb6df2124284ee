// OpenEvtFile and CloseEvtSource: event files and the named pipe.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "acquire/evt_log_read.h"
#include "acquire/evt_source.h"
#include "acquire/evt_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "output/file_access.h"
#include "output/file_errors.h"

// Process-wide event state, shared by the open and close functions here and by LogRead and
// LogSkip.
EvtState g_evt;

namespace {

// Opens event file g_evt.fileNumber into info->evtFile: true when it is open.
bool OpenNumberedFile(MonInfo* info) {
  // Offset and size are reset before anything can fail, so a failed open never leaves the previous
  // file's values behind.
  g_evt.offset = 0;
  g_evt.fileSize = -1;
  // A name that does not fit leaves evtFileName empty (BuildEvmFileName clears it), which makes
  // OpenEvtFile report the source name instead.
  if (!BuildEvmFileName(info->sourceName, g_evt.fileNumber, info->evtFileName,
                        sizeof info->evtFileName)) {
    return false;
  }
  info->evtFile = FileOpenMode(info->evtFileName, "rb");
  if (info->evtFile == nullptr) return false;
  // The stdio buffer is allocated once and kept for later files; if the nothrow allocation fails,
  // the file is read with the default buffering.
  if (!g_evt.readBuffer) g_evt.readBuffer.reset(new (std::nothrow) char[kEvtFileReadBuffer]);
  if (g_evt.readBuffer) std::setvbuf(info->evtFile, g_evt.readBuffer.get(), _IOFBF, kEvtFileReadBuffer);
  struct stat st;
  // The size is recorded only for a regular file; for anything else it stays -1 (not known).
  if (fstat(fileno(info->evtFile), &st) == 0 && S_ISREG(st.st_mode)) g_evt.fileSize = st.st_size;
  return true;
}

int OpenPipe(MonInfo* info) {
  const char* name = info->sourceName;
  ReportNoteF("OpenEvtFile", "Begin listening to named pipe: %s", name);
  if (!PipeCreate(&g_evt.pipe, name)) {
    errno = g_evt.pipe.lastErrno;
    FileError1(name, "creating", 0, "pipe");
    return kStatusPlatform;
  }
  ReportNote("Event Monitor can now be started.", "OpenEvtFile");
  // If opening fails after creation succeeded, the pipe is closed again before returning
  // kStatusPlatform.
  if (!PipeOpenNew(&g_evt.pipe)) {
    errno = g_evt.pipe.lastErrno;
    FileError1(name, "opening", 0, "pipe");
    PipeCloseNew(&g_evt.pipe);
    return kStatusPlatform;
  }
  info->pipe = g_evt.pipe.fd;
  g_evt.offset = 0;
  ReportNoteF("OpenEvtFile", "Process log: %s", name);
  return 0;
}

}  // namespace

// Each run starts from a clean state: leftover handles are closed, and the record count, the
// invalid-log flag and the byte-order swap are reset.
int OpenEvtFile(MonInfo* info) {
  RoutineTrace rt("OpenEvtFile");
  // A run that ended early leaves its file open: it is closed now.
  FileClose(info->evtFile);
  info->evtFile = nullptr;
  PipeCloseNew(&g_evt.pipe);
  info->pipe = -1;
  g_evt.recordsRead = 0;
  g_evt.invalidLog = false;
  info->swapBytes = 0;
  // A null source name becomes "", so name building and messages always get a string.
  if (info->sourceName == nullptr) info->sourceName = "";
  if (IsPipeSource(info)) return rt.Exit(OpenPipe(info));
  g_evt.fileNumber = 0;
  if (!OpenNumberedFile(info)) {
    ReportErrorF("OpenEvtFile", "Error opening file: %s",
                 info->evtFileName[0] != '\0' ? info->evtFileName : info->sourceName);
    return rt.Exit(kStatusPlatform);
  }
  ReportNoteF("OpenEvtFile", "Process log: %s", info->evtFileName);
  return rt.Exit(0);
}

// A failure to close the pipe is reported but not returned; the descriptor is cleared either way.
void CloseEvtSource(MonInfo* info) {
  if (IsPipeSource(info)) {
    if (!PipeCloseNew(&g_evt.pipe)) {
      errno = g_evt.pipe.lastErrno;
      FileError1(g_evt.pipe.name.c_str(), "closing", 0, "pipe");
    }
    info->pipe = -1;
    return;
  }
  FileClose(info->evtFile);
  info->evtFile = nullptr;
}

// Each end of a file closes it and opens the next number. A next file that is missing or cannot be
// opened ends the data normally. The pipe ends at its first end.
int ReadEvtSource(MonInfo* info, void* buffer, uint32_t capacity) {
  const RecordSpan record(buffer, capacity);
  RoutineTrace rt("ReadEvtSource");
  for (;;) {
    const int status = EvtRecRead(info, record);
    if (status != kStatusEnd) return rt.Exit(status);
    CloseEvtSource(info);
    if (IsPipeSource(info)) {
      ReportNoteF("MonRecRead", "Stop listening to named pipe %s.", info->sourceName);
      return rt.Exit(kStatusEnd);
    }
    g_evt.fileNumber += 1;
    if (!OpenNumberedFile(info)) return rt.Exit(kStatusEnd);  // a missing file: the normal end
    ReportNoteF("MonRecRead", "Process log: %s", info->evtFileName);
  }
}

int OpenEvtSource(MonInfo* info, void* buffer, uint32_t capacity) {
  const RecordSpan record(buffer, capacity);
  RoutineTrace rt("OpenEvtSource");
  int status = OpenEvtFile(info);
  if (status == 0) status = LogHdrRead(info, record);
  // Any failure, of the open or of the header, closes the source again, so it is never left half
  // open.
  if (status != 0) CloseEvtSource(info);
  return rt.Exit(status);
}
