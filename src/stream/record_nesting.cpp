/*
 * Answers nesting questions about record types by scanning the child and parent pairs taken from
 * the NESTED_IN rows of the record tables.
 */
#include "stream/record_nesting.h"

namespace {

struct Nesting {
  uint32_t child;
  uint32_t parent;
};

constexpr Nesting kNesting[] = {
#define NESTED_IN(CHILD, PARENT) {CHILD, PARENT},
#include "stream/record_tables.def"
#undef NESTED_IN
};

}  // namespace

bool RecordNestsIn(uint32_t child, uint32_t parent) {
  for (const Nesting& n : kNesting) {
    if (n.child == child && n.parent == parent) return true;
  }
  return false;
}

bool RecordStandsAtTop(uint32_t type) {
  for (const Nesting& n : kNesting) {
    // One row naming the type as a child is enough to put it below the top, whatever its parent.
    if (n.child == type) return false;
  }
  return true;
}
