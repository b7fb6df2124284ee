/*
 * Opens, writes and closes the snapshot save file through the session's SaveFileState, so one
 * stream carries over from call to call. Each open first closes any stream left over, and a write
 * goes to whatever stream the last open set. The created flag chooses between a fresh file and
 * appending. A write that fails cuts a regular file back to its length before that snapshot.
 */
#include "io/snap_save_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "io/file_access.h"
#include "io/file_errors.h"
#include "base/diag.h"

namespace {

// A null, empty or "-" name picks a standard stream: "-" gives true, "-x" gives false.
bool IsStandardName(const char* name) {
  return name == nullptr || name[0] == '\0' || (name[0] == '-' && name[1] == '\0');
}

// Drops a save file left open by an earlier use, so no stream leaks.
void CloseLeftover() {
  SaveFileState& save = SessionSaveFile();
  if (save.stream != nullptr) FileClose(save.stream);
  save.stream = nullptr;
}

}  // namespace

int SnapFileOpenWrite(const char* name) {
  SaveFileState& save = SessionSaveFile();
  RoutineTrace rt("SnapFileOpenWrite", name ? name : "");
  CloseLeftover();
  if (IsStandardName(name)) {
    save.stream = stdout;
    return rt.Exit(0);
  }
  // The flag is set before the open is tried, so every open after the first attempt appends, even
  // when that first attempt failed.
  const bool append = save.created != 0;
  save.created = 1;
  OpenRefusal refusal = OpenRefusal::kNone;
  FILE* stream = FileOpenNoFifo(name, append, &refusal);
  if (stream == nullptr) {
    // A refusal comes first because it explains the failure better than errno does. EWOULDBLOCK
    // means another run holds the file, and any other failure is reported with errno's text.
    if (refusal != OpenRefusal::kNone) {
      ReportErrorF("SnapFileOpenWrite", "Snapshot file %s is %s%s; nothing is saved to it", name,
                   RefusalText(refusal), SameFileNote());
    } else if (errno == EWOULDBLOCK) {
      ReportErrorF("SnapFileOpenWrite",
                   "Snapshot file %s is being read by another run; it is not emptied and "
                   "nothing is saved to it",
                   name);
    } else {
      FileError(name, append ? "opening (a)" : "opening (w)", 0);
    }
    return rt.Exit(kSaveFileFailed);
  }
  save.stream = stream;
  return rt.Exit(0);
}

int SnapFileOpenRead(const char* name) {
  SaveFileState& save = SessionSaveFile();
  RoutineTrace rt("SnapFileOpenRead", name ? name : "");
  CloseLeftover();
  if (IsStandardName(name)) {
    save.stream = stdin;
    return rt.Exit(0);
  }
  FILE* stream = FileOpenMode(name, "rb");
  if (stream == nullptr) {
    FileError(name, "opening", 0);
    return rt.Exit(kSaveFileFailed);
  }
  save.stream = stream;
  return rt.Exit(0);
}

int SnapFileWrite(const char* name, const void* buffer, size_t length) {
  SaveFileState& save = SessionSaveFile();
  RoutineTrace rt("SnapFileWrite", name ? name : "");
  // The file's length before this snapshot: a snapshot that cannot be
  // written whole is taken back out, so the file holds whole snapshots only.
  struct stat st;
  // The length is taken before writing. Only a regular file can be cut back, so a pipe or standard
  // output keeps any partial bytes.
  const int fd = save.stream != nullptr ? ::fileno(save.stream) : -1;
  const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  int err = FileWrite(buffer, length, save.stream, name);  // reports a failure itself
  // Flushing makes a full disk show now rather than at close. An errno of 0 falls back to EIO.
  if (err == 0 && length != 0 && save.stream != nullptr && std::fflush(save.stream) != 0) {
    err = errno != 0 ? errno : EIO;
    FileError(name, "writing", err);
  }
  if (err != 0) {
    if (regular) CutBack(save.stream, static_cast<uint64_t>(st.st_size));
    return rt.Exit(kSaveFileFailed);
  }
  return rt.Exit(0);
}

int SnapFileClose(const char* name) {
  SaveFileState& save = SessionSaveFile();
  RoutineTrace rt("SnapFileClose", name ? name : "");
  // A null or empty name leaves the stream open, while "-" still reaches FileClose.
  if (name == nullptr || name[0] == '\0') return rt.Exit(0);
  int rc = FileClose(save.stream);
  save.stream = nullptr;
  return rt.Exit(rc);
}

FILE* SnapFileStream() { return SessionSaveFile().stream; }
