// Saving snapshots to the snapshot file and reading them back.
#include "acquire/server/snap_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "acquire/mon_info.h"
#include "acquire/server/snap_buffer.h"
#include "acquire/server/snap_state.h"
#include "io/file_access.h"
#include "io/file_errors.h"
#include "io/snap_save_file.h"
#include "base/diag.h"
#include "base/status.h"
#include "acquire/source_options.h"
#include "stream/stream_element.h"
#include "stream/stream_walker.h"

namespace {

// Length of a snapshot's first element header.
constexpr uint32_t kSnapHeaderSize = 8;

// The 32-bit word at the start of `p` (the byte order of this machine).
uint32_t LoadWord(const unsigned char* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Appends `text` (at most `n` characters) to `out`, keeping the terminator
// within `size`; characters that would leave the current directory become '_'.
void AppendName(char* out, size_t size, const char* text, size_t n) {
  size_t len = std::strlen(out);
  for (size_t i = 0; i < n && text[i] != '\0' && len + 1 < size; ++i) {
    char c = text[i];
    out[len++] = (c == '/' || c == '\\') ? '_' : c;
  }
  out[len] = '\0';
}

// Bytes left to read in `in` when it is a regular file; -1 when that cannot be
// known (a pipe, standard input from a terminal).
int64_t BytesLeft(FILE* in) {
  struct stat st;
  if (in == nullptr || fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  long pos = std::ftell(in);
  if (pos < 0 || pos > st.st_size) return -1;
  return static_cast<int64_t>(st.st_size) - pos;
}

// Reads the rest of the pending snapshot (after its size word) from `in` into
// f.staged as it arrives, a chunk at a time: 0, -1 when the input ends first,
// else the system error number.
int StageSnapshot(SnapFileState& f, FILE* in) {
  constexpr size_t kChunk = 1 << 20;
  f.staged.resize(4);
  std::memcpy(f.staged.data(), &f.sizeWord, sizeof f.sizeWord);
  while (f.staged.size() < f.total) {
    const size_t have = f.staged.size();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, f.total - have));
    f.staged.resize(have + want);
    int rc = FileRead(f.staged.data() + have, want, in);
    if (rc != 0) {
      f.staged.clear();
      return rc;
    }
  }
  return 0;
}

// Reports a snapshot's data that could not be read whole (`rc` -1: the input
// ended inside it; else the system error number); the bad-file status.
int SnapshotReadFailed(const char* name, const SnapFileState& f, int rc) {
  if (rc == -1) {
    ReportErrorF("ReadSnapFile",
                 "Snapshot file %s ends inside snapshot %u (%" PRIu64 " bytes announced)", name,
                 f.snapshotsRead + 1, f.total);
  } else {
    FileError(name, "reading snapshot file", rc);
  }
  return kStatusSourceError;
}

// Checks the size word of the pending snapshot just read (`left`: the bytes
// of the input after it, -1 when not known) and makes it pending: 0, or the
// bad-file status after reporting.
int CheckSizeWord(const SnapContext& cx, const char* name, uint32_t capacity, int64_t left, bool regular) {
  SnapFileState& f = cx.snap.file;
  f.total = uint64_t{f.sizeWord} + kSnapHeaderSize;
  f.headerPending = false;
  TraceF(6, "ReadSnapFile", "Reading %" PRIu64 " bytes from Snapshot file", f.total);
  // Every snapshot is a group holding at least one element: a size word
  // too small for one (a run of zero bytes, a sparse or endless input) is
  // where the usable data ends, not a snapshot to skip.
  if (f.sizeWord < kSnapHeaderSize) {
    ReportErrorF("ReadSnapFile",
                 "Bad snapshot file %s: snapshot %u at offset %" PRIu64
                 " has size %u, too small to hold a group; no usable data follows",
                 name, f.snapshotsRead + 1, f.offset, f.sizeWord);
    return kStatusSourceError;
  }
  // An untrusted size word: the whole length must fit 32 bits and, from a
  // pipe, the largest buffer the growth limit allows. A regular file's
  // snapshot is believed as far as the file holds it (checked below; the
  // file's size was checked against the snapshot file limit at open).
  uint64_t ceiling = regular ? uint64_t{UINT32_MAX} : SnapBufferCeiling(capacity);
  if (f.total > UINT32_MAX || f.total > ceiling) {
    ReportErrorF("ReadSnapFile",
                 "Bad snapshot file %s: snapshot %u claims %" PRIu64
                 " bytes, more than the snapshot buffer may grow to (%" PRIu64 ")",
                 name, f.snapshotsRead + 1, f.total, ceiling);
    return kStatusSourceError;
  }
  // A file that cannot hold the snapshot it announces is refused before the
  // buffer is grown for it.
  if (left >= 0 && f.total - 4 > static_cast<uint64_t>(left)) {
    ReportErrorF("ReadSnapFile",
                 "Snapshot file %s ends inside snapshot %u (%" PRIu64 " bytes announced)", name,
                 f.snapshotsRead + 1, f.total);
    return kStatusSourceError;
  }
  return 0;
}

// Takes a shared lock on a regular input file, so that another run's first
// save does not empty it while it is read (that run refuses the save); the
// lock goes with the file's close. A file whose lock cannot be had is read
// all the same.
void LockInput(FILE* in) {
  if (in != nullptr && in != stdin) ::flock(fileno(in), LOCK_SH | LOCK_NB);
}

// Reads `length` bytes at `offset` of `fd` into `dest`, in windows of at most
// kReadWindow bytes; *got says how many came. 0; -1 when the file ended first
// (cut short, also by another process meanwhile); else the system error number.
int ReadAt(int fd, unsigned char* dest, uint64_t length, uint64_t offset, uint64_t* got) {
  constexpr uint64_t kReadWindow = 8u << 20;
  *got = 0;
  while (*got < length) {
    const size_t want = static_cast<size_t>(std::min(kReadWindow, length - *got));
    const ssize_t n = ::pread(fd, dest + *got, want, static_cast<off_t>(offset + *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno != 0 ? errno : EIO;
    if (n == 0) return -1;
    *got += static_cast<uint64_t>(n);
  }
  return 0;
}

// The size of regular file `fd` now, -1 when it cannot be had.
int64_t FileSizeNow(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// Counts the pending snapshot as read: 0.
int SnapshotRead(const SnapContext& cx) {
  SnapFileState& f = cx.snap.file;
  cx.info.sourceProgress += f.total;
  f.offset += f.total;
  f.headerPending = true;
  f.snapshotsRead += 1;
  f.lastLength = static_cast<uint32_t>(f.total);
  f.pieceContinued = false;
  f.pieceNextElement = 0;
  return 0;
}

// True when an element of the collected group starts records of its own, by
// the rule the stream splitter cuts records at; its other elements (values,
// and groups such as the time stamp or the switch settings) belong to the
// stream's own record.
bool StartsRecords(const ElemHeader& h) { return h.element < kElemFirstData && IsRecordGroup(h.element); }

// Reports an element that does not lie within the pending snapshot: the
// bad-file status.
int ElementOverruns(const SnapFileState& f, const char* name, uint64_t at) {
  ReportErrorF("ReadSnapFile",
               "Bad snapshot file %s: the element at offset %" PRIu64 " overruns snapshot %u (which ends at %" PRIu64 ")",
               name, at, f.snapshotsRead + 1, f.end);
  return kStatusSourceError;
}

// Element headers of the pending snapshot, read a block at a time, so that a
// walk over many small elements makes few reads.
class HeaderReader {
 public:
  HeaderReader(const SnapFileState& file, const char* name, int fd) : file_(file), name_(name), fd_(fd) {}

  // The header at file offset `at`, checked to lie within the snapshot with
  // its element: 0, or the bad-file status after reporting.
  int Read(uint64_t at, ElemHeader* h) {
    const SnapFileState& f = file_;
    if (f.end < at || f.end - at < kSnapHeaderSize) return ElementOverruns(f, name_, at);
    if (at < blockAt_ || at - blockAt_ + kSnapHeaderSize > block_.size()) {
      block_.resize(static_cast<size_t>(std::min<uint64_t>(kBlock, f.end - at)));
      uint64_t got = 0;
      const int rc = ReadAt(fd_, block_.data(), block_.size(), at, &got);
      if (rc != 0) {
        block_.clear();
        return SnapshotReadFailed(name_, f, rc);
      }
      blockAt_ = at;
    }
    *h = ReadElemHeader(block_.data() + (at - blockAt_));
    if (uint64_t{h->size} + kSnapHeaderSize > f.end - at) return ElementOverruns(f, name_, at);
    return 0;
  }

 private:
  static constexpr uint64_t kBlock = 64 << 10;
  const SnapFileState& file_;  // the snapshot file being read
  const char* name_;
  int fd_;
  std::vector<unsigned char> block_;
  uint64_t blockAt_ = 0;
};

// The header at file offset `at` of the pending snapshot, read on its own.
int ReadChildHeader(const SnapContext& cx, const char* name, int fd, uint64_t at, ElemHeader* h) {
  HeaderReader reader(cx.snap.file, name, fd);
  return reader.Read(at, h);
}

// Moves the piece position to the next record-starting group of the pending
// snapshot (its other elements went out with the first piece) and notes its element; at the
// snapshot's end the snapshot is counted as read. 0, or the bad-file status.
int FindNextGroup(const SnapContext& cx, const char* name, int fd) {
  SnapFileState& f = cx.snap.file;
  while (f.pieceAt < f.end) {
    ElemHeader h;
    const int rc = ReadChildHeader(cx, name, fd, f.pieceAt, &h);
    if (rc != 0) return rc;
    if (StartsRecords(h)) {
      f.pieceNextElement = h.element;
      return 0;
    }
    f.pieceAt += uint64_t{h.size} + kSnapHeaderSize;
  }
  // The last piece: the snapshot is read; the piece is what the buffer holds.
  const uint32_t pieceLength = f.lastLength;
  const bool continued = f.pieceContinued;
  SnapshotRead(cx);
  f.pieced = false;
  f.firstPieceGiven = false;
  f.pieceContinued = continued;
  f.lastLength = pieceLength;
  return 0;
}

// Puts a piece's header (its children's length, the snapshot's own type and
// element) at the start of the buffer.
void PutPieceHeader(const SnapContext& cx, unsigned char* buffer, uint64_t childBytes) {
  const uint32_t size = static_cast<uint32_t>(childBytes);
  std::memcpy(buffer, &size, sizeof size);
  std::memcpy(buffer + 4, cx.snap.file.pieceHead, sizeof cx.snap.file.pieceHead);
}

// The buffer cannot hold the next piece: it is to grow to `need` bytes.
int PieceNeedsRoom(const SnapContext& cx, const char* name, uint64_t need) {
  cx.snap.file.need = need;
  FileNoteError(name, "Insufficient memory. Use /m.");
  return kStatusFileBufferSmall;
}

// The first piece of a pieced snapshot: its header and every element of the
// collected group that starts no record (the stream's own record), wherever in
// the group it stands. 0, 2 (the buffer is too small), or the bad-file status.
int ReadFirstPiece(const SnapContext& cx, const char* name, unsigned char* buffer, uint32_t capacity, int fd) {
  SnapFileState& f = cx.snap.file;
  const uint64_t start = f.offset + kSnapHeaderSize;
  uint64_t own = 0;         // bytes of the elements that start no record
  uint64_t leadEnd = start;  // end of the run of them the group starts with
  bool scattered = false;    // some stand after a group
  bool anyGroup = false;
  uint64_t firstGroup = f.end;
  HeaderReader headers(cx.snap.file, name, fd);
  for (uint64_t at = start; at < f.end;) {
    ElemHeader h;
    const int rc = headers.Read(at, &h);
    if (rc != 0) return rc;
    const uint64_t whole = uint64_t{h.size} + kSnapHeaderSize;
    if (!StartsRecords(h)) {
      own += whole;
      if (anyGroup) scattered = true;
      else leadEnd = at + whole;
    } else if (!anyGroup) {
      anyGroup = true;
      firstGroup = at;
    }
    at += whole;
  }
  if (kSnapHeaderSize + own > capacity) return PieceNeedsRoom(cx, name, kSnapHeaderSize + own);
  PutPieceHeader(cx, buffer, own);
  uint64_t got = 0;
  uint64_t pos = leadEnd - start;
  int rc = ReadAt(fd, buffer + kSnapHeaderSize, pos, start, &got);
  for (uint64_t at = leadEnd; rc == 0 && scattered && at < f.end;) {
    ElemHeader h;
    const int hrc = headers.Read(at, &h);
    if (hrc != 0) return hrc;
    const uint64_t whole = uint64_t{h.size} + kSnapHeaderSize;
    if (!StartsRecords(h)) {
      rc = ReadAt(fd, buffer + kSnapHeaderSize + pos, whole, at, &got);
      pos += whole;
    }
    at += whole;
  }
  if (rc != 0) return SnapshotReadFailed(name, f, rc);
  f.firstPieceGiven = true;
  f.lastLength = static_cast<uint32_t>(kSnapHeaderSize + own);
  f.pieceContinued = false;
  f.pieceAt = firstGroup;
  return FindNextGroup(cx, name, fd);
}

// The next piece of a pieced snapshot: the groups from the piece position on
// that fit the read window together (at least one, however large). 0, 2 (the
// buffer is too small), or the bad-file status.
int ReadNextPiece(const SnapContext& cx, const char* name, unsigned char* buffer, uint32_t capacity, int fd) {
  SnapFileState& f = cx.snap.file;
  ElemHeader h;
  int rc = ReadChildHeader(cx, name, fd, f.pieceAt, &h);
  if (rc != 0) return rc;
  const uint64_t first = uint64_t{h.size} + kSnapHeaderSize;
  const uint64_t want = std::max(first, std::min(f.end - f.pieceAt, SnapFileWindow()));
  if (kSnapHeaderSize + want > capacity) return PieceNeedsRoom(cx, name, kSnapHeaderSize + want);
  uint64_t got = 0;
  rc = ReadAt(fd, buffer + kSnapHeaderSize, want, f.pieceAt, &got);
  if (rc != 0) return SnapshotReadFailed(name, f, rc);
  // Whole groups only: a piece ends before an element it does not hold
  // entirely, and before one that starts no record.
  uint64_t used = 0;
  while (want - used >= kSnapHeaderSize) {
    const ElemHeader child = ReadElemHeader(buffer + kSnapHeaderSize + used);
    const uint64_t whole = uint64_t{child.size} + kSnapHeaderSize;
    if (!StartsRecords(child) || whole > want - used) break;
    used += whole;
  }
  if (used < first) used = first;  // the first group was checked against the snapshot
  PutPieceHeader(cx, buffer, used);
  f.lastLength = static_cast<uint32_t>(kSnapHeaderSize + used);
  f.pieceContinued = true;
  f.pieceAt += used;
  return FindNextGroup(cx, name, fd);
}

// ReadSnapFile for a regular file: each snapshot read at its offset with
// pread into the buffer. A file cut short meanwhile, by this process or
// another, is a reported short read.
int ReadRegularSnapshot(const SnapContext& cx, const char* name, unsigned char* buffer, uint32_t capacity, int fd) {
  SnapFileState& f = cx.snap.file;
  uint64_t got = 0;
  if (f.headerPending) {
    unsigned char word[4];
    int rc = ReadAt(fd, word, sizeof word, f.offset, &got);
    if (rc == -1 && got == 0) {
      const int64_t size = FileSizeNow(fd);
      if (size < 0 || static_cast<uint64_t>(size) >= f.offset) return -1;
      ReportErrorF("ReadSnapFile",
                   "Snapshot file %s was cut to %" PRId64 " bytes while read, before snapshot %u at offset %" PRIu64,
                   name, size, f.snapshotsRead + 1, f.offset);
      return kStatusSourceError;
    }
    if (rc == -1) {
      ReportErrorF("ReadSnapFile", "Snapshot file %s ends inside the size word of snapshot %u",
                   name, f.snapshotsRead + 1);
      return kStatusSourceError;
    }
    if (rc != 0) {
      FileError(name, "reading", rc);
      return kStatusSourceError;
    }
    f.sizeWord = LoadWord(word);
    const int64_t size = FileSizeNow(fd);
    const int64_t left = size < 0 ? -1 : std::max<int64_t>(size - static_cast<int64_t>(f.offset) - 4, 0);
    rc = CheckSizeWord(cx, name, capacity, left, true);
    if (rc != 0) return rc;
    // A collected stream larger than the buffer and the read window is handed
    // out in pieces rather than read whole: memory stays bounded by the
    // window, whatever the file holds.
    if (f.total > capacity && f.total > SnapFileWindow()) {
      unsigned char head[kSnapHeaderSize];
      rc = ReadAt(fd, head, sizeof head, f.offset, &got);
      if (rc != 0) return SnapshotReadFailed(name, f, rc);
      const ElemHeader h = ReadElemHeader(head);
      if (h.type == kTypeGroup && h.element == kElemCollected) {
        f.pieced = true;
        f.firstPieceGiven = false;
        f.end = f.offset + f.total;
        std::memcpy(f.pieceHead, head + 4, sizeof f.pieceHead);
      }
    }
  }
  if (f.pieced) {
    return f.firstPieceGiven ? ReadNextPiece(cx, name, buffer, capacity, fd)
                             : ReadFirstPiece(cx, name, buffer, capacity, fd);
  }
  if (f.total > capacity) {
    f.need = f.total;
    FileNoteError(name, "Insufficient memory. Use /m.");
    return kStatusFileBufferSmall;
  }
  std::memcpy(buffer, &f.sizeWord, sizeof f.sizeWord);
  const int rc = ReadAt(fd, buffer + 4, f.total - 4, f.offset + 4, &got);
  if (rc != 0) return SnapshotReadFailed(name, f, rc);
  return SnapshotRead(cx);
}

}  // namespace

void SnapFileName(char* out, size_t size, const char* node, const char* instanceField) {
  if (size == 0) return;
  out[0] = '\0';
  AppendName(out, size, "dx.", 3);
  if (node != nullptr && node[0] != '\0') {
    AppendName(out, size, node, std::strlen(node));
    AppendName(out, size, ".", 1);
  }
  // The first 8 characters, cut at the first blank in positions 2 to 8.
  size_t n = 0;
  while (n < 8 && instanceField[n] != '\0' && !(n >= 1 && instanceField[n] == ' ')) ++n;
  AppendName(out, size, instanceField, n);
  AppendName(out, size, ".snp", 4);
}

int SaveSnapshot(const SnapContext& cx, const unsigned char* buffer, uint32_t capacity) {
  RoutineTrace rt("SaveSnapshot");
  if (capacity < kSnapHeaderSize) {
    ReportErrorF("SaveSnapshot", "snapshot buffer of %u bytes holds no snapshot", capacity);
    return rt.Exit(kStatusSourceError);
  }
  uint64_t length = uint64_t{LoadWord(buffer)} + kSnapHeaderSize;
  if (length > capacity) {
    ReportErrorF("SaveSnapshot",
                 "snapshot of %" PRIu64 " bytes is larger than the snapshot buffer (%u)", length,
                 capacity);
    return rt.Exit(kStatusSourceError);
  }
  char name[64];
  SnapFileName(name, sizeof name, cx.options.nodeName, cx.info.instanceInfo.server_instance_name);
  cx.info.outSize = static_cast<uint32_t>(length);
  int rc = SnapFileOpenWrite(name);
  if (rc == 0) {
    rc = SnapFileWrite(name, buffer, static_cast<size_t>(length));
    int closed = SnapFileClose(name);
    if (rc == 0 && closed != 0) {
      FileError(name, "closing", 0);
      rc = kSaveFileFailed;
    }
  }
  if (rc != 0) {
    // The save file is a copy; the snapshot's records are still delivered,
    // and the run ends with a failure once they are.
    NoteDeferredFailure(&cx.info.deferred, LossKind::kSnapshotSave, ReadStatusOf(rc));
    return rt.Exit(0);
  }
  cx.snap.file.snapshotsWritten += 1;
  return rt.Exit(0);
}

int ReadSnapFile(const SnapContext& cx, const char* name, unsigned char* buffer, uint32_t capacity) {
  RoutineTrace rt("ReadSnapFile", name);
  SnapFileState& f = cx.snap.file;
  FILE* in = SnapFileStream();
  if (f.regular && in != nullptr) {
    return rt.Exit(ReadRegularSnapshot(cx, name, buffer, capacity, fileno(in)));
  }
  // Reading a pipe (standard input) may wait for its writer: the lines
  // already made go to the output file first.
  void (*const beforeWait)() = cx.options.beforeWait;
  if (BytesLeft(in) < 0 && beforeWait != nullptr) beforeWait();
  if (f.headerPending) {
    unsigned char word[4];
    // The first byte alone tells a clean end of file from a file cut inside
    // a size word.
    int rc = FileRead(word, 1, in);
    if (rc == -1) return rt.Exit(-1);
    if (rc == 0) rc = FileRead(word + 1, 3, in);
    if (rc == -1) {
      ReportErrorF("ReadSnapFile", "Snapshot file %s ends inside the size word of snapshot %u",
                   name, f.snapshotsRead + 1);
      return rt.Exit(kStatusSourceError);
    }
    if (rc != 0) {
      FileError(name, "reading", rc);
      return rt.Exit(kStatusSourceError);
    }
    f.sizeWord = LoadWord(word);
    rc = CheckSizeWord(cx, name, capacity, BytesLeft(in), false);
    if (rc != 0) return rt.Exit(rc);
  }
  // A snapshot larger than the buffer from a pipe is read ahead first, so the
  // buffer is not grown for data that never comes.
  if (f.total > capacity && f.staged.empty() && BytesLeft(in) < 0) {
    int rc = StageSnapshot(f, in);
    if (rc != 0) return rt.Exit(SnapshotReadFailed(name, f, rc));
  }
  // Checked on every call, so a buffer that is still too small after one
  // doubling is grown again before anything is read into it.
  if (f.total > capacity) {
    f.need = f.total;
    FileNoteError(name, "Insufficient memory. Use /m.");
    return rt.Exit(kStatusFileBufferSmall);
  }
  int rc = 0;
  if (!f.staged.empty()) {
    std::memcpy(buffer, f.staged.data(), static_cast<size_t>(f.total));
    std::vector<unsigned char>().swap(f.staged);
  } else {
    std::memcpy(buffer, &f.sizeWord, sizeof f.sizeWord);
    rc = FileRead(buffer + 4, static_cast<size_t>(f.total - 4), in);
  }
  if (rc != 0) return rt.Exit(SnapshotReadFailed(name, f, rc));
  return rt.Exit(SnapshotRead(cx));
}

void CloseSnapInput(const SnapContext& cx, const char* name) {
  SnapFileState& f = cx.snap.file;
  if (f.opened) SnapFileClose(name);
  f.opened = false;
  f.regular = false;
  f.failed = 0;
  f.headerPending = true;
  f.sizeWord = 0;
  f.total = 0;
  f.offset = 0;
  f.pieced = false;
  f.firstPieceGiven = false;
  f.pieceContinued = false;
  f.pieceNextElement = 0;
  std::vector<unsigned char>().swap(f.staged);
}

namespace {

// A byte count from environment variable `name`: `fallback` when it is unset,
// not a whole number, or 0 where 0 is not allowed.
uint64_t EnvBytes(const char* name, uint64_t fallback, bool zeroAllowed) {
  const char* text = std::getenv(name);
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  errno = 0;
  const unsigned long long bytes = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-' || (bytes == 0 && !zeroAllowed)) return fallback;
  return bytes;
}

}  // namespace

uint64_t SnapFileLimit() { return EnvBytes(kSnapFileLimitEnv, kSnapFileLimitDefault, true); }

uint64_t SnapFileWindow() { return EnvBytes(kSnapFileWindowEnv, kSnapFileWindowDefault, false); }

int InputSnap(const SnapContext& cx, const char* name, unsigned char* buffer, uint32_t capacity) {
  RoutineTrace rt("InputSnap", name);
  SnapFileState& f = cx.snap.file;
  // After a failure the file is not read again in this run: the same status
  // comes back (without a second report) until the next run starts afresh.
  if (f.failed != 0) return rt.Exit(f.failed);
  if (!f.opened) {
    int rc = SnapFileOpenRead(name);
    if (rc != 0) {
      f.failed = TerminalError(rc);
      return rt.Exit(f.failed);
    }
    f.opened = true;
    f.headerPending = true;
    FILE* in = SnapFileStream();
    struct stat st;
    f.regular = in != nullptr && in != stdin && ::fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode);
    if (f.regular) {
      // A saved file is read at whatever size it has, up to a sanity limit
      // (not the snapshot buffer's growth limit: its snapshots are read only
      // as far as the file holds them).
      const uint64_t limit = SnapFileLimit();
      if (static_cast<uint64_t>(st.st_size) > limit) {
        ReportErrorF("InputSnap",
                     "Snapshot file %s is %" PRIu64 " bytes, more than the snapshot file limit of %" PRIu64
                     " bytes (%s); not read",
                     name, static_cast<uint64_t>(st.st_size), limit, kSnapFileLimitEnv);
        CloseSnapInput(cx, name);
        f.failed = TerminalError(kStatusSourceError);
        return rt.Exit(f.failed);
      }
      LockInput(in);
    }
  }
  int rc = ReadSnapFile(cx, name, buffer, capacity);
  if (rc == -1) {
    f.opened = false;
    f.regular = false;
    if (SnapFileClose(name) != 0) {
      FileError(name, "closing", 0);
      f.failed = TerminalError(4);
      return rt.Exit(f.failed);
    }
    return rt.Exit(-1);
  }
  if (rc >= 4) {
    // The file cannot be read on: release it and end the run.
    CloseSnapInput(cx, name);
    f.failed = TerminalError(rc);
    return rt.Exit(f.failed);
  }
  return rt.Exit(rc);
}
