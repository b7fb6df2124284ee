// Splitting a parameter string: copied into the caller's work buffer and cut
// at every blank (0x20 only); consecutive blanks give empty tokens, which the
// parser skips.
#include "run/parm_split.h"

#include <cstring>

#include "base/diag.h"
#include "run/parms.h"

int SplitParmString(const char* parms, char (&work)[kParmStringSize], ArgVector* vec,
                    const char* routine) {
  *vec = ArgVector{};
  vec->slots[0] = CurrentParms().programName;
  vec->count = 1;
  const char* text = parms != nullptr ? parms : "";
  const size_t len = strnlen(text, kParmStringSize);
  if (len >= static_cast<size_t>(kParmStringSize)) {
    ReportErrorF(routine, "parameter string too long (more than %d characters)",
                 kParmStringSize - 1);
    return kRunParmStringRejected;
  }
  int tokens = len > 0 ? 1 : 0;
  for (size_t i = 0; i < len; ++i) tokens += text[i] == ' ' ? 1 : 0;
  if (tokens > kArgSlots - 1) {
    ReportErrorF(routine, "too many parameters (%d, at most %d)", tokens, kArgSlots - 1);
    return kRunParmStringRejected;
  }
  std::memcpy(work, text, len);
  work[len] = '\0';
  if (len == 0) return 0;
  vec->slots[vec->count++] = work;
  for (size_t i = 0; i < len; ++i) {
    if (work[i] == ' ') {
      work[i] = '\0';
      vec->slots[vec->count++] = &work[i + 1];
    }
  }
  vec->slots[vec->count] = nullptr;
  return 0;
}
