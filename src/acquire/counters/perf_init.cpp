// initPerfMon: the query and its counters, from the counter list file or the
// built-in paths.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "acquire/counters/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"
#include "io/file_access.h"
#include "io/file_errors.h"

namespace {

// One line of the counter list as read.
struct ListLine {
  size_t length = 0;      // characters kept in the buffer
  bool tooLong = false;   // the line had more characters than the buffer keeps
  int error = 0;          // read error number (0: none)
};

// Reads one line of `file` into `line` (at most `size` - 1 characters kept,
// terminated), dropping its line feed and counting every byte taken in
// `*total`; reading stops once `*total` passes kCounterListMaxBytes. A longer
// line is read to its end. false at the end of the file with nothing read.
bool ReadListLine(FILE* file, char* line, size_t size, uint64_t* total, ListLine* got) {
  *got = ListLine{};
  size_t& n = got->length;
  bool any = false;
  for (;;) {
    const int c = std::getc(file);
    if (c == EOF) {
      if (std::ferror(file)) got->error = errno != 0 ? errno : EIO;
      break;
    }
    any = true;
    *total += 1;
    if (c == '\n') break;
    if (*total > kCounterListMaxBytes) break;  // the caller reports the excess
    if (n + 1 < size) {
      line[n++] = static_cast<char>(c);
    } else {
      got->tooLong = true;
    }
  }
  line[n] = '\0';
  return any;
}

// Adds the counters of the lines of `name`: "#" lines are comments, blank
// lines are skipped, a line longer than kCounterLineMax is reported and
// skipped. Every other line is a path without its machine:
// "\Processor(*)\% Processor Time". A list larger than kCounterListMaxBytes
// (a file without end such as /dev/zero, or one never meant as a list) is
// reported with its line and fails the run; a byte 0 makes its line
// malformed (reported, skipped).
int ReadCounterList(const PerfSetup& cx, const char* name) {
  FileHandle file(FileOpenMode(name, "r"));
  if (!file) {
    FileError(name, "open", errno);
    return kStatusPlatform;
  }
  char line[kCounterLineMax + 1];
  int lineNo = 0;
  uint64_t total = 0;
  for (;;) {
    ListLine got;
    errno = 0;
    const bool any = ReadListLine(file.get(), line, sizeof line, &total, &got);
    if (got.error != 0) {
      FileError(name, "reading", got.error);
      return kStatusPlatform;
    }
    if (!any) break;
    ++lineNo;
    if (total > kCounterListMaxBytes) {
      ReportErrorF("initPerfMon",
                   "counter list %s is larger than %llu bytes (at line %d); not read", name,
                   static_cast<unsigned long long>(kCounterListMaxBytes), lineNo);
      return kStatusPlatform;
    }
    if (got.tooLong) {
      ReportWarningF("initPerfMon", "line %d of %s is longer than %d characters; skipped", lineNo,
                     name, kCounterLineMax);
      continue;
    }
    size_t n = got.length;
    if (std::strlen(line) != n) {
      ReportWarningF("initPerfMon", "line %d of %s holds a byte 0; skipped", lineNo, name);
      continue;
    }
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = '\0';
    if (n == 0 || line[0] == '#') continue;
    char path[kPdhMaxPath + 1];
    const int len = std::snprintf(path, sizeof path, "\\\\%s%s", PdhMachineName(), line);
    if (len < 0 || static_cast<size_t>(len) >= sizeof path) {
      ReportWarningF("initPerfMon", "line %d of %s makes a path longer than %zu characters; skipped",
                     lineNo, name, kPdhMaxPath);
      continue;
    }
    if (AddCountersWild(cx, path) == kStatusNoMemory) return kStatusNoMemory;
  }
  return 0;
}

}  // namespace

int initPerfMon(const PerfSetup& cx, const char* listFile) {
  RoutineTrace rt("initPerfMon");
  const PDH_STATUS status = PdhOpenQueryA(nullptr, 0, &cx.perf.query);
  if (status != PDH_OK) {
    cx.perf.query = nullptr;
    const int rc = pdhError("PdhOpenQuery", status, "");
    if (status == PDH_MEMORY_ALLOCATION_FAILURE) return rt.Exit(kStatusNoMemory);
    return rt.Exit(rc != 0 ? rc : kStatusPlatform);
  }
  if (listFile != nullptr && listFile[0] != '\0') return rt.Exit(ReadCounterList(cx, listFile));
  int count = 0;
  const char* const* paths = BuiltInCounterPaths(&count);
  // A path the layer refuses is reported and skipped; a counter lost for
  // lack of memory fails the setup, which the next run tries again.
  for (int i = 0; i < count; ++i) {
    if (AddCountersWild(cx, paths[i]) == kStatusNoMemory) return rt.Exit(kStatusNoMemory);
  }
  return rt.Exit(0);
}
