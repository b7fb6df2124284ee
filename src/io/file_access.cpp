#include "io/file_access.h"

#include <fcntl.h>
#include <stdio_ext.h>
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

const char* RefusalText(OpenRefusal refusal) {
  switch (refusal) {
    case OpenRefusal::kForeignLink: return "a symbolic link of another user";
    case OpenRefusal::kNotRegular: return "not a regular file (a FIFO, socket or device)";
    case OpenRefusal::kSameFile: return "the same file as another output of this run";
    case OpenRefusal::kNone: break;
  }
  return "refused";
}

namespace {

// The device and inode of the regular file open at `fd`; false for anything else.
bool RegularIdentity(int fd, struct stat* st) { return fd >= 0 && ::fstat(fd, st) == 0 && S_ISREG(st->st_mode); }

// Refuses the file open at `fd` unless it may be written: closes it, sets
// errno and `*refusal`, and gives -1; else gives `fd`.
int CheckWritable(int fd, OpenRefusal* refusal) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return CloseFailed(fd, errno), -1;
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    *refusal = OpenRefusal::kNotRegular;
    return CloseFailed(fd, EINVAL), -1;
  }
  if (S_ISREG(st.st_mode) && (CurrentCallOutputs().sameAs = CallOutputOf(fd)) != nullptr) {
    *refusal = OpenRefusal::kSameFile;
    return CloseFailed(fd, EINVAL), -1;
  }
  return fd;
}

