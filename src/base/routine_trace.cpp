// The routine entry/exit trace: a nesting depth, the names of the open
// routines (the entries' own texts, which live as long as the routines run),
// and per depth the offset the name takes in a save area of bounded size.
#include <cstring>

#include "base/diag.h"

namespace {

// Offset in the save area where the first name goes (after "0" and its NUL).
constexpr int32_t kFirstNameOffset = 2;

// Builds the indentation prefix: one full stop per level of `depth`.
void BuildPrefix(char (&prefix)[36], int32_t depth) {
  int32_t n = depth < 0 ? 0 : depth;
  if (n > static_cast<int32_t>(sizeof prefix) - 1) n = sizeof prefix - 1;
  std::memset(prefix, '.', static_cast<size_t>(n));
  prefix[n] = '\0';
}

// Offset where the next name is stored: right after the innermost name
// (whose end was noted when it became the innermost).
int32_t NextNameOffset() {
  return g_diag.innermost == 0 ? kFirstNameOffset : g_diag.innermostEnd;
}

}  // namespace

void rtnentry1(int level, const char* routine, const char* args) {
  g_diag.depth += 1;
  const int32_t depth = g_diag.depth;
  if (depth < level) {
    char prefix[36];
    BuildPrefix(prefix, depth);
    char line[kMsgBufSize];
    FormatChecked(line, sizeof line, "%s%s.%s(%s) entry", prefix, ProgramName(), routine,
                  args != nullptr ? args : "");
    WriteTrace(line);
  }
  if (depth >= kTraceDepthMax) {
    // Deeper than the depth table: counted, but the name is not saved.
    ReportErrorF("rtnentry1", "%s.%s() entry error in rtnentry1(). Depth table full (%d)",
                 ProgramName(), routine, kTraceDepthMax);
    return;
  }
  const int32_t offset = NextNameOffset();
  const size_t len = std::strlen(routine);
  if (static_cast<size_t>(offset) + len + 1 > kTraceSaveSize) {
    ReportErrorF("rtnentry1", "%s.%s() entry error in rtnentry1(). Overflow save area (%d)",
                 ProgramName(), routine, static_cast<int>(kTraceSaveSize));
    // The innermost name stays; the exit of this depth finds no saved name.
    g_diag.depthTable[depth] = g_diag.innermost;
    g_diag.depthEnd[depth] = g_diag.innermostEnd;
    g_diag.depthSaved[depth] = false;
    return;
  }
  g_diag.innermost = offset;
  g_diag.innermostEnd = offset + static_cast<int32_t>(len) + 1;
  g_diag.depthTable[depth] = offset;
  g_diag.depthEnd[depth] = g_diag.innermostEnd;
  g_diag.depthSaved[depth] = true;
  g_diag.depthRoutine[depth] = routine;
}

void rtnexit1(int level, const char* routine, int32_t result) {
  const int32_t depth = g_diag.depth;
  if (depth < 1) {
    ReportErrorF("rtnexit1", "%s.%s() exit error in rtnexit1(). Too many exits", ProgramName(),
                 routine);
  } else if (depth < kTraceDepthMax) {
    if (g_diag.depthSaved[depth]) {
      const char* saved = g_diag.depthRoutine[depth];
      if (routine != g_diag.depthRoutine[depth] && std::strcmp(routine, saved) != 0) {
        ReportErrorF("rtnexit1", "%s.%s() exit error in rtnexit1(). Expected (%s)",
                     ProgramName(), routine, saved);
      }
    }
    g_diag.innermost = g_diag.depthTable[depth - 1];
    g_diag.innermostEnd = g_diag.depthEnd[depth - 1];
    g_diag.depthSaved[depth] = false;
  }
  if (depth < level) {
    char prefix[36];
    BuildPrefix(prefix, depth);
    char line[kMsgBufSize];
    FormatChecked(line, sizeof line, "%s%s.%s() exit %x", prefix, ProgramName(), routine,
                  static_cast<unsigned>(result));
    WriteTrace(line);
  }
  // An exit without an entry leaves the depth at 0.
  if (depth > 0) g_diag.depth = depth - 1;
}

void RoutineTrace::Done(int32_t result) {
  on_ = false;
  rtnexit1(DebugLevel(), routine_, result);
}
