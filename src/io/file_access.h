// File access wrappers shared by every part of the library that touches a file:
// thin layers over the standard streams that trace entry and exit and turn each
// outcome into one result convention.
//   FileOpenMode: the stream, or nullptr (nothing reported).
//   FileClose:    0, or -1 when the close failed.
//   FileRead, LineRead: 0, -1 at end of file, else the system error number.
//   FileWrite:    0, else the system error number (reported first).
#pragma once
#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/context_slot.h"

// Opens `name` with a standard open mode ("w", "wt", "wb", "ab", "rb", ...).
FILE* FileOpenMode(const char* name, const char* mode);

// Why a name that exists was not opened for writing.
enum class OpenRefusal : uint8_t {
  kNone,
  kForeignLink,  // a symbolic link of another user
  kNotRegular,   // a FIFO, socket, block device or other special file
  kSameFile,     // the file another output of the call in progress writes
};

// The refusal as words for a message ("a symbolic link of another user", ...).
const char* RefusalText(OpenRefusal refusal);

// The files the call in progress writes from its start to its end (the output
// file, and the outputs a host writes beside it), by device and inode: every
// opening for writing refuses one of them (OpenRefusal::kSameFile), so two
// outputs of one call never write the same file whatever names they were given.
struct CallOutputs {
  static constexpr size_t kMax = 8;
  struct Entry {
    dev_t dev;
    ino_t ino;
    char name[256];  // the name it was opened under, for messages
  };
  Entry entries[kMax];
  size_t count = 0;
  const char* sameAs = nullptr;  // the output the last kSameFile refusal met
};
// The outputs of the call in progress (a standby instance outside a call,
// see base/context_slot.h).
inline CallOutputs& CurrentCallOutputs() { return ContextSlot<CallOutputs>::Get(); }

// Adds the regular file open at `fd`, opened under `name`, to the call's
// outputs; anything else (a device, standard output) is not kept. A call
// has at most three outputs held open (the output file, --jsonl, a history
// database); past kMax a file would not be added (false).
bool AddCallOutput(int fd, const char* name);

// Takes the file open at `fd` out of the call's outputs (before it is closed).
void RemoveCallOutput(int fd);

// The name of the call's output that is the file open at `fd`, or nullptr.
const char* CallOutputOf(int fd);

// " (NAME)", naming the output the last kSameFile refusal met, for a message
// after RefusalText; "" when there was none.
const char* SameFileNote();

// True when the open files `a` and `b` are one regular file (device and inode).
bool SameRegularFile(int a, int b);

// A host's output held open across calls, named for messages.
struct HostOutput {
  int fd = -1;
  const char* name = "";
};

// Opens `name` (relative to the directory open at `dirfd`, or AT_FDCWD) for
// writing: open(2) `flags` plus O_WRONLY, O_CREAT and O_CLOEXEC, never
// O_TRUNC (callers empty the file once they hold it). The one routine every
// file the library and its tools write goes through:
//  - a symbolic link that belongs to another user is not followed: a link
//    planted at the name in a shared directory must not make us overwrite its
//    target. A link of the process's own user is followed (the rule Linux
//    applies in sticky directories); a new file is created without following
//    any link;
//  - only a regular file or a character device (/dev/null) is written: a
//    FIFO is opened without waiting for a reader and, like a socket or a block
//    device, refused at once;
//  - a file that is one of the call's outputs (CurrentCallOutputs) is refused.
// The descriptor (blocking unless `flags` has O_NONBLOCK), or -1 with errno
// set and `*refusal` saying why a name that exists was refused (kNone for any
// other failure, such as EISDIR for a directory).
int OpenForWritingAt(int dirfd, const char* name, int flags, OpenRefusal* refusal);
inline int OpenForWriting(const char* name, int flags, OpenRefusal* refusal) {
  return OpenForWritingAt(AT_FDCWD, name, flags, refusal);
}

// Opens the directory `name` for OpenForWritingAt, creating it (mode 0777
// less the umask) when missing, with the same rule for a symbolic link at the
// name: followed only when it is the process's own user's. The descriptor, or
// -1 with errno set (`*refusal` kForeignLink for another user's link).
int OpenDirectoryForWriting(const char* name, OpenRefusal* refusal);

// Opens `name` for reading only if it is a regular file: a FIFO, socket,
// device or directory is never waited on nor read (`*notRegular` set, errno
// EINVAL). The stream ("rb"), or nullptr with errno set.
FILE* FileOpenRegular(const char* name, bool* notRegular);

// Opens `name` for writing under an exclusive advisory lock (flock), waiting
// up to `waitMs` milliseconds for another process to release it, and only then
// empties it: two processes writing the same file take turns instead of
// splicing their lines. nullptr with errno set when it cannot be opened, or
// with errno EWOULDBLOCK when the lock was not had in time. The lock goes with
// the stream's close. Opened through OpenForWriting (`*refusal` says why a
// name was refused).
FILE* FileOpenLocked(const char* name, int waitMs, OpenRefusal* refusal);

// Opens `name` for binary writing ("wb", or "ab" when `append`) through
// OpenForWriting. A regular file that another open file holds a shared lock
// (flock) on, as a run reading it does, is not emptied: nullptr with errno
// EWOULDBLOCK.
FILE* FileOpenNoFifo(const char* name, bool append, OpenRefusal* refusal);

// Opens `name` for writing as mode "w" does (created or emptied), through
// OpenForWritingAt: nullptr with errno set (`*refusal` says why a name was
// refused), nothing emptied then.
FILE* FileOpenTruncatedAt(int dirfd, const char* name, OpenRefusal* refusal);
inline FILE* FileOpenTruncated(const char* name, OpenRefusal* refusal) {
  return FileOpenTruncatedAt(AT_FDCWD, name, refusal);
}

// After a failed write: drops what `stream` still buffers (a later flush
// would append it after the cut) and, when it is a regular file longer than
// `whole` bytes, cuts it back to them, so it ends at its last whole line or
// object. 0 when cut, -1 when there was nothing to cut, else the error number.
int CutBack(FILE* stream, uint64_t whole);

// Closes `stream`; a null stream gives 0. The process's standard streams are
// flushed, never closed: a library must not close its host's stdin/stdout/stderr.
int FileClose(FILE* stream);

// Reads exactly `length` bytes as one item: 0 when all arrived, -1 at end of
// file (a short read counts as nothing), otherwise the system error number.
int FileRead(void* buffer, size_t length, FILE* stream);

// Moves the position of `stream` by `offset` bytes from the current position;
// 0, or the system error number.
int FileSeek(FILE* stream, long offset);

// Reads one line of at most `size - 1` characters into `buffer`, dropping a
// trailing line feed: 0, -1 at end of file, otherwise the system error number.
int LineRead(char* buffer, int size, FILE* stream);

// Writes `length` bytes as one item. A length of 0 writes nothing and gives 0.
// On failure reports it through FileError under `name` and returns the error number.
int FileWrite(const void* buffer, size_t length, FILE* stream, const char* name);

// Closes a stream through FileClose when it goes out of scope.
struct FileCloser {
  void operator()(FILE* stream) const { FileClose(stream); }
};

// An open stream owned by one scope.
using FileHandle = std::unique_ptr<FILE, FileCloser>;
