// The objects and counters the layer knows, each with how its value is
// computed from the sampled raw figures.
#pragma once
#include <cstddef>
#include <cstdint>

// The objects.
enum PdhObjectId : uint8_t {
  kObjProcessor, kObjSystem, kObjMemory, kObjPagingFile, kObjPhysicalDisk, kObjLogicalDisk,
  kObjNetwork, kObjCount
};

// The raw tables a sample holds; several objects may share one.
enum PdhTableId : uint8_t { kTabCpu, kTabMachine, kTabDisk, kTabFs, kTabNet, kTabCount };

// How an object names its instances.
enum class PdhInstances : uint8_t {
  kNone,         // no instances: \Object\Counter
  kTotalOnly,    // only "_Total"
  kWithTotal,    // the live instances and "_Total"
  kLiveOnly,     // the live instances
};

// How a counter's value is computed (d: difference of two samples, or the
// value since boot; t: seconds between the samples, or since boot).
enum class PdhCalc : uint8_t {
  kPctOfCpu,       // 100 * d(fields) / d(all CPU time fields)
  kRate,           // scale * d(fields) / t
  kValue,          // scale * fields of the last sample
  kAvgSecPerOp,    // d(read ms + write ms) / 1000 / d(reads + writes)
  kIdlePct,        // 100 - 100 * d(busy ms) / (disks * t * 1000), within 0..100
  kBusyPct,        // 100 * d(queue ms) / (disks * t * 1000), at most 100
  kFreePct,        // 100 * available bytes / total bytes
  kSwapUsedPct,    // 100 * (swap total - swap free) / swap total
};

// Raw fields of the CPU table (jiffies from /proc/stat).
enum : uint8_t { kCpuUser, kCpuNice, kCpuSystem, kCpuIdle, kCpuIowait, kCpuIrq, kCpuSoftirq,
                 kCpuSteal, kCpuFields };
// Raw fields of the machine table (/proc/meminfo in kB, /proc/vmstat, /proc/loadavg).
enum : uint8_t { kMemAvailable, kMemCommitted, kMemCached, kMemSwapTotal, kMemSwapFree,
                 kVmMajFault, kVmSwapOut, kLoadRunning, kMachineFields };
// Raw fields of the disk and file-system tables (/proc/diskstats, statvfs).
enum : uint8_t { kDiskReads, kDiskReadSectors, kDiskReadMs, kDiskWrites, kDiskWriteSectors,
                 kDiskWriteMs, kDiskInFlight, kDiskIoMs, kDiskQueueMs, kDiskMembers,
                 kFsTotalBytes, kFsAvailBytes, kDiskFields };
// Raw fields of the network table (/proc/net/dev).
enum : uint8_t { kNetRxBytes, kNetRxPackets, kNetTxBytes, kNetTxPackets, kNetFields };

// Most raw fields of any table.
constexpr int kPdhRawFields = 12;

// Bit of a raw field in a field mask.
constexpr uint32_t Bit(int field) { return 1u << field; }

// One object.
struct PdhObjectDef {
  const char* name;
  PdhTableId table;
  PdhInstances instances;
  const char* explain;
};

// One counter.
struct PdhCounterDef {
  PdhObjectId object;
  const char* name;
  PdhCalc calc;
  uint32_t fields;  // mask of raw fields summed
  double scale;
  uint32_t type;    // PERF_ counter type
  const char* explain;
};

// The object with this id.
const PdhObjectDef& PdhObject(PdhObjectId id);

// The object named `name` (case-insensitive), or -1.
int PdhFindObject(const char* name, size_t length);

// The counter of `object` named `name` (case-insensitive), or nullptr.
const PdhCounterDef* PdhFindCounter(PdhObjectId object, const char* name);

// Every counter, and their number.
const PdhCounterDef* PdhAllCounters(int* count);
