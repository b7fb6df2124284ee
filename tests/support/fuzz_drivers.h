// Drivers shared by the robustness tests (tests/*_fuzz_test.cpp) and the
// libFuzzer harnesses (tests/fuzz/): exactly sized input and record buffers,
// quiet standard streams, the simulated instance's snapshots, and the two
// in-process walks of untrusted input: a monitor stream handed out record by
// record and printed, and a snapshot file read back as a run's input. No
// GoogleTest here: the harnesses link without it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acquire/mon_info.h"
#include "stream/record_init.h"

namespace fuzztest {

using Bytes = std::vector<uint8_t>;

// The input copied into a heap block of exactly its length, so a read even one
// byte past it is caught by AddressSanitizer (a vector may keep spare room).
// With `terminate` one NUL follows the bytes (a C string of exactly its length).
struct ExactCopy {
  ExactCopy(const uint8_t* bytes, size_t n, bool terminate = false)
      : size(n), data(new uint8_t[n + (terminate ? 1 : 0) == 0 ? 1 : n + (terminate ? 1 : 0)]) {
    if (n != 0) std::memcpy(data.get(), bytes, n);
    if (terminate) data[n] = 0;
  }
  explicit ExactCopy(const Bytes& b) : ExactCopy(b.data(), b.size()) {}
  const char* text() const { return reinterpret_cast<const char*>(data.get()); }
  size_t size;
  std::unique_ptr<uint8_t[]> data;
};

// While it lives, the library's writes through one of the C streams stdout or
// stderr (hex dumps of damaged input, unknown-type lines) go to /dev/null.
// Only the stream variable is switched (glibc lets a program assign it): the
// descriptors stay, so sanitizer reports are still seen.
class QuietStream {
 public:
  explicit QuietStream(FILE*& stream);
  ~QuietStream();
  QuietStream(const QuietStream&) = delete;
  QuietStream& operator=(const QuietStream&) = delete;

 private:
  FILE*& stream_;
  FILE* null_ = nullptr;
  FILE* saved_ = nullptr;
};

// The output file of a harness that runs a source: a temporary file made at
// the first call, with standard error quieted from then on. Ends the process
// when no file can be made.
FILE* HarnessOutput();

// A record buffer of exactly `capacity` bytes (a multiple of 8), handed to the
// library with that room: a write one byte past the capacity the library was
// told is caught by AddressSanitizer.
class ExactRecordBuffer {
 public:
  explicit ExactRecordBuffer(size_t capacity)
      : words_(new uint64_t[capacity / 8]()), capacity_(capacity / 8 * 8) {}
  ExactRecordBuffer(const ExactRecordBuffer&) = delete;
  ExactRecordBuffer& operator=(const ExactRecordBuffer&) = delete;
  void* data() { return words_.get(); }
  size_t capacity() const { return capacity_; }
  RecordSpan span() { return RecordSpan(words_.get(), capacity_); }

 private:
  std::unique_ptr<uint64_t[]> words_;
  size_t capacity_;
};

// Offsets of every element header of a stream (groups are entered; a header
// whose data run past `end` ends the walk of its level).
void HeaderOffsets(const Bytes& b, size_t begin, size_t end, std::vector<size_t>* out, int depth = 0);

// The snapshot of one object as the simulated instance answers it (version 8
// stream, a 1 MB buffer); empty when the instance refused it (*rc its result).
Bytes SimSnapshotOf(uint32_t objType, const char* name, bool health, int* rc = nullptr);

// Writes `size` bytes to the file `path`, replacing it; false when that failed.
bool WriteBytes(const char* path, const uint8_t* bytes, size_t size);

// Largest fixed part of any record type.
size_t LargestRecord();

// Hands out every record of a monitor stream as the snapshot reader does and
// prints each converted one. The case number picks the record buffer (roomy,
// tight for the largest record, too small for most), the output mode (DEL or
// not), the full trace (every 7th) and the input dump (every 11th).
class StreamWalk {
 public:
  StreamWalk();
  ~StreamWalk();
  StreamWalk(const StreamWalk&) = delete;
  StreamWalk& operator=(const StreamWalk&) = delete;

  // Walks `size` bytes at `data` (the caller's exactly sized copy) as case
  // `caseNo`; false when the walk did not end within one record per 8 bytes
  // (+16) or ReadStream gave a result other than 0, 1 or 2 (*why says which).
  bool Walk(const uint8_t* data, size_t size, bool health, uint32_t caseNo, std::string* why);

  const MonInfo& info() const { return info_; }
  long converted() const { return converted_; }  // records converted and printed
  long printedBytes() const;                     // bytes printed by the last walk

 private:
  ExactRecordBuffer roomy_{65536};
  ExactRecordBuffer tight_;
  ExactRecordBuffer small_{512};
  MonInfo info_;
  FILE* out_ = nullptr;
  long converted_ = 0;
};

// Reads a snapshot file back as a run's input, the way the main run does, every
// record printed. Runs in the current directory (it writes the file there).
class SnapFileRead {
 public:
  SnapFileRead();
  ~SnapFileRead();
  SnapFileRead(const SnapFileRead&) = delete;
  SnapFileRead& operator=(const SnapFileRead&) = delete;

  // Reads `bytes` as the run's snapshot file of source kind `kind` (snapshot or
  // health) as case `caseNo` (odd: CSV; every 11th: input dump; every 7th: full
  // trace). False when the run did not end within one record per 8 bytes (+64);
  // *status is 0 when every record was delivered, else the failure status.
  // With `exactFirst` the snapshot buffer starts exactly as long as the file's
  // first snapshot announces (when the file holds that much and it is not below
  // the smallest buffer), so a read past that snapshot is caught by
  // AddressSanitizer. With `throughPipe` the file is a pipe that holds the
  // bytes (read through /proc/self/fd; inputs above the pipe's 64 KB are
  // written to a regular file instead).
  bool Read(const uint8_t* bytes, size_t size, int32_t kind, uint32_t caseNo, int* status,
            bool exactFirst = false, bool throughPipe = false);

  long records() const { return records_; }  // records printed by all reads
  long printedBytes() const;                 // bytes printed by the last read
  uint32_t snapBufferSize() const { return snapBufferSize_; }  // the snapshot buffer the last read ended with

 private:
  FILE* out_ = nullptr;
  long records_ = 0;
  uint32_t snapBufferSize_ = 0;
};

// Clears what one source run leaves for the next in the source's own state
// (the kept instance data and data version) and resets the run options to
// their defaults, for a harness to set the source it runs. The call state is
// the caller's: a testsupport::TestContext made before this, alive until the
// run has ended.
void FreshSourceRun();

// Runs the source the run options (CurrentParms()) name the way the main run does,
// every record printed into `out` (rewound first): case `caseNo` picks CSV
// (odd), the input dump (every 11th) and the full trace (every 7th). False
// when the run did not end within `cap` records; *status is 0 when every
// record was delivered, else the failure status; *records counts the records
// printed.
bool RunSource(FILE* out, uint32_t caseNo, size_t cap, long* records, int* status);

}  // namespace fuzztest
