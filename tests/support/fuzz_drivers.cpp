/*
 * Drives untrusted bytes through the library in-process and records how far each case got and what
 * it printed. StreamWalk reads records with ReadStream into one of three exactly sized record
 * buffers and prints each converted one to a temporary file. SnapFileRead places the bytes in a
 * file or pipe, points the run options at it, and calls RunSource, which prints each record a
 * SourceDispatch gives until it stops. Both reset run options and call state per case and silence
 * stdout with QuietStream while the library runs. The case number selects output format, trace
 * level and input dump.
 */
#include "support/fuzz_drivers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "acquire/server/snap_buffer.h"
#include "acquire/source_options.h"
#include "acquire/server/snap_state.h"
#include "acquire/dispatch/source_dispatch.h"
#include "base/diag.h"
#include "output/line_printer.h"
#include "output/out_file.h"
#include "io/snap_save_file.h"
#include "sim/db2_exports.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/record.h"
#include "stream/record_desc.h"
#include "stream/stream_walker.h"
#include "support/test_context.h"

namespace fuzztest {

namespace {

// Bytes a pipe holds without a reader (Linux's default pipe size).
constexpr size_t kPipeBytes = 65536;

}  // namespace

// The stream variable is swapped only when /dev/null opens. Flushing first sends output still
// buffered for the real stream to it before the switch; without glibc nothing is changed.
QuietStream::QuietStream(FILE*& stream) : stream_(stream) {
#ifdef __GLIBC__
  null_ = std::fopen("/dev/null", "w");
  if (null_ != nullptr) {
    std::fflush(stream_);
    saved_ = stream_;
    stream_ = null_;
  }
#endif
}

// The saved stream is put back before /dev/null is closed, so the variable never points at a
// closed FILE.
QuietStream::~QuietStream() {
#ifdef __GLIBC__
  if (null_ != nullptr) {
    stream_ = saved_;
    std::fclose(null_);
  }
#endif
}

// Each header is 8 bytes: a 4-byte size, then a 2-byte type, in host order. Every header offset is
// recorded, even one whose data overrun end, which stops that level. Type 1 headers are entered up
// to depth 32, and collection stops at 100000 offsets. For example, a type 1 header at 0 with size
// 16 adds 0, walks [8, 24), then continues at 24.
void HeaderOffsets(const Bytes& b, size_t begin, size_t end, std::vector<size_t>* out, int depth) {
  size_t p = begin;
  while (p + 8 <= end && out->size() < 100000) {
    uint32_t size;
    uint16_t type;
    std::memcpy(&size, &b[p], 4);
    std::memcpy(&type, &b[p + 4], 2);
    out->push_back(p);
    // Here p + 8 <= end holds, so end - p - 8 cannot wrap.
    if (size > end - p - 8) return;
    if (type == 1 && depth < 32) HeaderOffsets(b, p + 8, p + 8 + size, out, depth + 1);
    p += 8 + size;
  }
}

Bytes SimSnapshotOf(uint32_t objType, const char* name, bool health, int* rc) {
  sqlma_one ma{};  // readable by an instance of either release
  ma.obj_num = 1;
  ma.obj_type = objType;
  std::strncpy(ma.object, name, SQLM_OBJECT_SZ - 1);
  Bytes buf(1 << 20);
  db2GetSnapshotData d{};
  d.piSqlmaData = &ma;
  d.poBuffer = buf.data();
  d.iBufferSize = static_cast<db2Int32>(buf.size());
  d.iVersion = SQLM_DBMON_VERSION9;
  d.iSnapshotClass = health ? SQLM_CLASS_HEALTH : SQLM_CLASS_DEFAULT;
  sqlca ca;
  const int r = db2GetSnapshot(db2Version810, &d, &ca);
  if (rc != nullptr) *rc = r;
  uint32_t size;
  std::memcpy(&size, buf.data(), 4);
  // The first word is the announced length of the data after 8 bytes. It is used only when the
  // call succeeded and that length fits in the 1 MiB buffer, so the resize only shrinks.
  if (r != 0 || size > buf.size() - 8) return {};
  buf.resize(size + 8);
  return buf;
}

bool WriteBytes(const char* path, const uint8_t* bytes, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // The flushed stream is false when opening or writing failed.
  return static_cast<bool>(f.flush());
}

size_t LargestRecord() {
  int n = 0;
  const RecordDesc* all = AllRecordDescs(&n);
  size_t largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max<size_t>(largest, all[i].fixedSize);
  return largest;
}

// The tight buffer is the largest fixed record size rounded up to a multiple of 8, plus 64: a
// largest size of 1001 gives 1008 + 64 = 1072 bytes.
StreamWalk::StreamWalk() : tight_((LargestRecord() + 7) / 8 * 8 + 64), out_(std::tmpfile()) {}

StreamWalk::~StreamWalk() {
  if (out_ != nullptr) std::fclose(out_);
}

long StreamWalk::printedBytes() const { return out_ != nullptr ? std::ftell(out_) : 0; }

bool StreamWalk::Walk(const uint8_t* data, size_t size, bool health, uint32_t caseNo,
                      std::string* why) {
  if (out_ == nullptr) {
    *why = "no temporary output file";
    return false;
  }
  // Successive case numbers rotate through the 65536-byte, tight and 512-byte buffers.
  ExactRecordBuffer* records[3] = {&roomy_, &tight_, &small_};
  ExactRecordBuffer& record = *records[caseNo % 3];
  testsupport::TestContext context;  // every case starts from a fresh call
  ResetParmsDefault(&CurrentParms());
  CurrentParms().headingOnTypeChange = 1;
  CurrentParms().type = health ? 3 : 2;
  CurrentParms().delFormat = (caseNo & 1) != 0 ? 1 : 0;
  CurrentParms().printInput = caseNo % 11 == 5 ? 1 : 0;
  ApplyRunOptions(CurrentParms());
  SetDebugLevel(caseNo % 7 == 3 ? 9 : 0);
  QuietStream quietOut(stdout);  // the input dump
  // Rewinding makes ftell in printedBytes measure where this walk's output ended.
  std::rewind(out_);
  info_.recordCount = 0;
  ResetEvtRecStat(&info_);
  ResetStream();
  bool ended = false;
  // Every record takes at least one 8-byte header of the input.
  const size_t cap = size / 8 + 16;
  for (size_t i = 0; i < cap && !ended; ++i) {
    const int16_t rc = ReadStream(record.span(), data, size);
    if (rc == 2) {
      ended = true;
      break;
    }
    if (rc != 0 && rc != 1) {
      *why = "ReadStream gave " + std::to_string(rc);
      SetDebugLevel(0);
      return false;
    }
    const auto* h = static_cast<const dxm_header*>(record.data());
    // As the source dispatch does, a record whose length word lies outside
    // its buffer (a bare switch entry handed out alone has none) is dropped.
    const bool fits = h->size >= sizeof(dxm_header) && h->size <= record.capacity();
    if (rc == 0 && fits) {
      ++converted_;
      ++info_.recordCount;
      CountRecordType(&info_, h->type);
      LinePrtEventRec(out_, record.data(), PrintPositionOf(&info_, record.data()));
    }
    // A zero next type marks the last record, so the walk ends after handling it.
    if (h->next_type == 0) ended = true;
    if (rc == 1 && !CurrentStream().collected) ended = true;  // a single refused group
  }
  SetDebugLevel(0);
  // When the cap was used up without an end, the walk fails with the cap in the reason.
  if (!ended) *why = "no end after " + std::to_string(cap) + " records";
  return ended;
}

FILE* HarnessOutput() {
  // Both are function-local statics, made at the first call and kept until the process exits, so
  // stderr stays quiet for the rest of the run.
  static FILE* out = std::tmpfile();
  static QuietStream quiet(stderr);
  if (out == nullptr) {
    std::fprintf(stderr, "dbprobe fuzz harness: no temporary output file\n");
    std::abort();
  }
  return out;
}

SnapFileRead::SnapFileRead() : out_(std::tmpfile()) {}

SnapFileRead::~SnapFileRead() {
  if (out_ != nullptr) std::fclose(out_);
  SessionMonInfo().outFile = nullptr;
}

long SnapFileRead::printedBytes() const { return out_ != nullptr ? std::ftell(out_) : 0; }

bool SnapFileRead::Read(const uint8_t* bytes, size_t size, int32_t kind, uint32_t caseNo,
                        int* status, bool exactFirst, bool throughPipe) {
  if (out_ == nullptr) return false;
  // The pipe's read end, closed when the read is over.
  struct PipeEnd {
    int fd = -1;
    ~PipeEnd() {
      if (fd >= 0) close(fd);
    }
  } pipeEnd;
  int fds[2];
  // The pipe has no other reader, so all bytes must fit in it before anything is read; a larger
  // input, or a failed pipe2, goes through in.snp instead.
  if (throughPipe && size <= kPipeBytes && pipe2(fds, O_CLOEXEC) == 0) {
    pipeEnd.fd = fds[0];
    // Closing the write end lets the reader see end of file after the bytes; an empty input writes
    // nothing.
    const bool whole = size == 0 || write(fds[1], bytes, size) == static_cast<ssize_t>(size);
    close(fds[1]);
    if (!whole) return false;
  } else {
    WriteBytes("in.snp", bytes, size);
  }
  ResetSnapState(testsupport::SnapSide());
  testsupport::TestContext context;  // every case starts from a fresh session and call
  FreshSourceRun();
  if (exactFirst && size >= 8) {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    // The first word plus its 8-byte header is the first snapshot's whole length, so a word of
    // 1000 gives a buffer of 1008. It is used only within kSnapBufferMin and the input size.
    const uint64_t total = uint64_t{word} + 8;
    if (total >= kSnapBufferMin && total <= size) CurrentParms().memorySize = static_cast<int32_t>(total);
  }
  if (pipeEnd.fd >= 0) {
    // The run opens its input by name, so the pipe's read end is given as its /proc/self/fd path.
    std::snprintf(CurrentParms().cfgFile, sizeof CurrentParms().cfgFile, "/proc/self/fd/%d", pipeEnd.fd);
  } else {
    std::strcpy(CurrentParms().cfgFile, "in.snp");
  }
  if (kind == SRC_HEALTH) {
    std::strcpy(CurrentParms().health, "db2");
  } else {
    std::strcpy(CurrentParms().snapshot, "applications");
  }
  CurrentParms().type = kind;
  const bool ended = RunSource(out_, caseNo, size / 8 + 64, &records_, status);
  snapBufferSize_ = SessionSnap().bufferSize;  // the session ends with this read
  return ended;
}

void FreshSourceRun() {
  SessionMonInfo().instanceInfo = {};
  SessionMonInfo().dataVersion = 0;
  ResetParmsDefault(&CurrentParms());
}

// The output options are set here, after the caller chose the source kind and its object. Records
// are printed while the dispatch reports kRecord; reaching cap returns false before printing more,
// with the debug level set back to 0 first.
bool RunSource(FILE* out, uint32_t caseNo, size_t cap, long* records, int* status) {
  CurrentParms().delFormat = 1;
  CurrentParms().csvFormat = (caseNo & 1) != 0 ? 1 : 0;
  CurrentParms().headingOnTypeChange = 1;
  // Now and then the full trace and the input dump, whose reads are checked too.
  CurrentParms().printInput = caseNo % 11 == 5 ? 1 : 0;
  SetDebugLevel(caseNo % 7 == 3 ? 9 : 0);
  QuietStream quietOut(stdout);
  SessionMonInfo().sourceKind = CurrentParms().type;
  ApplyRunOptions(CurrentParms());
  InitMonInfo(&SessionMonInfo(), CurrentSourceOptions().memorySize);
  std::rewind(out);
  SessionMonInfo().outFile = out;
  SourceDispatch dispatch(testsupport::Sources());
  SourceStep step = dispatch.Open();
  for (size_t i = 0; step.status == SourceStatus::kRecord; ++i) {
    if (i == cap) {
      SetDebugLevel(0);
      return false;
    }
    LinePrtEventRec(out, step.record.data, PrintPositionOf(&SessionMonInfo(), step.record.data));
    ++*records;
    step = dispatch.Next();
  }
  *status = step.status == SourceStatus::kFailed ? ReadCode(step.failStatus) : 0;
  SetDebugLevel(0);
  return true;
}

}  // namespace fuzztest
