// The cadence of interval mode: round k (counted from 0) is due at
// start + k x interval, as sar keeps its samples on a fixed grid, so rounds
// do not drift by the time each one takes. A round that runs past the next
// tick has overrun: the next round starts at the first tick after it ended
// (the ticks it ran over are skipped, never made up for with rounds in a
// row). Times are a monotonic clock's readings in nanoseconds; the clock is
// the caller's, so a test can drive the schedule with a fake one.
#pragma once
#include <cstdint>

class RoundSchedule {
 public:
  // Round 0 is due at `start`; one tick every `interval` nanoseconds (> 0).
  RoundSchedule(int64_t start, int64_t interval)
      : start_(start), interval_(interval > 0 ? interval : 1) {}

  // When the next round is due, the one before it having ended at `now`.
  struct Next {
    int64_t at = 0;       // when it starts (at or after `now`)
    int64_t skipped = 0;  // ticks passed over: 0 when the round ended in time
  };
  Next After(int64_t now) {
    Next n;
    int64_t tick = tick_ + 1;
    if (now > start_ + tick * interval_) {
      // The first tick after `now`: one ending exactly on a tick starts the
      // next round at once.
      const int64_t passed = (now - start_) / interval_;
      tick = start_ + passed * interval_ == now ? passed : passed + 1;
      n.skipped = tick - tick_ - 1;
    }
    tick_ = tick;
    n.at = start_ + tick * interval_;
    return n;
  }

  // The tick of the round last scheduled (0: the first round).
  int64_t Tick() const { return tick_; }

 private:
  int64_t start_;
  int64_t interval_;
  int64_t tick_ = 0;
};
