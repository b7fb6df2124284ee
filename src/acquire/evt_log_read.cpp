// LogRead, LogSkip and BuildEvmFileName: the byte-level access to event
// files and the named pipe.
#include "acquire/evt_log_read.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "acquire/evt_state.h"
#include "base/diag.h"
#include "output/file_access.h"
#include "output/file_errors.h"

// Builds the name into `dest`, inserting '/' only when the path is non-empty and does not already
// end in a separator: path "logs" and number 7 give "logs/00000007.evt", a null or empty path
// gives "00000007.evt". snprintf returns the length it needed, so a result of `size` or more means
// the name was cut; `dest` is then emptied so that no partial name is ever used.
bool BuildEvmFileName(const char* path, uint32_t number, char* dest, size_t size) {
  if (dest == nullptr || size == 0) return false;
  const size_t len = path != nullptr ? std::strlen(path) : 0;
  const bool separated = len > 0 && (path[len - 1] == '/' || path[len - 1] == '\\');
  const int n = std::snprintf(dest, size, "%s%s%08u.evt", path != nullptr ? path : "",
                              len == 0 || separated ? "" : "/", number);
  if (n < 0 || static_cast<size_t>(n) >= size) {
    dest[0] = '\0';
    return false;
  }
  return true;
}

int LogRead(MonInfo* info, void* dest, size_t length) {
  // Both flags are cleared first so that they describe only this call. A zero length succeeds
  // without touching the source.
  g_evt.endOfData = false;
  g_evt.partialBytes = 0;
  if (length == 0) return 0;
  if (IsPipeSource(info)) {
    // PipeRead takes a long, so a longer request fails at once, without setting endOfData or
    // noting damage.
    if (length > LONG_MAX) return -1;
    const long n = PipeRead(dest, static_cast<long>(length), &g_evt.pipe);
    if (n < 0) {
      NoteEvtDamage(info);
      errno = g_evt.pipe.lastErrno;
      FileError1(g_evt.pipe.name.c_str(), "reading", 0, "pipe");
      return -1;
    }
    // The offset counts every byte the pipe delivered, even on a short read, so it stays the
    // position in the pipe.
    g_evt.offset += static_cast<uint64_t>(n);
    // A short pipe read is the end of the pipe. partialBytes keeps how many bytes arrived, so a
    // caller can tell an end between records (0) from one inside a record.
    if (static_cast<size_t>(n) < length) {
      g_evt.endOfData = true;
      g_evt.partialBytes = n;
      return -1;
    }
    return 0;
  }
  const int rc = FileRead(dest, length, info->evtFile);
  if (rc == 0) {
    g_evt.offset += length;
    return 0;
  }
  // FileRead's -1 is the end of the file. Any other non-zero code is a read error, reported and
  // noted as damage. The offset moves only on success.
  if (rc == -1) {
    g_evt.endOfData = true;
    return -1;
  }
  NoteEvtDamage(info);
  FileError(info->evtFileName, "reading", rc);
  return -1;
}

int LogSkip(MonInfo* info, uint64_t length) {
  if (IsPipeSource(info)) {
    // A failed pipe skip returns -1 without a report or a damage note; a failed file seek gets
    // both.
    if (length > LONG_MAX || PipeSeekNew(&g_evt.pipe, static_cast<long>(length)) != 0) return -1;
    g_evt.offset += length;
    return 0;
  }
  if (length > LONG_MAX) return -1;
  const int rc = FileSeek(info->evtFile, static_cast<long>(length));
  if (rc != 0) {
    NoteEvtDamage(info);
    FileError(info->evtFileName, "seeking", rc);
    return -1;
  }
  g_evt.offset += length;
  return 0;
}
