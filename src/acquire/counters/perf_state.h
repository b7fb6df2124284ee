// Process-wide state of the performance counter source: the counter query,
// one counter information block (CIB) per counter, the pool that groups them
// into records, and the expansion buffer. Built by the first run of the
// process and reused by every later run.
#pragma once
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pdh/pdh.h"

// Formats asked of the counter layer: double (4608) and 64-bit integer (5120), no scaling.
constexpr uint32_t kCibFormatDouble = PDH_FMT_DOUBLE | PDH_FMT_NOSCALE;
constexpr uint32_t kCibFormatLarge = PDH_FMT_LARGE | PDH_FMT_NOSCALE;

// Room of a CIB's value text.
constexpr size_t kCibTextSize = 64;

// Counter information block: one per added counter, zeroed when made, never
// released while the process lives.
struct Cib {
  Cib* next;                               // next CIB of the list (newest first)
  char path[kPdhMaxPath + 1];              // the counter path as added
  PDH_HCOUNTER counter;                    // from PdhAddCounterA
  std::unique_ptr<uint64_t[]> infoBlock;   // storage of the counter information
  const PDH_COUNTER_INFO_A* info;          // the counter information (inside infoBlock)
  PDH_FMT_COUNTERVALUE value;              // last formatted value
  PDH_STATUS valueStatus;                  // status of that read
  uint32_t format;                         // format asked for (kCibFormatDouble)
  char text[kCibTextSize];                 // the value as text (fmtCounterData)
  uint32_t index;                          // sequence number of the counter in the query
  uint32_t recType;                        // record type 81..85; 0 when no definition matched
  uint32_t element;                        // element id of the definition; 0 when none
  const char* instance;                    // instance name; "" when none and for "_Total"
};

// Pool position that stands for "past the end of the pool": the next read
// takes a sample and starts a pass from the first group.
constexpr int kPoolPassEnd = INT_MAX;

// Initial size of the expansion buffer, and the most it may grow to.
constexpr uint32_t kExpandInitialSize = 1024;
constexpr uint32_t kExpandLimit = 1u << 20;

// Longest counter list line, without the NUL.
constexpr int kCounterLineMax = 255;
// Longest counter list file read: far more than every counter the layer knows,
// one per line; a larger list (or a file without end, such as /dev/zero) fails
// the run.
constexpr uint64_t kCounterListMaxBytes = 1024 * 1024;

// Where one run stands in its pass over the pool: the group being handed out
// and the CIB of it being converted. Every run starts a pass of its own.
struct PoolWalk {
  int position = kPoolPassEnd;   // start of the group being handed out
  int curType = -1;              // record type of that group
  const char* curInstance = "";  // and its instance
  int cursor = 0;                // the CIB of the group getNextCIB reached
  const std::vector<Cib*>* pool = nullptr;  // the pool walked (ReadPerfMon sets it)
};

// What the counter source keeps between calls.
struct PerfState {
  PDH_HQUERY query = nullptr;
  Cib* cibList = nullptr;                 // newest first
  std::vector<std::unique_ptr<Cib>> cibs; // owns every CIB
  std::vector<Cib*> pool;                 // CIBs grouped by record type and instance
  std::unique_ptr<char[]> expandBuffer;   // the expansion buffer
  uint32_t expandSize = kExpandInitialSize;
  uint32_t expandLimit = kExpandLimit;    // tests lower it
  bool firstTime = true;                  // no query built yet
  uint32_t counterIndex = 0;              // index of the next counter added
  int64_t sampleTime = 0;                 // seconds since 1970 of the last sample
  std::string lastUnmapped;               // the counter last said to have no column
};

// Closes the query and forgets every CIB and the pool: a fresh process as far
// as the counter source goes (tests, and an initialisation that failed).
void ResetPerfState(PerfState& perf);
