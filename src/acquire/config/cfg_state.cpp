// The configuration buffer and the raw record helpers.
#include "acquire/config/cfg_state.h"

#include <cstring>
#include <new>

#include "acquire/mon_info.h"
#include "acquire/server/snap_request.h"
#include "base/diag.h"
#include "base/status.h"
#include "platform/db2/db2_calls.h"
#include "stream/raw_config.h"


// Returns 0 at once when the buffer already exists, so it is allocated once and later runs reuse
// it. The value-initializing new zero-fills all kCfgBufferSize bytes. A failed allocation leaves
// the buffer null, so the next call tries again.
int EnsureCfgBuffer(CfgState& cfg) {
  if (cfg.buffer) return 0;
  TraceF(5, "OpenCfg", "\"configuration buffer malloc(%d)\"", static_cast<int>(kCfgBufferSize));
  cfg.buffer.reset(new (std::nothrow) unsigned char[kCfgBufferSize]());
  if (!cfg.buffer) {
    ReportErrorF("OpenCfg", "malloc(%d) failed", static_cast<int>(kCfgBufferSize));
    return kStatusNoMemory;
  }
  return 0;
}

// An unknown type returns false and leaves `raw` untouched. Otherwise the caller's buffer must
// hold the kind's whole length. The length word is copied to offset 0 and the type word to offset
// 4, four bytes each.
bool StartRawRecord(unsigned char* raw, uint32_t type) {
  const RawCfgKind* kind = FindRawCfgKind(type);
  if (kind == nullptr) return false;
  std::memset(raw, 0, kind->length);
  std::memcpy(raw, &kind->length, 4);
  std::memcpy(raw + 4, &kind->type, 4);
  return true;
}

// A null text writes nothing. For example, text "ABCDEF" with max 8 and room 4 gives strnlen 6, so
// only "ABCD" is copied and no NUL is added.
void PutRawText(unsigned char* raw, size_t pos, size_t room, const char* text, size_t max) {
  if (text == nullptr) return;
  size_t n = strnlen(text, max);
  std::memcpy(raw + pos, text, n < room ? n : room);
}

const char* CfgInstanceName(const CfgWork& w) {
  sqlm_collected& sum = w.instance;
  if (sum.server_instance_name[0] == '\0' && w.cfg.buffer) {
    // A configuration run in a fresh process: learn the instance's summary
    // from an instance snapshot, written into the value slots (unused yet).
    sqlma_one request;
    FillSnapRequest(request, kSnapDb2, nullptr);
    sqlca ca{};
    sqlm_collected collected{};
    // The snapshot answer lands in the value-slot area, which holds 80 × 2048 = 163,840 bytes from
    // offset 8192, so whatever the slots held before is overwritten.
    sqlmonss(SQLM_DBMON_VERSION2, nullptr, SnapRequestOf(request),
             static_cast<sqluint32>(kCfgSlotSize * kCfgSlotCount), w.Raw() + kCfgSlotBase,
             &collected, &ca);
    // Any nonzero SQL code, warnings included, leaves the summary as it was. The returned name is
    // then empty, and the next call tries the snapshot again.
    if (ca.sqlcode == 0) {
      sum = collected;
    } else {
      TraceF(2, "CfgInstanceName", "instance snapshot answered SQL code %d; no instance name",
             static_cast<int>(ca.sqlcode));
    }
  }
  return sum.server_instance_name;
}
