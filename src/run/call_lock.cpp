#include "run/call_lock.h"

#include <mutex>

#include "base/diag.h"
#include "base/status.h"

namespace {

// The lock every entry point holds while it runs.
std::mutex& ProcessCallMutex() {
  static std::mutex m;
  return m;
}

// Set while this thread is inside a call of the library.
thread_local bool t_inCall = false;

}  // namespace

CallLock::CallLock(const char* entry) {
  if (t_inCall) {
    refused_ = true;
    ReportErrorF("CallLock",
                 "%s called from inside a call of the library on the same thread; refused "
                 "(status %d)",
                 entry, kRunReentered);
    return;
  }
  ProcessCallMutex().lock();
  t_inCall = true;
}

CallLock::~CallLock() {
  if (refused_) return;
  t_inCall = false;
  ProcessCallMutex().unlock();
}
