// Raw configuration records: the little-endian blocks the configuration source
// lays DB2's configuration, directory and alert answers out in before they are
// converted into records. Each starts with its 32-bit length and 32-bit type;
// the rest is described by the raw layouts of the converter.
#pragma once
#include <cstddef>
#include <cstdint>

// One kind of raw configuration record: its type and its exact length.
struct RawCfgKind {
  uint32_t type;
  uint32_t length;
};

// Raw types.
constexpr uint32_t kRawAlertDbm = 90;   // instance alert settings
constexpr uint32_t kRawAlertDb = 91;    // database alert settings
constexpr uint32_t kRawAlertTsp = 92;   // table space alert settings
constexpr uint32_t kRawAlertCont = 93;  // container alert settings
constexpr uint32_t kRawDbDir = 97;      // one database directory entry
constexpr uint32_t kRawDbmCfg = 98;     // database manager configuration
constexpr uint32_t kRawDbCfg = 99;      // database configuration

// The seven kinds, by type.
constexpr RawCfgKind kRawCfgKinds[] = {
    {kRawAlertDbm, 128}, {kRawAlertDb, 552}, {kRawAlertTsp, 80}, {kRawAlertCont, 80},
    {kRawDbDir, 1596},   {kRawDbmCfg, 3096}, {kRawDbCfg, 3680},
};

// The kind of a raw type, or nullptr.
inline const RawCfgKind* FindRawCfgKind(uint32_t type) {
  for (const RawCfgKind& k : kRawCfgKinds) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

// Alert records: the instance name (20 characters) at 8, for databases the
// database name (20) at 28, then one 24-byte slot per health indicator:
// alarm (64-bit), warning (64-bit), sensitivity (32-bit), a 32-bit 0.
constexpr size_t kRawAlertNamePos = 8;
constexpr size_t kRawAlertDbNamePos = 28;
constexpr size_t kRawAlertNameRoom = 20;
constexpr size_t kRawAlertSlotSize = 24;
// Where the slots start: databases 48, the other kinds 32.
constexpr size_t RawAlertSlotBase(uint32_t type) { return type == kRawAlertDb ? 48 : 32; }

// Configuration records: the instance name (20 characters) at 8 of type 98,
// the upper-cased, blank-padded database name (8) at 8 of type 99.
constexpr size_t kRawCfgNamePos = 8;
constexpr size_t kRawDbmNameRoom = 20;
constexpr size_t kRawDbNameRoom = 8;
