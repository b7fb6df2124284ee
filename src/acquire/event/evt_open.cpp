// OpenEvtFile, OpenNextEvtFile and CloseEvtSource: event files and the
// named pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "acquire/event/evt_log_read.h"
#include "acquire/source_options.h"
#include "acquire/event/evt_source.h"
#include "acquire/event/evt_state.h"
#include "base/diag.h"
#include "base/status.h"
#include "io/file_access.h"
#include "io/file_errors.h"


namespace {

// How opening a numbered event file went.
enum class NumberedOpen {
  kOpen,     // run->file is open on a regular file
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

// Opens event file run->fileNumber into run->file. The open never waits
// (a FIFO at the name would block until some writer came) and only a regular
// file is read: a FIFO, a device such as /dev/zero (endless zero records), a
// directory or a socket is refused. Any failure but a missing file is
// reported with the file's name and the reason.
NumberedOpen OpenNumberedFile(EvtReader* run) {
  run->offset = 0;
  run->fileSize = -1;
  if (!BuildEvmFileName(run->sourceName, run->fileNumber, run->fileName,
                        sizeof run->fileName)) {
    ReportErrorF("OpenEvtFile", "Error opening file: %s: the event file name is too long",
                 run->sourceName);
    return NumberedOpen::kFailed;
  }
  const char* name = run->fileName;
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    // Only no file at all ends the sequence: a symbolic link whose target
    // is missing is a file that cannot be opened like any other.
    struct stat link;
    if (err == ENOENT && ::lstat(name, &link) != 0) return NumberedOpen::kMissing;
    ReportErrorF("OpenEvtFile", "Error opening file: %s: %s%s", name, std::strerror(err),
                 err == ENOENT ? " (a symbolic link to a missing file)" : "");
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
  run->file = ::fdopen(fd, "rb");
  if (run->file == nullptr) {
    const int err = errno;
    ::close(fd);
    ReportErrorF("OpenEvtFile", "Error opening file: %s: %s", name, std::strerror(err));
    return NumberedOpen::kFailed;
  }
  // Its records are read with read() into the file window (kept for the
  // process); without memory for one, they are read straight into the event buffer.
  if (!run->kept.window) run->kept.window.reset(new (std::nothrow) uint8_t[kEvtWindowSize]);
  run->winPos = run->winEnd = 0;
  run->fileSize = st.st_size;
  return NumberedOpen::kOpen;
}

int OpenPipe(EvtReader* run) {
  const char* name = run->sourceName;
  ReportNoteF("OpenEvtFile", "Begin listening to named pipe: %s", name);
  if (!PipeCreate(&run->pipe, name)) {
    errno = run->pipe.lastErrno;
    FileError1(name, "creating", 0, "pipe");
    return kStatusPlatform;
  }
  ReportNote("Event Monitor can now be started.", "OpenEvtFile");
  // Lines already made reach the output file before the read waits for the
  // event monitor, so a reader following the file is not kept waiting.
  run->pipe.beforeWait = run->options.beforeWait;
  if (!PipeOpenNew(&run->pipe)) {
    errno = run->pipe.lastErrno;
    FileError1(name, "opening", 0, "pipe");
    PipeCloseNew(&run->pipe);
    return kStatusPlatform;
  }
  run->offset = 0;
  ReportNoteF("OpenEvtFile", "Process log: %s", name);
  return 0;
}

}  // namespace

int OpenEvtFile(EvtReader* run) {
  RoutineTrace rt("OpenEvtFile");
  // A run that ended early leaves its file open: it is closed now.
  FileClose(run->file);
  run->file = nullptr;
  PipeCloseNew(&run->pipe);
  run->recordsRead = 0;
  run->invalidLog = false;
  run->swapBytes = 0;
  if (run->sourceName == nullptr) run->sourceName = "";
  if (IsPipeSource(run)) return rt.Exit(OpenPipe(run));
  run->fileNumber = 0;
  const NumberedOpen opened = OpenNumberedFile(run);
  if (opened != NumberedOpen::kOpen) {
    if (opened == NumberedOpen::kMissing) {
      ReportErrorF("OpenEvtFile", "Error opening file: %s: %s", run->fileName,
                   std::strerror(ENOENT));
    }
    return rt.Exit(kStatusPlatform);
  }
  ReportNoteF("OpenEvtFile", "Process log: %s", run->fileName);
  return rt.Exit(0);
}

void CloseEvtSource(EvtReader* run) {
  if (IsPipeSource(run)) {
    if (!PipeCloseNew(&run->pipe)) {
      errno = run->pipe.lastErrno;
      FileError1(run->pipe.name.c_str(), "closing", 0, "pipe");
    }
    return;
  }
  FileClose(run->file);
  run->file = nullptr;
}

bool OpenNextEvtFile(EvtReader* run) {
  // Only a missing file ends the sequence. A file that is there but cannot be
  // read loses its records: that is reported, the run is marked as damaged,
  // and the next numbered file is tried.
  NumberedOpen opened;
  do {
    run->fileNumber += 1;
    opened = OpenNumberedFile(run);
    if (opened == NumberedOpen::kFailed) NoteEvtDamage(run, EvtLoss::kFile);
    // A number whose name cannot be built ends the sequence (reported).
  } while (opened == NumberedOpen::kFailed && run->fileName[0] != '\0');
  return opened == NumberedOpen::kOpen;
}
