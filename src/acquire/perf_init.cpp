// initPerfMon: the query and its counters, from the counter list file or the
// built-in paths.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "acquire/perf_mon.h"
#include "base/diag.h"
#include "base/status.h"
#include "output/file_access.h"
#include "output/file_errors.h"

namespace {

// Adds the counters of the lines of `name`: "#" lines are comments, blank
// lines are skipped, a line longer than kCounterLineMax is reported and
// skipped. Every other line is a path without its machine:
// "\Processor(*)\% Processor Time".
int ReadCounterList(const char* name) {
  FileHandle file(FileOpenMode(name, "r"));
  if (!file) {
    FileError(name, "open", errno);
    return kStatusPlatform;
  }
  // One more character than a line may have: a text that fills the buffer
  // had no line feed within the limit.
  char line[kCounterLineMax + 2];
  int lineNo = 0;
  for (;;) {
    int rc = LineRead(line, sizeof line, file.get());
    if (rc == -1) break;
    if (rc != 0) {
      FileError(name, "reading", rc);
      return kStatusPlatform;
    }
    ++lineNo;
    size_t n = std::strlen(line);
    if (n > static_cast<size_t>(kCounterLineMax)) {
      ReportWarningF("initPerfMon", "line %d of %s is longer than %d characters; skipped", lineNo,
                     name, kCounterLineMax);
      while (n == sizeof line - 1) {  // the rest of the same line
        if (LineRead(line, sizeof line, file.get()) != 0) break;
        n = std::strlen(line);
      }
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
    if (AddCountersWild(path) == kStatusNoMemory) return kStatusNoMemory;
  }
  return 0;
}

}  // namespace

int initPerfMon(const char* listFile) {
  RoutineTrace rt("initPerfMon");
  const PDH_STATUS status = PdhOpenQueryA(nullptr, 0, &g_perf.query);
  if (status != PDH_OK) {
    g_perf.query = nullptr;
    const int rc = pdhError("PdhOpenQuery", status, "");
    if (status == PDH_MEMORY_ALLOCATION_FAILURE) return rt.Exit(kStatusNoMemory);
    return rt.Exit(rc != 0 ? rc : kStatusPlatform);
  }
  if (listFile != nullptr && listFile[0] != '\0') return rt.Exit(ReadCounterList(listFile));
  int count = 0;
  const char* const* paths = BuiltInCounterPaths(&count);
  // A path the layer refuses is reported and skipped; a counter lost for
  // lack of memory fails the setup, which the next run tries again.
  for (int i = 0; i < count; ++i) {
    if (AddCountersWild(paths[i]) == kStatusNoMemory) return rt.Exit(kStatusNoMemory);
  }
  return rt.Exit(0);
}
