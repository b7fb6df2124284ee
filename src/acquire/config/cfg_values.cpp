// One level's configuration tokens, from DB2 into the raw record.
#include "acquire/config/cfg_values.h"

#include <cstring>

#include "acquire/config/cfg_state.h"
#include "platform/db2/db2_calls.h"

static_assert(kCfgMaxTokens <= kCfgSlotCount, "every token of a list has a value slot");

void StoreCfgValue(const CfgToken& t, const unsigned char* slot, unsigned char* dst) {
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
    case CfgValueKind::kReal:
      // DB2 writes a "float" value as a 4-byte floating point number.
      std::memcpy(dst, slot, sizeof(float));
      break;
  }
}

void FetchCfgValues(const CfgTokenList& list, const char* database, unsigned char* raw,
                    sqlca& ca) {
  ca = sqlca{};
  sqlfupd items[kCfgMaxTokens];
  unsigned char* slots = raw + kCfgSlotBase;  // the value slots follow the raw record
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
    StoreCfgValue(t, slots + kCfgSlotSize * i, raw + t.pos);
  }
}
