// The failure boundary of every entry into the library and of the tools'
// main functions: nothing thrown inside a call leaves it. A failed allocation
// (std::bad_alloc) ends the call as "malloc() failed" with the no-memory
// status; any other exception as an internal error with its text.
#pragma once
#include <exception>
#include <new>
#include <type_traits>

#include "base/status.h"

// The text and status of the exception being handled; call it only inside a
// catch block. `text` points at the exception's own what() or a constant.
struct EscapedException {
  RunStatus status = RunStatus::kInternalError;
  const char* text = "";
};
inline EscapedException ClassifyEscapedException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return {RunStatus::kNoMemory, "malloc() failed: out of memory"};
  } catch (const std::exception& e) {
    return {RunStatus::kInternalError, e.what()};
  } catch (...) {
    return {RunStatus::kInternalError, "an exception of unknown type"};
  }
}

// Runs `body` (returning an int-like status or a RunStatus) and returns its
// status as the number a host sees. An exception escaping `body` is handed to
// `report(const EscapedException&)` and its status returned; an exception
// escaping the report is dropped (the status says what happened).
template <typename Body, typename Report>
int CatchAll(Body&& body, Report&& report) noexcept {
  try {
    if constexpr (std::is_same_v<decltype(body()), RunStatus>) {
      return HostStatus(body());
    } else {
      return static_cast<int>(body());
    }
  } catch (...) {
    const EscapedException escaped = ClassifyEscapedException();
    try {
      report(escaped);
    } catch (...) {
    }
    return HostStatus(escaped.status);
  }
}

// CatchAll reporting through the diagnostics as an error of `routine` (an
// internal error as "internal error: <what()>").
void ReportEscapedException(const char* routine, const EscapedException& escaped);

template <typename Body>
int RunGuarded(const char* routine, Body&& body) noexcept {
  return CatchAll(static_cast<Body&&>(body),
                  [routine](const EscapedException& e) { ReportEscapedException(routine, e); });
}
