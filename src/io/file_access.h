// File access wrappers shared by every part of the library that touches a file:
// thin layers over the standard streams that trace entry and exit and turn each
// outcome into one result convention.
//   FileOpenMode: the stream, or nullptr (nothing reported).
//   FileClose:    0, or -1 when the close failed.
//   FileRead, LineRead: 0, -1 at end of file, else the system error number.
//   FileWrite:    0, else the system error number (reported first).
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>

// Opens `name` with a standard open mode ("w", "wt", "wb", "ab", "rb", ...).
FILE* FileOpenMode(const char* name, const char* mode);

// Opens `name` for writing (open(2) `flags` plus O_WRONLY, O_CREAT and O_CLOEXEC;
// never O_TRUNC: callers empty the file once they hold it) without following
// a symbolic link that belongs to another user: a link planted at the name in
// a shared directory must not make us overwrite its target. A link of the
// process's own user is followed (the rule Linux applies in sticky
// directories); a new file is created without following any link. The
// descriptor, or -1 with errno set; EACCES and `*foreignLink` set for a link
// of another user.
int OpenForWriting(const char* name, int flags, bool* foreignLink);

// Opens `name` for writing under an exclusive advisory lock (flock), waiting
// up to `waitMs` milliseconds for another process to release it, and only then
// empties it: two processes writing the same file take turns instead of
// splicing their lines. nullptr with errno set when it cannot be opened, or
// with errno EWOULDBLOCK when the lock was not had in time. The lock goes with
// the stream's close. A symbolic link of another user at `name` is not
// followed (OpenForWriting): nullptr with errno EACCES and `*foreignLink` set.
FILE* FileOpenLocked(const char* name, int waitMs, bool* foreignLink);

// Opens `name` for binary writing ("wb", or "ab" when `append`) only if it is
// a regular file, a device such as /dev/null, or does not exist yet: a FIFO,
// socket or directory at the path is never waited on nor written. nullptr when
// it cannot be opened (errno set) or is none of those (`*refused` set,
// nothing written or emptied). A symbolic link of another user at `name` is
// not followed: nullptr with errno EACCES and `*foreignLink` set. A regular
// file that another open file holds a shared lock (flock) on, as a run
// reading it does, is not emptied: nullptr with errno EWOULDBLOCK.
FILE* FileOpenNoFifo(const char* name, bool append, bool* refused, bool* foreignLink);

// Opens `name` for writing as mode "w" does (created or emptied), through
// OpenForWriting: nullptr with errno set (EACCES and `*foreignLink` for a
// symbolic link of another user), nothing emptied then.
FILE* FileOpenTruncated(const char* name, bool* foreignLink);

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
