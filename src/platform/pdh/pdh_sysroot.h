// Where the layer reads the system: /proc and /sys under a root that is "/"
// unless the environment variable DBPROBE_PDH_ROOT names another directory
// (tests serve fixed files that way). Under another root the sample clock is
// that root's proc/uptime, so fixed files give fixed intervals; on the live
// system it is the boot-time clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/pdh/pdh_text.h"

// The environment variable naming the root.
constexpr const char* kPdhRootVariable = "DBPROBE_PDH_ROOT";

// Largest file the layer reads; a longer one is read up to its last whole line
// within this and reported as cut.
constexpr size_t kPdhFileMax = 1 << 20;

// The root prefix ("" for the live system; never ends with '/').
const char* PdhDataRoot();

// Builds root + `rel` into `out` of `size` bytes; false when it does not fit.
bool PdhRootPath(const char* rel, char* out, size_t size);

// Reads the file root + `rel` into the layer's file buffer and hands out its
// text. A missing or unreadable file is reported as a warning and gives
// false; a file longer than kPdhFileMax is reported as cut and its whole
// lines are handed out.
bool PdhReadFile(const char* rel, PdhSpan* text);

// True once the buffer the files are read into exists (allocated on the first
// call); false after reporting "malloc(...) failed".
bool PdhFileBufferReady();

// Seconds of the sample clock and seconds since boot; false (reported) when
// the root's proc/uptime cannot be read.
bool PdhSampleClock(double* seconds, double* uptime);

// Sizes of a mounted file system in bytes: false when it cannot be asked.
using PdhFsStatFn = bool (*)(const char* mountPoint, uint64_t* totalBytes, uint64_t* availBytes);

// Installs the file-system size query (nullptr: statvfs of root + mount point).
void PdhSetFsStat(PdhFsStatFn fn);

// The installed file-system size query.
PdhFsStatFn PdhFsStat();

// Seconds of one clock tick (1 / USER_HZ).
double PdhClockTick();
