// LogRead, LogSkip and BuildEvmFileName: the byte-level access to event
// files and the named pipe.
#include "acquire/event/evt_log_read.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
// (run->endOfData set) or after a reported read error.
int ReadSome(EvtReader* run, uint8_t* dest, size_t room, size_t* got) {
  const int fd = run->file != nullptr ? ::fileno(run->file) : -1;
  ssize_t n;
  do {
    n = ::read(fd, dest, room);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    *got = static_cast<size_t>(n);
    return 0;
  }
  if (n == 0) {
    run->endOfData = true;
    return -1;
  }
  const int err = errno != 0 ? errno : EIO;
  FileError(run->fileName, "reading", err);
  NoteEvtDamage(run);
  return -1;
}

}  // namespace

int LogRead(EvtReader* run, void* dest, size_t length) {
  run->endOfData = false;
  run->partialBytes = 0;
  if (length == 0) return 0;
  if (IsPipeSource(run)) {
    if (length > LONG_MAX) return -1;
    const long n = PipeRead(dest, static_cast<long>(length), &run->pipe);
    if (n < 0) {
      errno = run->pipe.lastErrno;
      FileError1(run->pipe.name.c_str(), "reading", 0, "pipe");
      NoteEvtDamage(run);
      return -1;
    }
    run->offset += static_cast<uint64_t>(n);
    if (static_cast<size_t>(n) < length) {
      run->endOfData = true;
      run->partialBytes = n;
      return -1;
    }
    return 0;
  }
  // From the window, refilled as it empties; without one, straight from the file.
  auto* out = static_cast<uint8_t*>(dest);
  size_t done = 0;
  while (done < length) {
    size_t n = length - done;
    if (run->kept.window) {
      if (run->winPos == run->winEnd && LogPeek(run, 1, 0) == nullptr) return -1;
      const size_t have = run->winEnd - run->winPos;
      if (n > have) n = have;
      std::memcpy(out + done, run->kept.window.get() + run->winPos, n);
      run->winPos += n;
      done += n;
      continue;
    }
    const int rc = ReadSome(run, out + done, n, &n);
    if (rc != 0) return rc;
    done += n;
  }
  run->offset += length;
  return 0;
}

bool LogWindowed(const EvtReader* run) { return !IsPipeSource(run) && run->kept.window != nullptr; }

uint8_t* LogPeek(EvtReader* run, size_t length, size_t behind) {
  run->endOfData = false;
  run->partialBytes = 0;
  uint8_t* win = run->kept.window.get();
  if (win == nullptr || behind > run->winPos || length > kEvtWindowSize - behind) return nullptr;
  if (run->winEnd - run->winPos >= length) return win + run->winPos;
  // Before reading more, the unread bytes (and those kept behind) move to the
  // window's start, so the read has all the room after them.
  const size_t from = run->winPos - behind;
  if (from != 0) {
    std::memmove(win, win + from, run->winEnd - from);
    run->winEnd -= from;
    run->winPos = behind;
  }
  while (run->winEnd - run->winPos < length) {
    // A read-ahead's worth at a time (more only for a record longer than
    // that), so only the front of the window is ever touched for small records.
    const size_t missing = length - (run->winEnd - run->winPos);
    const size_t want = std::min(kEvtWindowSize - run->winEnd, std::max(missing, kEvtReadAhead));
    size_t n = 0;
    if (ReadSome(run, win + run->winEnd, want, &n) != 0) return nullptr;
    run->winEnd += n;
  }
  return win + run->winPos;
}

void LogConsume(EvtReader* run, size_t length) {
  run->winPos += length;
  run->offset += length;
}

int LogSkip(EvtReader* run, uint64_t length) {
  if (IsPipeSource(run)) {
    if (length > LONG_MAX || PipeSeekNew(&run->pipe, static_cast<long>(length)) != 0) return -1;
    run->offset += length;
    return 0;
  }
  if (length > LONG_MAX) return -1;
  // What the window holds first, then past it in the file.
  const uint64_t inWindow = run->winEnd - run->winPos;
  const uint64_t fromWindow = length < inWindow ? length : inWindow;
  run->winPos += static_cast<size_t>(fromWindow);
  const int fd = run->file != nullptr ? ::fileno(run->file) : -1;
  if (length > fromWindow &&
      ::lseek(fd, static_cast<off_t>(length - fromWindow), SEEK_CUR) == static_cast<off_t>(-1)) {
    FileError(run->fileName, "seeking", errno != 0 ? errno : EIO);
    NoteEvtDamage(run);
    return -1;
  }
  run->offset += length;
  return 0;
}

int EvtGrowWaitMs() {
  const char* text = std::getenv(kEvtGrowWaitEnv);
  if (text == nullptr || text[0] == '\0') return kEvtGrowWaitMs;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 60000) return kEvtGrowWaitMs;
  return static_cast<int>(ms);
}

bool AwaitFileBytes(EvtReader* run, uint64_t end) {
  if (IsPipeSource(run) || run->file == nullptr) return false;
  const int waitMs = EvtGrowWaitMs();
  char next[kEvtFileNameSize];
  struct stat st;
  // A next numbered file means DB2 has moved on: this one is complete.
  const bool last = !BuildEvmFileName(run->sourceName, run->fileNumber + 1, next, sizeof next) ||
                    ::lstat(next, &st) != 0;
  for (int waited = 0;; waited += kEvtGrowPollMs) {
    if (::fstat(::fileno(run->file), &st) == 0) run->fileSize = st.st_size;
    if (run->fileSize >= 0 && static_cast<uint64_t>(run->fileSize) >= end) return true;
    if (!last || waited >= waitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kEvtGrowPollMs));
  }
}
