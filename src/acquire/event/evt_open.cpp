// OpenEvtFile and CloseEvtSource: event files and the named pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "acquire/event/evt_log_read.h"
#include "acquire/event/evt_source.h"
#include "acquire/event/evt_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "io/file_access.h"
#include "io/file_errors.h"
#include "output/out_file.h"

EvtState g_evt;

namespace {

// How opening a numbered event file went.
enum class NumberedOpen {
  kOpen,     // info->evtFile is open on a regular file
  kMissing,  // no file of that name: the end of the sequence
  kFailed,   // the file is there but cannot be read (reported)
};

// What is at a path that is not a regular file, for the report.
const char* FileKind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  return "of another kind";
}

// Opens event file g_evt.fileNumber into info->evtFile. The open never waits
// (a FIFO at the name would block until some writer came) and only a regular
// file is read: a FIFO, a device such as /dev/zero (endless zero records), a
// directory or a socket is refused. Any failure but a missing file is
// reported with the file's name and the reason.
NumberedOpen OpenNumberedFile(MonInfo* info) {
  g_evt.offset = 0;
  g_evt.fileSize = -1;
  if (!BuildEvmFileName(info->sourceName, g_evt.fileNumber, info->evtFileName,
                        sizeof info->evtFileName)) {
    ReportErrorF("OpenEvtFile", "Error opening file: %s: the event file name is too long",
                 info->sourceName);
    return NumberedOpen::kFailed;
  }
  const char* name = info->evtFileName;
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return NumberedOpen::kMissing;
    ReportErrorF("OpenEvtFile", "Error opening file: %s: %s", name, std::strerror(err));
    return NumberedOpen::kFailed;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    ReportErrorF("OpenEvtFile", "Error opening file: %s: %s", name, std::strerror(err));
    return NumberedOpen::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    ReportErrorF("OpenEvtFile", "Error opening file: %s: %s, not a regular file; not read", name,
                 FileKind(st.st_mode));
    return NumberedOpen::kFailed;
  }
  // Reads of a regular file wait for the disk as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  info->evtFile = ::fdopen(fd, "rb");
  if (info->evtFile == nullptr) {
    const int err = errno;
    ::close(fd);
    ReportErrorF("OpenEvtFile", "Error opening file: %s: %s", name, std::strerror(err));
    return NumberedOpen::kFailed;
  }
  // Its records are read with read() into the file window (kept for the
  // process); without memory for one, they are read straight into the event buffer.
  if (!g_evt.window) g_evt.window.reset(new (std::nothrow) uint8_t[kEvtWindowSize]);
  g_evt.winPos = g_evt.winEnd = 0;
  g_evt.fileSize = st.st_size;
  return NumberedOpen::kOpen;
}

// The end of the event data: a run whose data was damaged says so once more,
// as the closing error of the run.
int EndOfEvents(const MonInfo* info) {
  if (info->deferredStatus != 0) TerminalError(info->deferredStatus);
  return kStatusEnd;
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
  // Lines already made reach the output file before the read waits for the
  // event monitor, so a reader following the file is not kept waiting.
  g_evt.pipe.beforeWait = FlushPendingLines;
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
  if (info->sourceName == nullptr) info->sourceName = "";
  if (IsPipeSource(info)) return rt.Exit(OpenPipe(info));
  g_evt.fileNumber = 0;
  const NumberedOpen opened = OpenNumberedFile(info);
  if (opened != NumberedOpen::kOpen) {
    if (opened == NumberedOpen::kMissing) {
      ReportErrorF("OpenEvtFile", "Error opening file: %s: %s", info->evtFileName,
                   std::strerror(ENOENT));
    }
    return rt.Exit(kStatusPlatform);
  }
  ReportNoteF("OpenEvtFile", "Process log: %s", info->evtFileName);
  return rt.Exit(0);
}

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

int ReadEvtSource(MonInfo* info, void* buffer, uint32_t capacity) {
  const RecordSpan record(buffer, capacity);
  RoutineTrace rt("ReadEvtSource");
  for (;;) {
    const int status = EvtRecRead(info, record);
    if (status != kStatusEnd) return rt.Exit(status);
    CloseEvtSource(info);
    if (IsPipeSource(info)) {
      ReportNoteF("MonRecRead", "Stop listening to named pipe %s.", info->sourceName);
      return rt.Exit(EndOfEvents(info));
    }
    // Only a missing file ends the sequence. A file that is there but cannot
    // be read loses its records: that is reported, the run is marked as
    // damaged, and the next numbered file is read.
    NumberedOpen opened;
    do {
      g_evt.fileNumber += 1;
      opened = OpenNumberedFile(info);
      if (opened == NumberedOpen::kFailed) NoteEvtDamage(info);
      // A number whose name cannot be built ends the sequence (reported).
    } while (opened == NumberedOpen::kFailed && info->evtFileName[0] != '\0');
    if (opened != NumberedOpen::kOpen) return rt.Exit(EndOfEvents(info));
    ReportNoteF("MonRecRead", "Process log: %s", info->evtFileName);
  }
}

int OpenEvtSource(MonInfo* info, void* buffer, uint32_t capacity) {
  const RecordSpan record(buffer, capacity);
  RoutineTrace rt("OpenEvtSource");
  int status = OpenEvtFile(info);
  if (status == 0) status = LogHdrRead(info, record);
  if (status != 0) CloseEvtSource(info);
  return rt.Exit(status);
}
