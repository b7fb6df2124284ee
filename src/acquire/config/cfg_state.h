// Process-wide state of the configuration source: the configuration buffer
// (the raw configuration record at its start, the value slots DB2 writes into
// after it) and the database directory scan in progress.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/db2/db2api.h"

// Size of the configuration buffer (allocated once, kept for the process).
constexpr uint32_t kCfgBufferSize = 0x2000B0;  // 2,097,328 bytes

// Where the value slots start in the configuration buffer, the room of each
// and how many there are: DB2 writes every value of a token list into a slot
// of its own, so a value longer than its room in the raw record never lands
// in the record.
constexpr size_t kCfgSlotBase = 8192;
constexpr size_t kCfgSlotSize = 2048;
constexpr size_t kCfgSlotCount = 80;
static_assert(kCfgSlotBase + kCfgSlotSize * kCfgSlotCount <= kCfgBufferSize,
              "value slots lie inside the configuration buffer");

// Configuration request codes (SourceOptions::cfgType).
enum CfgRequestCode : int16_t {
  kCfgDbm = 1, kCfgDb = 2, kCfgDirectory = 3,
  kAlertDbm = 4, kAlertDb = 5, kAlertTsp = 6, kAlertCont = 7,
};

// Whether request `code` asks DB2 about one database, so it needs a database
// name (-DB) when it is not read back from a Configuration File.
constexpr bool CfgRequestNeedsDatabase(int code) { return code == kCfgDb || code == kAlertDb; }

// The database directory scan between getDBDirFirst and its close.
struct CfgDirScan {
  bool open = false;
  unsigned short handle = 0;
  unsigned short count = 0;   // entries DB2 announced
  uint32_t index = 0;         // the entry read last
};

// What the configuration source keeps between calls: the buffer, and the
// directory scan the directory getters carry from getDBDirFirst to
// getDBDirNext (a scan a run left open is closed by the next getDBDirFirst).
// What one run keeps while it reads is its ConfigSource's (CfgReader).
struct CfgState {
  std::unique_ptr<unsigned char[]> buffer;  // kCfgBufferSize bytes once allocated
  CfgDirScan scan;
};

// What a configuration getter works on: the state kept between calls (the
// configuration buffer, whose start is the raw record it fills, and the
// directory scan) and the monitored instance's summary, which names the
// instance in the raw records.
struct CfgWork {
  CfgState& cfg;
  sqlm_collected& instance;
  // The raw record at the start of the configuration buffer.
  unsigned char* Raw() const { return cfg.buffer.get(); }
};

// Allocates the configuration buffer on first use: 0, or 12 after reporting
// "malloc(%d) failed".
int EnsureCfgBuffer(CfgState& cfg);

// Zeroes a raw record of `type` (its whole kind length) and sets its length
// and type words; false when the type is no raw configuration kind.
bool StartRawRecord(unsigned char* raw, uint32_t type);

// Copies at most `room` bytes of `text` (cut at its first NUL within `max`
// bytes) to `pos` of the raw record; the rest of the room stays as it was.
void PutRawText(unsigned char* raw, size_t pos, size_t room, const char* text, size_t max);

// The instance name for the raw records (the monitored instance's summary);
// when no snapshot has filled it yet, an instance snapshot is taken for it.
const char* CfgInstanceName(const CfgWork& w);
