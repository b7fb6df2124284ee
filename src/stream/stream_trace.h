// Routine-trace entry and exit for the stream routines, which run once per
// element or record: the pair is recorded only when its lines would print, so
// walking a stream costs nothing extra at the usual debug levels.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/diag.h"

// True when a routine entry line at the next depth would print: a stream
// routine's trace, and the walker's fast paths that skip it, hinge on this.
inline bool StreamTracePrints() { return g_diag.depth + 1 < g_diag.debugLevel; }

// Entry/exit pair of one stream routine activation.
class StreamTrace {
 public:
  explicit StreamTrace(const char* routine) : routine_(routine), on_(StreamTracePrints()) {
    if (on_) rtnentry1(g_diag.debugLevel, routine, "");
  }
  // Entry whose text is one unsigned number formatted by `fmt` ("%lu", "Size %lu").
  StreamTrace(const char* routine, const char* fmt, unsigned long value)
      : routine_(routine), on_(StreamTracePrints()) {
    if (on_) {
      char args[64];
      std::snprintf(args, sizeof args, fmt, value);
      rtnentry1(g_diag.debugLevel, routine, args);
    }
  }
  ~StreamTrace() { Done(0); }
  StreamTrace(const StreamTrace&) = delete;
  StreamTrace& operator=(const StreamTrace&) = delete;

  // Records the exit with `result` and hands it back.
  template <typename T>
  T Exit(T result) {
    Done(static_cast<int32_t>(result));
    return result;
  }
  // Records the exit of a routine returning a pointer (traced as 1 or 0).
  template <typename T>
  T* ExitPtr(T* value) {
    Done(value != nullptr ? 1 : 0);
    return value;
  }

 private:
  void Done(int32_t result) {
    if (on_) rtnexit1(g_diag.debugLevel, routine_, result);
    on_ = false;
  }
  const char* routine_;
  bool on_;
};