// Whether the symbolic link at `name` (under `dirfd`) may be followed: only a
// link of our own user. `*link` gets what lstat said of it.
bool OwnLink(int dirfd, const char* name, struct stat* link, OpenRefusal* refusal) {
  if (::fstatat(dirfd, name, link, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(link->st_mode)) {
    errno = ELOOP;
    return false;
  }
  if (link->st_uid != ::geteuid()) {
    *refusal = OpenRefusal::kForeignLink;
    errno = EACCES;
    return false;
  }
  return true;
}

// After following our own link `before`: the link at the name must still be
// that same link of ours (it may have been swapped between the look and the open).
bool SameLinkStill(int dirfd, const char* name, const struct stat& before) {
  struct stat after;
  return ::fstatat(dirfd, name, &after, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(after.st_mode) &&
         after.st_ino == before.st_ino && after.st_dev == before.st_dev && after.st_uid == ::geteuid();
}

}  // namespace

bool AddCallOutput(int fd, const char* name) {
  CallOutputs& outputs = CurrentCallOutputs();
  struct stat st;
  if (!RegularIdentity(fd, &st) || CallOutputOf(fd) != nullptr) return true;
  if (outputs.count >= CallOutputs::kMax) return false;
  CallOutputs::Entry& e = outputs.entries[outputs.count++];
  e.dev = st.st_dev;
  e.ino = st.st_ino;
  std::snprintf(e.name, sizeof e.name, "%s", name != nullptr ? name : "");
  return true;
}

void RemoveCallOutput(int fd) {
  CallOutputs& outputs = CurrentCallOutputs();
  struct stat st;
  if (!RegularIdentity(fd, &st)) return;
  for (size_t i = 0; i < outputs.count; ++i) {
    if (outputs.entries[i].dev != st.st_dev || outputs.entries[i].ino != st.st_ino) continue;
    outputs.entries[i] = outputs.entries[--outputs.count];
    outputs.sameAs = nullptr;
    return;
  }
}

const char* CallOutputOf(int fd) {
  const CallOutputs& outputs = CurrentCallOutputs();
  struct stat st;
  if (outputs.count == 0 || !RegularIdentity(fd, &st)) return nullptr;
  for (size_t i = 0; i < outputs.count; ++i) {
    const CallOutputs::Entry& e = outputs.entries[i];
    if (e.dev == st.st_dev && e.ino == st.st_ino) return e.name;
  }
  return nullptr;
}

const char* SameFileNote() {
  static thread_local char note[300];
  const char* other = CurrentCallOutputs().sameAs;
  if (other == nullptr) return "";
  std::snprintf(note, sizeof note, " (%s)", other);
  return note;
}

bool SameRegularFile(int a, int b) {
  struct stat sa, sb;
  return RegularIdentity(a, &sa) && RegularIdentity(b, &sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int OpenForWritingAt(int dirfd, const char* name, int flags, OpenRefusal* refusal) {
  *refusal = OpenRefusal::kNone;
  if (name == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const bool keepNonBlocking = (flags & O_NONBLOCK) != 0;
  // Non-blocking, so a FIFO without a reader answers at once (ENXIO) instead
  // of blocking the open; nothing is emptied here.
  flags = (flags & ~(O_TRUNC | O_RDONLY | O_RDWR)) | O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK;
  // A regular file, a device or a new file: opened or created here, no link followed.
  int fd = ::openat(dirfd, name, flags | O_NOFOLLOW, 0666);
  struct stat link;
  if (fd < 0 && errno == ELOOP) {
    // The name is a symbolic link. Followed only when it is our own.
    if (!OwnLink(dirfd, name, &link, refusal)) return -1;
    fd = ::openat(dirfd, name, flags, 0666);
    if (fd >= 0 && !SameLinkStill(dirfd, name, link)) {
      *refusal = OpenRefusal::kForeignLink;
      return CloseFailed(fd, EACCES), -1;
    }
  }
  if (fd < 0) {
    if (errno == ENXIO) *refusal = OpenRefusal::kNotRegular;  // a FIFO with no reader
    return -1;
  }
  if (CheckWritable(fd, refusal) < 0) return -1;
  if (!keepNonBlocking && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    return CloseFailed(fd, errno), -1;
  }
  return fd;
}

int OpenDirectoryForWriting(const char* name, OpenRefusal* refusal) {
  *refusal = OpenRefusal::kNone;
  if (name == nullptr) {
    errno = EINVAL;
    return -1;
  }
  if (::mkdir(name, 0777) != 0 && errno != EEXIST) return -1;
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  int fd = ::open(name, flags | O_NOFOLLOW);
  if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
  // ELOOP (or ENOTDIR, as some systems say it): a symbolic link, followed only when it is our own.
  struct stat link;
  if (!OwnLink(AT_FDCWD, name, &link, refusal)) {
    if (*refusal == OpenRefusal::kNone) errno = ENOTDIR;
    return -1;
  }
  fd = ::open(name, flags);
  if (fd >= 0 && !SameLinkStill(AT_FDCWD, name, link)) {
    *refusal = OpenRefusal::kForeignLink;
    return CloseFailed(fd, EACCES), -1;
  }
  return fd;
}

FILE* FileOpenRegular(const char* name, bool* notRegular) {
  RoutineTrace rt("FileOpenRegular", name ? name : "");
  *notRegular = false;
  if (name == nullptr) {
    errno = EINVAL;
    return rt.ExitPtr<FILE>(nullptr, 1);
  }
  // Non-blocking, so a FIFO without a writer does not hold the open.
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return rt.ExitPtr<FILE>(nullptr, 1);
  struct stat st;
  if (::fstat(fd, &st) != 0) return rt.ExitPtr<FILE>(CloseFailed(fd, errno), 1);
  if (!S_ISREG(st.st_mode)) {
    *notRegular = true;
    return rt.ExitPtr<FILE>(CloseFailed(fd, EINVAL), 1);
  }
  FILE* stream = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "rb") : nullptr;
  if (stream == nullptr) CloseFailed(fd, errno);
  return rt.ExitPtr(stream, stream ? 0 : 1);
}

FILE* FileOpenTruncatedAt(int dirfd, const char* name, OpenRefusal* refusal) {
  RoutineTrace rt("FileOpenTruncated", name ? name : "");
  const int fd = OpenForWritingAt(dirfd, name, 0, refusal);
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

FILE* FileOpenLocked(const char* name, int waitMs, OpenRefusal* refusal) {
  RoutineTrace rt("FileOpenLocked", name ? name : "");
  const int fd = OpenForWriting(name, 0, refusal);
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

FILE* FileOpenNoFifo(const char* name, bool append, OpenRefusal* refusal) {
  RoutineTrace rt("FileOpenNoFifo", name ? name : "");
  const int fd = OpenForWriting(name, append ? O_APPEND : 0, refusal);
  if (fd < 0) return rt.ExitPtr<FILE>(nullptr, 1);
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!append && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A run reading the file holds a shared lock on it while it has it
    // open: emptying it under that run would pull its data away.
    err = errno == EINTR ? EWOULDBLOCK : errno;
  } else if (!append && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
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

int CutBack(FILE* stream, uint64_t whole) {
  if (stream == nullptr) return -1;
  __fpurge(stream);
  const int fd = ::fileno(stream);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (static_cast<uint64_t>(st.st_size) <= whole) return -1;
  return ::ftruncate(fd, static_cast<off_t>(whole)) == 0 ? 0 : errno;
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
