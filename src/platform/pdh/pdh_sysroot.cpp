// The root the layer reads the system under, its file reader and clocks.
#include "platform/pdh/pdh_sysroot.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "base/diag.h"
#include "platform/pdh/pdh_state.h"

namespace {

// This is the default size query. Sizes are block counts times `f_frsize`, and the available size
// uses `f_bavail`. Example: 1000 blocks of 4096 bytes give a total of 4096000.
bool StatVfs(const char* mountPoint, uint64_t* totalBytes, uint64_t* availBytes) {
  char path[4096];
  if (!PdhRootPath(mountPoint, path, sizeof path)) return false;
  struct statvfs st;
  if (statvfs(path[0] != '\0' ? path : "/", &st) != 0) return false;
  *totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  *availBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

}  // namespace

// The variable is read on every call, so a change takes effect at the next read. Unset, empty and
// exactly "/" all give "", the live system.
const char* PdhDataRoot() {
  const char* root = std::getenv(kPdhRootVariable);
  return root != nullptr && root[0] != '\0' && std::strcmp(root, "/") != 0 ? root : "";
}

// Trailing slashes of the root are dropped, and one slash is put in when `rel` lacks it. Example:
// root "/tmp/r/" with "proc/stat" gives "/tmp/r/proc/stat". A negative or truncating snprintf
// result gives false.
bool PdhRootPath(const char* rel, char* out, size_t size) {
  const char* root = PdhDataRoot();
  size_t rootLen = std::strlen(root);
  while (rootLen > 0 && root[rootLen - 1] == '/') --rootLen;
  const int n = std::snprintf(out, size, "%.*s%s%s", static_cast<int>(rootLen), root,
                              rel[0] == '/' ? "" : "/", rel);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// The buffer is allocated with nothrow, so a failure is reported instead of thrown, and the next
// call tries again. Once allocated it is kept in `g_pdh` for the life of the process.
bool PdhFileBufferReady() {
  if (g_pdh.fileBuffer) return true;
  g_pdh.fileBuffer.reset(new (std::nothrow) char[kPdhFileMax]);
  if (g_pdh.fileBuffer) return true;
  ReportErrorF("PdhCollectQueryData", "malloc(%zu) failed", kPdhFileMax);
  return false;
}

// Every read goes into the one shared buffer, so the span handed out stays valid only until the
// next PdhReadFile call.
bool PdhReadFile(const char* rel, PdhSpan* text) {
  char path[4096];
  if (!PdhRootPath(rel, path, sizeof path)) {
    ReportWarningF("PdhCollectQueryData", "path of %s under %s is too long; not read", rel,
                   PdhDataRoot());
    return false;
  }
  if (!PdhFileBufferReady()) return false;
  char* const buffer = g_pdh.fileBuffer.get();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ReportWarningF("PdhCollectQueryData", "%s: %s; its counters have no data", path,
                   std::strerror(errno));
    return false;
  }
  size_t length = 0;
  bool full = false;
  // A read may return fewer bytes than asked for, so reading loops until end of file or a full
  // buffer.
  for (;;) {
    // This is checked before reading, so a file of exactly kPdhFileMax bytes also counts as full:
    // no further read is tried to see that it ended.
    if (length == kPdhFileMax) {
      full = true;
      break;
    }
    const ssize_t n = read(fd, buffer + length, kPdhFileMax - length);
    // A read interrupted by a signal is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ReportWarningF("PdhCollectQueryData", "%s: %s; its counters have no data", path,
                     std::strerror(errno));
      close(fd);
      return false;
    }
    if (n == 0) break;
    length += static_cast<size_t>(n);
  }
  close(fd);
  if (full) {
    // Only the whole lines within the buffer count.
    while (length > 0 && buffer[length - 1] != '\n') --length;
    ReportWarningF("PdhCollectQueryData",
                   "%s is longer than %zu bytes; only its first %zu bytes of whole lines are read",
                   path, kPdhFileMax, length);
  }
  text->begin = buffer;
  text->end = buffer + length;
  return true;
}

bool PdhSampleClock(double* seconds, double* uptime) {
  PdhSpan text;
  if (!PdhReadFile("/proc/uptime", &text)) return false;
  // "12345.67 23456.78": seconds since boot with two decimals.
  PdhSpan line, token;
  double value = 0;
  // The token must be under 32 bytes so it fits in `number` with its NUL.
  bool ok = PdhNextLine(&text, &line) && PdhNextToken(&line, &token) && token.size() < 32;
  if (ok) {
    char number[32];
    std::memcpy(number, token.begin, token.size());
    number[token.size()] = '\0';
    char* end = nullptr;
    value = std::strtod(number, &end);
    // The whole token must parse, and negative values are rejected. Example: "12.5x" stops at 'x'
    // and fails.
    ok = end == number + token.size() && value >= 0;
  }
  if (!ok) {
    ReportWarningF("PdhCollectQueryData", "%s/proc/uptime is malformed; sample not taken",
                   PdhDataRoot());
    return false;
  }
  *uptime = value;
  // Under another root the uptime figure serves as the sample clock, so fixed files give fixed
  // intervals. The live system uses `CLOCK_BOOTTIME` instead.
  if (PdhDataRoot()[0] != '\0') {
    *seconds = value;
  } else {
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    *seconds = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }
  return true;
}

void PdhSetFsStat(PdhFsStatFn fn) { g_pdh.fsStat = fn; }

// When no query is installed (nullptr), StatVfs is used.
PdhFsStatFn PdhFsStat() { return g_pdh.fsStat != nullptr ? g_pdh.fsStat : StatVfs; }

double PdhClockTick() {
  // The tick is computed once. When sysconf fails, 0.01 s, a 100 Hz tick, is used.
  static const double tick = [] {
    const long hz = sysconf(_SC_CLK_TCK);
    return hz > 0 ? 1.0 / static_cast<double>(hz) : 0.01;
  }();
  return tick;
}
