// One level's configuration tokens, from DB2 into the raw record.
#include "acquire/config/cfg_values.h"

#include <cstring>
#include <limits>

#include "acquire/config/cfg_state.h"
#include "platform/db2/db2_calls.h"

static_assert(kCfgMaxTokens <= kCfgSlotCount, "every token of a list has a value slot");

void FetchCfgValues(const CfgTokenList& list, const char* database, unsigned char* raw,
                    sqlca& ca) {
  ca = sqlca{};
  sqlfupd items[kCfgMaxTokens];
  unsigned char* slots = CfgRaw() + kCfgSlotBase;
  const uint16_t count = list.count <= kCfgMaxTokens ? list.count : 0;
  std::memset(slots, 0, kCfgSlotSize * count);
  for (uint16_t i = 0; i < count; ++i) {
    items[i].token = list.tokens[i].token;
    items[i].ptrvalue = reinterpret_cast<char*>(slots + kCfgSlotSize * i);
  }
  if (database == nullptr) {
    sqlfxsys(count, items, &ca);
  } else {
    sqlfxdb(const_cast<char*>(database), count, items, &ca);
  }
  if (ca.sqlcode < 0) return;
  for (uint16_t i = 0; i < count; ++i) {
    const CfgToken& t = list.tokens[i];
    const unsigned char* slot = slots + kCfgSlotSize * i;
    unsigned char* dst = raw + t.pos;
    switch (t.kind) {
      case CfgValueKind::kNumber:
        std::memcpy(dst, slot, t.room);
        break;
      case CfgValueKind::kText: {
        // Whether or not DB2 terminated it, the text stays inside its room:
        // a text that fills the room is kept whole, without a NUL (the
        // converter reads a text no further than its room).
        const size_t n = strnlen(reinterpret_cast<const char*>(slot), t.room);
        std::memset(dst, 0, t.room);
        std::memcpy(dst, slot, n);
        break;
      }
      case CfgValueKind::kReal: {
        double value = 0;
        std::memcpy(&value, slot, sizeof value);
        // Out of a float's range it keeps its sign at the float's limit.
        float narrow = std::numeric_limits<float>::quiet_NaN();
        if (value > std::numeric_limits<float>::max()) {
          narrow = std::numeric_limits<float>::max();
        } else if (value < -std::numeric_limits<float>::max()) {
          narrow = -std::numeric_limits<float>::max();
        } else if (value == value) {
          narrow = static_cast<float>(value);
        }
        std::memcpy(dst, &narrow, sizeof narrow);
        break;
      }
    }
  }
}
