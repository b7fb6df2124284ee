#include "io/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "io/file_errors.h"
#include "base/diag.h"

namespace {

// The process's standard streams belong to the host: they are flushed, not closed.
bool IsStandardStream(FILE* stream) {
  return stream == stdin || stream == stdout || stream == stderr;
}

// The error number of a failed stream call; EIO when the library left errno unset.
int ErrorNumber() { return errno != 0 ? errno : EIO; }

// Closes `fd` keeping errno (`err`), and gives nullptr.
FILE* CloseFailed(int fd, int err) {
  ::close(fd);
  errno = err;
  return nullptr;
}

}  // namespace

int OpenForWriting(const char* name, int flags, bool* foreignLink) {
  *foreignLink = false;
  if (name == nullptr) {
    errno = EINVAL;
    return -1;
  }
  flags = (flags & ~(O_TRUNC | O_RDONLY | O_RDWR)) | O_WRONLY | O_CREAT | O_CLOEXEC;
  // A regular file, a device or a new file: opened or created here, no link followed.
  int fd = ::open(name, flags | O_NOFOLLOW, 0666);
  if (fd >= 0 || errno != ELOOP) return fd;
  // ELOOP: the name is a symbolic link. Followed only when it is our own.
  struct stat before;
  if (::lstat(name, &before) != 0) return -1;
  if (!S_ISLNK(before.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (before.st_uid != ::geteuid()) {
    *foreignLink = true;
    errno = EACCES;
    return -1;
  }
  fd = ::open(name, flags, 0666);
  if (fd < 0) return -1;
  // The link may have been swapped between the look and the open: the one
  // followed must still be the same link of ours. Nothing was emptied yet.
  struct stat after;
  if (::lstat(name, &after) != 0 || !S_ISLNK(after.st_mode) || after.st_ino != before.st_ino ||
      after.st_dev != before.st_dev || after.st_uid != ::geteuid()) {
    ::close(fd);
    *foreignLink = true;
    errno = EACCES;
    return -1;
  }
  return fd;
}

FILE* FileOpenTruncated(const char* name, bool* foreignLink) {
  RoutineTrace rt("FileOpenTruncated", name ? name : "");
  const int fd = OpenForWriting(name, 0, foreignLink);
  if (fd < 0) return rt.ExitPtr<FILE>(nullptr, 1);
  struct stat st;
  if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
    return rt.ExitPtr<FILE>(CloseFailed(fd, errno), 1);
  }
  FILE* stream = ::fdopen(fd, "w");
  if (stream == nullptr) CloseFailed(fd, errno);
  return rt.ExitPtr(stream, stream ? 0 : 1);
}

FILE* FileOpenMode(const char* name, const char* mode) {
  RoutineTrace rt("FileOpenMode", name ? name : "");
  if (name == nullptr || mode == nullptr) {
    errno = EINVAL;
    rt.Exit(0);
    return nullptr;
  }
  FILE* stream = std::fopen(name, mode);
  rt.Exit(stream ? 0 : 1);
  return stream;
}

FILE* FileOpenLocked(const char* name, int waitMs, bool* foreignLink) {
  RoutineTrace rt("FileOpenLocked", name ? name : "");
  const int fd = OpenForWriting(name, 0, foreignLink);
  if (fd < 0) return rt.ExitPtr<FILE>(nullptr, 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if ((err != EWOULDBLOCK && err != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      errno = err == EINTR ? EWOULDBLOCK : err;
      return rt.ExitPtr<FILE>(nullptr, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Emptied only once the lock is held; a device (/dev/null) has nothing to empty.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return rt.ExitPtr<FILE>(nullptr, 1);
  }
  FILE* stream = ::fdopen(fd, "w");
  if (stream == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return rt.ExitPtr(stream, stream ? 0 : 1);
}

FILE* FileOpenNoFifo(const char* name, bool append, bool* refused, bool* foreignLink) {
  RoutineTrace rt("FileOpenNoFifo", name ? name : "");
  *refused = false;
  // Non-blocking, so a FIFO without a reader answers at once instead of
  // blocking the open; emptied only once it is known to be a regular file.
  const int fd = OpenForWriting(name, O_NONBLOCK | (append ? O_APPEND : 0), foreignLink);
  if (fd < 0) {
    if (errno == ENXIO) *refused = true;  // a FIFO with no reader
    return rt.ExitPtr<FILE>(nullptr, 1);
  }
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    *refused = true;
    err = EINVAL;
  } else if (!append && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A run reading the file holds a shared lock on it while it has it
    // open: emptying it under that run would pull its data away.
    err = errno == EINTR ? EWOULDBLOCK : errno;
  } else if ((!append && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) ||
             ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    err = errno;
  }
  // Only the emptying needed the lock: appending never takes a reader's data away.
  if (!append) ::flock(fd, LOCK_UN);
  FILE* stream = err == 0 ? ::fdopen(fd, append ? "ab" : "wb") : nullptr;
  if (stream == nullptr) {
    if (err == 0) err = errno;
    ::close(fd);
    errno = err;
  }
  return rt.ExitPtr(stream, stream ? 0 : 1);
}

int FileClose(FILE* stream) {
  RoutineTrace rt("FileClose");
  if (stream == nullptr) return rt.Exit(0);
  if (IsStandardStream(stream)) return rt.Exit(std::fflush(stream) == 0 ? 0 : -1);
  return rt.Exit(std::fclose(stream) == 0 ? 0 : -1);
}

int FileRead(void* buffer, size_t length, FILE* stream) {
  RoutineTrace rt("FileRead");
  if (stream == nullptr || (buffer == nullptr && length != 0)) return rt.Exit(EINVAL);
  if (length == 0) return rt.Exit(0);
  errno = 0;
  if (std::fread(buffer, length, 1, stream) == 1) return rt.Exit(0);
  if (std::feof(stream)) return rt.Exit(-1);
  return rt.Exit(ErrorNumber());
}

int FileSeek(FILE* stream, long offset) {
  RoutineTrace rt("FileSeek");
  if (stream == nullptr) return rt.Exit(EINVAL);
  errno = 0;
  if (std::fseek(stream, offset, SEEK_CUR) == 0) return rt.Exit(0);
  return rt.Exit(ErrorNumber());
}

int LineRead(char* buffer, int size, FILE* stream) {
  RoutineTrace rt("LineRead");
  if (stream == nullptr || buffer == nullptr || size < 2) return rt.Exit(EINVAL);
  errno = 0;
  if (std::fgets(buffer, size, stream) == nullptr) {
    buffer[0] = '\0';
    if (std::feof(stream)) return rt.Exit(-1);
    return rt.Exit(ErrorNumber());
  }
  size_t n = std::strlen(buffer);
  if (n > 0 && buffer[n - 1] == '\n') buffer[n - 1] = '\0';
  return rt.Exit(0);
}

int FileWrite(const void* buffer, size_t length, FILE* stream, const char* name) {
  RoutineTrace rt("FileWrite");
  if (length == 0) return rt.Exit(0);
  int err = 0;
  if (stream == nullptr || buffer == nullptr) {
    err = EINVAL;
  } else {
    errno = 0;
    if (std::fwrite(buffer, length, 1, stream) != 1) err = ErrorNumber();
  }
  if (err != 0) FileError(name ? name : "", "writing", err);
  return rt.Exit(err);
}
