// LogRead, LogSkip and BuildEvmFileName: the byte-level access to event
// files and the named pipe.
#include "acquire/event/evt_log_read.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "acquire/event/evt_state.h"
#include "base/diag.h"
#include "io/file_access.h"
#include "io/file_errors.h"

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

namespace {

// One read() of up to `room` bytes of the event file into `dest`; *got is
// how many came. 0 when at least one byte came; -1 at the end of the file
// (g_evt.endOfData set) or after a reported read error.
int ReadSome(MonInfo* info, uint8_t* dest, size_t room, size_t* got) {
  const int fd = info->evtFile != nullptr ? ::fileno(info->evtFile) : -1;
  ssize_t n;
  do {
    n = ::read(fd, dest, room);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    *got = static_cast<size_t>(n);
    return 0;
  }
  if (n == 0) {
    g_evt.endOfData = true;
    return -1;
  }
  const int err = errno != 0 ? errno : EIO;
  NoteEvtDamage(info);
  FileError(info->evtFileName, "reading", err);
  return -1;
}

}  // namespace

int LogRead(MonInfo* info, void* dest, size_t length) {
  g_evt.endOfData = false;
  g_evt.partialBytes = 0;
  if (length == 0) return 0;
  if (IsPipeSource(info)) {
    if (length > LONG_MAX) return -1;
    const long n = PipeRead(dest, static_cast<long>(length), &g_evt.pipe);
    if (n < 0) {
      NoteEvtDamage(info);
      errno = g_evt.pipe.lastErrno;
      FileError1(g_evt.pipe.name.c_str(), "reading", 0, "pipe");
      return -1;
    }
    g_evt.offset += static_cast<uint64_t>(n);
    if (static_cast<size_t>(n) < length) {
      g_evt.endOfData = true;
      g_evt.partialBytes = n;
      return -1;
    }
    return 0;
  }
  // From the window, refilled as it empties; without one, straight from the file.
  auto* out = static_cast<uint8_t*>(dest);
  size_t done = 0;
  while (done < length) {
    size_t n = length - done;
    if (g_evt.window) {
      if (g_evt.winPos == g_evt.winEnd && LogPeek(info, 1, 0) == nullptr) return -1;
      const size_t have = g_evt.winEnd - g_evt.winPos;
      if (n > have) n = have;
      std::memcpy(out + done, g_evt.window.get() + g_evt.winPos, n);
      g_evt.winPos += n;
      done += n;
      continue;
    }
    const int rc = ReadSome(info, out + done, n, &n);
    if (rc != 0) return rc;
    done += n;
  }
  g_evt.offset += length;
  return 0;
}

bool LogWindowed(const MonInfo* info) { return !IsPipeSource(info) && g_evt.window != nullptr; }

uint8_t* LogPeek(MonInfo* info, size_t length, size_t behind) {
  g_evt.endOfData = false;
  g_evt.partialBytes = 0;
  uint8_t* win = g_evt.window.get();
  if (win == nullptr || behind > g_evt.winPos || length > kEvtWindowSize - behind) return nullptr;
  if (g_evt.winEnd - g_evt.winPos >= length) return win + g_evt.winPos;
  // Before reading more, the unread bytes (and those kept behind) move to the
  // window's start, so the read has all the room after them.
  const size_t from = g_evt.winPos - behind;
  if (from != 0) {
    std::memmove(win, win + from, g_evt.winEnd - from);
    g_evt.winEnd -= from;
    g_evt.winPos = behind;
  }
  while (g_evt.winEnd - g_evt.winPos < length) {
    // A read-ahead's worth at a time (more only for a record longer than
    // that), so only the front of the window is ever touched for small records.
    const size_t missing = length - (g_evt.winEnd - g_evt.winPos);
    const size_t want = std::min(kEvtWindowSize - g_evt.winEnd, std::max(missing, kEvtReadAhead));
    size_t n = 0;
    if (ReadSome(info, win + g_evt.winEnd, want, &n) != 0) return nullptr;
    g_evt.winEnd += n;
  }
  return win + g_evt.winPos;
}

void LogConsume(size_t length) {
  g_evt.winPos += length;
  g_evt.offset += length;
}

int LogSkip(MonInfo* info, uint64_t length) {
  if (IsPipeSource(info)) {
    if (length > LONG_MAX || PipeSeekNew(&g_evt.pipe, static_cast<long>(length)) != 0) return -1;
    g_evt.offset += length;
    return 0;
  }
  if (length > LONG_MAX) return -1;
  // What the window holds first, then past it in the file.
  const uint64_t inWindow = g_evt.winEnd - g_evt.winPos;
  const uint64_t fromWindow = length < inWindow ? length : inWindow;
  g_evt.winPos += static_cast<size_t>(fromWindow);
  const int fd = info->evtFile != nullptr ? ::fileno(info->evtFile) : -1;
  if (length > fromWindow &&
      ::lseek(fd, static_cast<off_t>(length - fromWindow), SEEK_CUR) == static_cast<off_t>(-1)) {
    NoteEvtDamage(info);
    FileError(info->evtFileName, "seeking", errno != 0 ? errno : EIO);
    return -1;
  }
  g_evt.offset += length;
  return 0;
}
