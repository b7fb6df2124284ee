// The sqlca group of the statement event: its children, strictly by position.
#include <algorithm>
#include <cstring>

#include "stream/stream_walker.h"
#include "stream/v6in.h"

namespace {

// Element ids of the sqlca's parts, in the order they are read.
constexpr uint16_t kSqlcaOrder[] = {565, 577, 578, 579, 580, 581, 582, 583, 603};

// Copies at most `cap` bytes of the child's data into `dst`, stopping at a NUL;
// the rest of `dst` is cleared.
void CopyText(char* dst, size_t cap, const uint8_t* child) {
  const size_t n = std::min<size_t>(cap, ReadElemHeader(child).size);
  const char* src = reinterpret_cast<const char*>(child + kElemHeaderSize);
  size_t i = 0;
  for (; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
  std::memset(dst + i, 0, cap - i);
}

// Copies the child's first `n` data bytes into `dst` when it has that many.
bool CopyWord(void* dst, size_t n, const uint8_t* child) {
  if (ReadElemHeader(child).size < n) return false;
  std::memcpy(dst, child + kElemHeaderSize, n);
  return true;
}

}  // namespace

void ReadSqlca(sqlca* target, const uint8_t* element) {
  uint32_t counter = ReadElemHeader(element).size;
  const uint8_t* child = ElemFirst(element, counter);
  for (uint16_t expected : kSqlcaOrder) {
    if (child == nullptr) return;
    if (ReadElemHeader(child).element == expected) {
      switch (expected) {
        case 565: CopyWord(&target->sqlcabc, sizeof target->sqlcabc, child); break;
        case 577: CopyWord(&target->sqlcode, sizeof target->sqlcode, child); break;
        case 578: CopyWord(&target->sqlerrml, sizeof target->sqlerrml, child); break;
        case 579: CopyText(target->sqlerrmc, sizeof target->sqlerrmc, child); break;
        case 580: CopyText(target->sqlerrp, sizeof target->sqlerrp, child); break;
        case 581: {
          // Six 32-bit values; a short element gives as many whole values as it holds.
          const size_t n = std::min<size_t>(sizeof target->sqlerrd, ReadElemHeader(child).size);
          std::memcpy(target->sqlerrd, child + kElemHeaderSize, n - n % sizeof(int32_t));
          break;
        }
        case 582: CopyText(target->sqlwarn, sizeof target->sqlwarn, child); break;
        case 583: CopyText(target->sqlstate, sizeof target->sqlstate, child); break;
        case 603: CopyText(target->sqlcaid, sizeof target->sqlcaid, child); break;
        default: break;
      }
    }
    child = ElemNext(child, counter);
  }
}
