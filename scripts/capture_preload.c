/* Preloaded into the runs of scripts/capture_outputs.sh, to make two runs of
 * the same build write the same bytes:
 * - the time of day is fixed at DBPROBE_FIXED_CLOCK seconds (default
 *   1700000000), so every time stamp a run writes (snapshot times, switch
 *   times, sample dates) is the same in every capture. Monotonic and boot
 *   clocks are left alone; they only time waits, and the counter fixture roots
 *   bring their own uptime.
 * - the file system sizes of paths under the counter fixture root
 *   (DBPROBE_PDH_ROOT) are fixed at 100 GiB with 25 GiB available: the
 *   fixture's mount points are directories of the real disk, whose free space
 *   changes while other programs run. Other paths are asked of the system. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>

static time_t fixed_seconds(void) {
  const char* text = getenv("DBPROBE_FIXED_CLOCK");
  return text != NULL && text[0] != '\0' ? (time_t)strtoll(text, NULL, 10) : (time_t)1700000000;
}

int clock_gettime(clockid_t id, struct timespec* ts) {
  static int (*real)(clockid_t, struct timespec*);
  if (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) {
    ts->tv_sec = fixed_seconds();
    ts->tv_nsec = 0;
    return 0;
  }
  if (real == NULL) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  return real(id, ts);
}

/* glibc declares tv non-null, yet callers may pass NULL for the time zone alone. */
#pragma GCC diagnostic ignored "-Wnonnull-compare"
int gettimeofday(struct timeval* tv, void* tz) {
  (void)tz;
  if (tv != NULL) {
    tv->tv_sec = fixed_seconds();
    tv->tv_usec = 0;
  }
  return 0;
}

time_t time(time_t* out) {
  const time_t now = fixed_seconds();
  if (out != NULL) *out = now;
  return now;
}

/* True when path lies under the counter fixture root. */
static int under_fixture_root(const char* path) {
  const char* root = getenv("DBPROBE_PDH_ROOT");
  return root != NULL && root[0] != '\0' && strcmp(root, "/") != 0 && path != NULL &&
         strncmp(path, root, strlen(root)) == 0;
}

static void fixed_sizes(struct statvfs* st) {
  memset(st, 0, sizeof *st);
  st->f_bsize = st->f_frsize = 4096;
  st->f_blocks = 100ull * 1024 * 1024 * 1024 / 4096;
  st->f_bfree = st->f_bavail = 25ull * 1024 * 1024 * 1024 / 4096;
  st->f_files = 6553600;
  st->f_ffree = st->f_favail = 6000000;
  st->f_namemax = 255;
}

int statvfs(const char* path, struct statvfs* st) {
  static int (*real)(const char*, struct statvfs*);
  if (under_fixture_root(path)) {
    fixed_sizes(st);
    return 0;
  }
  if (real == NULL) real = (int (*)(const char*, struct statvfs*))dlsym(RTLD_NEXT, "statvfs");
  return real(path, st);
}
