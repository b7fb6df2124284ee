// One call at a time per process. The library's state is process-wide, so
// calls from several threads are serialised on one lock, and a call made from
// inside a call on the same thread (a Java row callback calling back into the
// library) is refused at once instead of deadlocking.
#pragma once

// Holds the process-wide call lock for the life of one entry-point call.
class CallLock {
 public:
  // Waits for the lock unless this thread is already inside a call; `entry`
  // names the entry point for the refusal's report.
  explicit CallLock(const char* entry);
  ~CallLock();
  CallLock(const CallLock&) = delete;
  CallLock& operator=(const CallLock&) = delete;

  // True when the call was made from inside a call of this thread: it must
  // return kRunReentered without running (already reported).
  bool Refused() const { return refused_; }

 private:
  bool refused_ = false;
};
