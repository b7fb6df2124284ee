// The monitor switch list (element 21) and its switch entries (22-27, 38).

#include <cstdint>

#include "stream/stream_walker.h"
#include "stream/v6in.h"

namespace {

// Most children of a switch list that are looked at.
constexpr int kMaxSwitchChildren = 10;
// Element ids inside switch groups.
constexpr uint16_t kElemOutputState = 344;
constexpr uint16_t kElemSwitchSetTime = 230;
constexpr uint16_t kElemNodeNumber = 307;
constexpr uint16_t kElemFirstSwitch = 22;  // unit of work; 23-27 follow in entry order

}  // namespace

void ReadSwitch(dxm_switch_entry* entry, const uint8_t* group) {
  uint32_t counter = ReadElemHeader(group).size;
  const uint8_t* child = ElemFirst(group, counter);
  if (child == nullptr) return;
  ElemHeader h = ReadElemHeader(child);
  if (h.element == kElemOutputState) {
    entry->output_state = setNum_sqluint32(child);
    entry->status[0] = kMarkSet;
  }
  child = ElemNext(child, counter);
  if (child == nullptr) return;
  h = ReadElemHeader(child);
  if (h.element == kElemSwitchSetTime) {
    ReadTime(&entry->switch_set_time, child);
    entry->status[1] = kMarkSet;
  }
}

void ReadSwitchList(dxm_switch_list* target, const uint8_t* element) {
  for (int i = kSwUow; i <= kSwSort; ++i) target->status[i] = kMarkSet;
  uint32_t counter = ReadElemHeader(element).size;
  const uint8_t* child = ElemFirst(element, counter);
  const uint8_t* stop = nullptr;
  for (int n = 0; child != nullptr && n < kMaxSwitchChildren; ++n) {
    const uint16_t id = ReadElemHeader(child).element;
    if (id >= kElemFirstSwitch && id < kElemFirstSwitch + kSwTimestamp) {
      ReadSwitch(&target->sw[id - kElemFirstSwitch], child);
    } else if (id == kElemTimestampSw) {
      // The time-stamp switch (DB2 8 and later) fills the seventh entry, so its
      // state and set time reach the switch columns like the other six.
      ReadSwitch(&target->sw[kSwTimestamp], child);
      target->status[kSwTimestamp] = kMarkSet;
    } else {
      stop = child;
      break;
    }
    child = ElemNext(child, counter);
  }
  if (stop == nullptr) return;
  const ElemHeader h = ReadElemHeader(stop);
  // An element too short for its 16 bits carries no node number: it is not
  // taken, and the node number keeps its mark.
  if (h.element == kElemNodeNumber && (h.type == kTypeInt16 || h.type == kTypeUint16) &&
      h.size >= sizeof(uint16_t)) {
    target->node_number = setNum_sqluint16(stop);
    target->status[kSwitchCount] = kMarkSet;
  }
}
