// Named pipe primitives over a POSIX FIFO.
#include "platform/pipe/named_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/diag.h"

namespace {
// Bytes read and discarded at a time by PipeSeekNew.
constexpr long kSkipChunk = 4096;
}  // namespace

bool PipeCreate(NamedPipe* pipe, const char* name) {
  RoutineTrace rt("PipeCreate", name);
  pipe->name = name;
  pipe->fd = -1;
  pipe->created = false;
  pipe->lastErrno = 0;
  if (::mkfifo(name, 0660) == 0) {
    pipe->created = true;
    return rt.Exit(1) != 0;
  }
  const int err = errno;
  struct stat st;
  if (err == EEXIST && ::lstat(name, &st) == 0 && S_ISFIFO(st.st_mode)) return rt.Exit(1) != 0;
  pipe->lastErrno = err;
  return rt.Exit(0) != 0;
}

bool PipeOpenNew(NamedPipe* pipe) {
  RoutineTrace rt("PipeOpenNew", pipe->name.c_str());
  int fd;
  do {
    fd = ::open(pipe->name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    pipe->lastErrno = errno;
    return rt.Exit(0) != 0;
  }
  // The path must still be a FIFO: a file swapped in meanwhile is not read.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    pipe->lastErrno = EINVAL;
    ::close(fd);
    return rt.Exit(0) != 0;
  }
  // Reads do not block: one that finds no data first calls beforeWait, then
  // waits in poll (PipeReadSub).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  pipe->fd = fd;
  return rt.Exit(1) != 0;
}

bool PipeCloseNew(NamedPipe* pipe) {
  RoutineTrace rt("PipeCloseNew");
  bool ok = true;
  if (pipe->fd >= 0 && ::close(pipe->fd) != 0) {
    pipe->lastErrno = errno;
    ok = false;
  }
  pipe->fd = -1;
  if (pipe->created) {
    if (::unlink(pipe->name.c_str()) != 0) {
      pipe->lastErrno = errno;
      ok = false;
    }
    pipe->created = false;
  }
  return rt.Exit(ok ? 1 : 0) != 0;
}

long PipeReadSub(void* dest, long length, NamedPipe* pipe) {
  ssize_t n;
  for (;;) {
    n = ::read(pipe->fd, dest, static_cast<size_t>(length));
    if (n >= 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) break;
    // No data yet: the writer is still there (a closed writer reads as 0).
    if (pipe->beforeWait != nullptr) pipe->beforeWait();
    pollfd wait{pipe->fd, POLLIN, 0};
    if (::poll(&wait, 1, -1) < 0 && errno != EINTR) break;
  }
  if (n < 0) {
    pipe->lastErrno = errno;
    return -1;
  }
  return static_cast<long>(n);
}

long PipeRead(void* dest, long length, NamedPipe* pipe) {
  if (length < 1) {
    ReportErrorF("PipeRead", "read of %ld bytes attempted", length);
    return 0;
  }
  auto* p = static_cast<unsigned char*>(dest);
  long total = 0;
  while (total < length) {
    const long n = PipeReadSub(p + total, length - total, pipe);
    if (n < 0) return -1;
    if (n == 0) break;  // the writer closed the pipe
    total += n;
    if (total < length && g_diag.debugLevel >= 8) {
      TraceF(8, "PipeRead", "\"read %ld bytes of %ld.\"", length - total, total);
    }
  }
  return total;
}

int PipeSeekNew(NamedPipe* pipe, long length) {
  unsigned char chunk[kSkipChunk];
  while (length > 0) {
    const long want = length < kSkipChunk ? length : kSkipChunk;
    const long n = PipeRead(chunk, want, pipe);
    if (n != want) return -1;
    length -= n;
  }
  return 0;
}
