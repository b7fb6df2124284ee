// The named pipe an event monitor writes into: a FIFO in the file system in
// place of a Windows named pipe. PipeCreate makes (or reuses) the FIFO,
// PipeOpenNew waits for the writer, PipeRead reads whole lengths, and
// PipeCloseNew closes it and removes a FIFO this process made.
#pragma once
#include <string>

// One named pipe.
struct NamedPipe {
  std::string name;      // path of the FIFO
  int fd = -1;           // read end once a writer has connected; -1 before
  bool created = false;  // this process made the FIFO (removed on close)
  int lastErrno = 0;     // error number of the last failed call (0: none)
  // Called when a read finds no data yet and is about to wait for the
  // writer (installed by the reader's owner; may be null).
  void (*beforeWait)() = nullptr;
};

// Makes a FIFO at `name`, readable and writable by its owner and group only
// (no world write), or reuses a FIFO that is already there. Any other kind of
// file at the path is refused and left as it is. True on success; on failure
// pipe->lastErrno says why (EEXIST when another kind of file is there).
bool PipeCreate(NamedPipe* pipe, const char* name);

// Opens the FIFO for reading; blocks until a writer opens it. True on success.
bool PipeOpenNew(NamedPipe* pipe);

// Closes the read end and removes the FIFO when this process made it. True
// when both succeeded (a pipe that was never opened closes successfully).
bool PipeCloseNew(NamedPipe* pipe);

// Reads exactly `length` bytes unless the writer closes the pipe first:
// returns the bytes read (fewer than `length` only at the end of the data),
// or -1 on a read failure. A length below 1 reports
// "read of %ld bytes attempted" and returns 0.
long PipeRead(void* dest, long length, NamedPipe* pipe);

// One read of at most `length` bytes: the bytes read, 0 at the end of the
// data (the writer closed the pipe), -1 on failure. Interrupted reads are retried.
long PipeReadSub(void* dest, long length, NamedPipe* pipe);

// Reads and discards `length` bytes: 0 when they all arrived, -1 otherwise.
int PipeSeekNew(NamedPipe* pipe, long length);
