// The objects and counters of the layer and how each is computed.
#include "platform/pdh/pdh_catalog.h"

#include <strings.h>

#include <cstring>

#include "platform/pdh/pdh.h"

namespace {

// Indexed by PdhObjectId, so the rows must stay in the enum's order: kObjects[kObjPagingFile] is
// the fourth row, "Paging File". The table field chooses which raw table a sample reads for the
// object (System and Memory share kTabMachine). The instances kind decides what instance a path
// may name: none for System, only _Total for Paging File, live names plus _Total for processors
// and disks, and live names only for network interfaces.
const PdhObjectDef kObjects[kObjCount] = {
    {"Processor", kTabCpu, PdhInstances::kWithTotal,
     "Time the processors spent, per online processor (/proc/stat); _Total is all of them."},
    {"System", kTabMachine, PdhInstances::kNone, "The system as a whole."},
    {"Memory", kTabMachine, PdhInstances::kNone, "Physical and committed memory (/proc/meminfo, /proc/vmstat)."},
    {"Paging File", kTabMachine, PdhInstances::kTotalOnly, "The swap space (/proc/meminfo)."},
    {"PhysicalDisk", kTabDisk, PdhInstances::kWithTotal,
     "Whole disks (/proc/diskstats, /sys/block); _Total is all of them."},
    {"LogicalDisk", kTabFs, PdhInstances::kWithTotal,
     "Mounted local file systems by mount point (/proc/self/mounts, statvfs); _Total is all of them."},
    {"Network Interface", kTabNet, PdhInstances::kLiveOnly, "Network interfaces (/proc/net/dev)."},
};

// Every CPU field except idle and iowait, bits 0, 1, 2, 5, 6 and 7, mask 0xE7. With kPctOfCpu the
// growth of these jiffies is divided by the growth of all CPU fields: 30 busy of 120 jiffies
// between samples gives 25 percent.
constexpr uint32_t kCpuBusy = Bit(kCpuUser) | Bit(kCpuNice) | Bit(kCpuSystem) | Bit(kCpuIrq) |
                              Bit(kCpuSoftirq) | Bit(kCpuSteal);
// Sectors read and written, mask 0x12. Summed and scaled by kSector they give bytes, so 2000
// sectors in 2 seconds read as 512000 bytes per second.
constexpr uint32_t kDiskBytes = Bit(kDiskReadSectors) | Bit(kDiskWriteSectors);
// Completed reads and writes, mask 0x09, counted per second by Disk Transfers/sec.
constexpr uint32_t kDiskOps = Bit(kDiskReads) | Bit(kDiskWrites);
// Bytes per sector field: the scale that turns the disk table's sector counts into bytes.
constexpr double kSector = 512.0;

// Disk counters shared by PhysicalDisk and LogicalDisk.
#define DISK_COUNTERS(obj)                                                                      \
  {obj, "% Idle Time", PdhCalc::kIdlePct, Bit(kDiskIoMs), 1.0, PERF_100NSEC_TIMER,              \
   "Percentage of the interval the disk had no request in progress."},                         \
  {obj, "% Disk Time", PdhCalc::kBusyPct, Bit(kDiskQueueMs), 1.0, PERF_100NSEC_TIMER,           \
   "Requests in progress, averaged over the interval, as a percentage (at most 100)."},        \
  {obj, "Avg. Disk sec/Transfer", PdhCalc::kAvgSecPerOp, 0, 1.0, PERF_AVERAGE_TIMER,            \
   "Average time of one completed transfer, in seconds."},                                     \
  {obj, "Disk Bytes/sec", PdhCalc::kRate, kDiskBytes, kSector, PERF_COUNTER_COUNTER,            \
   "Bytes read and written per second."},                                                      \
  {obj, "Disk Read Bytes/sec", PdhCalc::kRate, Bit(kDiskReadSectors), kSector,                  \
   PERF_COUNTER_COUNTER, "Bytes read per second."},                                            \
  {obj, "Disk Write Bytes/sec", PdhCalc::kRate, Bit(kDiskWriteSectors), kSector,                \
   PERF_COUNTER_COUNTER, "Bytes written per second."},                                         \
  {obj, "Disk Transfers/sec", PdhCalc::kRate, kDiskOps, 1.0, PERF_COUNTER_COUNTER,              \
   "Completed reads and writes per second."},                                                  \
  {obj, "Current Disk Queue Length", PdhCalc::kValue, Bit(kDiskInFlight), 1.0,                  \
   PERF_COUNTER_RAWCOUNT, "Requests in progress when the sample was taken."}

// PdhFindCounter searches this array linearly, so only the first row of a repeated (object, name)
// pair could ever be found. Alternate spellings, such as the two interrupt-time rows or the
// network rows that differ only by the word Total, are separate rows with identical computations.
// DISK_COUNTERS gives PhysicalDisk and LogicalDisk the same eight rows. Memory fields are in kB,
// hence a scale of 1024 for bytes and 1/1024 for megabytes: MemAvailable 2097152 kB reads as
// 2147483648 bytes or 2048 MBytes. A zero mask marks calcs that pick their own fields, such as
// kFreePct and kSwapUsedPct.
const PdhCounterDef kCounters[] = {
    {kObjProcessor, "% Processor Time", PdhCalc::kPctOfCpu, kCpuBusy, 1.0, PERF_100NSEC_TIMER,
     "Percentage of time the processor was not idle (user, nice, system, irq, softirq, steal)."},
    {kObjProcessor, "% User Time", PdhCalc::kPctOfCpu, Bit(kCpuUser) | Bit(kCpuNice), 1.0,
     PERF_100NSEC_TIMER, "Percentage of time in user mode (user and nice)."},
    {kObjProcessor, "% Privileged Time", PdhCalc::kPctOfCpu,
     Bit(kCpuSystem) | Bit(kCpuIrq) | Bit(kCpuSoftirq), 1.0, PERF_100NSEC_TIMER,
     "Percentage of time in the kernel (system, irq, softirq)."},
    {kObjProcessor, "% Interrupt Time", PdhCalc::kPctOfCpu, Bit(kCpuIrq), 1.0,
     PERF_100NSEC_TIMER, "Percentage of time servicing hardware interrupts (irq)."},
    // The spelling the collector's definition table uses for the same counter.
    {kObjProcessor, "% InterruptTime", PdhCalc::kPctOfCpu, Bit(kCpuIrq), 1.0,
     PERF_100NSEC_TIMER, "Percentage of time servicing hardware interrupts (irq)."},
    {kObjProcessor, "% DPC Time", PdhCalc::kPctOfCpu, Bit(kCpuSoftirq), 1.0, PERF_100NSEC_TIMER,
     "Percentage of time in deferred interrupt work (softirq)."},
    {kObjProcessor, "% Idle Time", PdhCalc::kPctOfCpu, Bit(kCpuIdle) | Bit(kCpuIowait), 1.0,
     PERF_100NSEC_TIMER, "Percentage of time the processor was idle (idle and iowait)."},
    {kObjSystem, "Processor Queue Length", PdhCalc::kValue, Bit(kLoadRunning), 1.0,
     PERF_COUNTER_RAWCOUNT, "Runnable tasks when the sample was taken (/proc/loadavg)."},
    {kObjMemory, "Available Bytes", PdhCalc::kValue, Bit(kMemAvailable), 1024.0,
     PERF_COUNTER_RAWCOUNT, "Memory available for new work without swapping (MemAvailable)."},
    {kObjMemory, "Available MBytes", PdhCalc::kValue, Bit(kMemAvailable), 1.0 / 1024.0,
     PERF_COUNTER_RAWCOUNT, "Available Bytes in megabytes."},
    {kObjMemory, "Committed Bytes", PdhCalc::kValue, Bit(kMemCommitted), 1024.0,
     PERF_COUNTER_RAWCOUNT, "Memory committed to processes (Committed_AS)."},
    {kObjMemory, "Cache Bytes", PdhCalc::kValue, Bit(kMemCached), 1024.0, PERF_COUNTER_RAWCOUNT,
     "Memory holding the page cache (Cached)."},
    {kObjMemory, "Page Reads/sec", PdhCalc::kRate, Bit(kVmMajFault), 1.0, PERF_COUNTER_COUNTER,
     "Page faults per second that had to read from disk (pgmajfault)."},
    {kObjMemory, "Page Writes/sec", PdhCalc::kRate, Bit(kVmSwapOut), 1.0, PERF_COUNTER_COUNTER,
     "Pages written to swap per second (pswpout)."},
    {kObjMemory, "Pages/sec", PdhCalc::kRate, Bit(kVmMajFault) | Bit(kVmSwapOut), 1.0,
     PERF_COUNTER_COUNTER, "Page Reads/sec and Page Writes/sec together."},
    {kObjPagingFile, "% Usage", PdhCalc::kSwapUsedPct, 0, 1.0, PERF_RAW_FRACTION,
     "Percentage of the swap space in use."},
    DISK_COUNTERS(kObjPhysicalDisk),
    DISK_COUNTERS(kObjLogicalDisk),
    {kObjLogicalDisk, "Free Megabytes", PdhCalc::kValue, Bit(kFsAvailBytes), 1.0 / 1048576.0,
     PERF_COUNTER_RAWCOUNT, "Space available to unprivileged users, in megabytes."},
    {kObjLogicalDisk, "% Free Space", PdhCalc::kFreePct, 0, 1.0, PERF_RAW_FRACTION,
     "Space available to unprivileged users as a percentage of the file system's size."},
    {kObjNetwork, "Bytes Total Received/sec", PdhCalc::kRate, Bit(kNetRxBytes), 1.0,
     PERF_COUNTER_COUNTER, "Bytes received per second."},
    {kObjNetwork, "Bytes Received/sec", PdhCalc::kRate, Bit(kNetRxBytes), 1.0,
     PERF_COUNTER_COUNTER, "Bytes received per second."},
    {kObjNetwork, "Bytes Total Sent/sec", PdhCalc::kRate, Bit(kNetTxBytes), 1.0,
     PERF_COUNTER_COUNTER, "Bytes sent per second."},
    {kObjNetwork, "Bytes Sent/sec", PdhCalc::kRate, Bit(kNetTxBytes), 1.0, PERF_COUNTER_COUNTER,
     "Bytes sent per second."},
    {kObjNetwork, "Bytes Total/sec", PdhCalc::kRate, Bit(kNetRxBytes) | Bit(kNetTxBytes), 1.0,
     PERF_COUNTER_COUNTER, "Bytes received and sent per second."},
    {kObjNetwork, "Packets Received/sec", PdhCalc::kRate, Bit(kNetRxPackets), 1.0,
     PERF_COUNTER_COUNTER, "Packets received per second."},
    {kObjNetwork, "Packets Sent/sec", PdhCalc::kRate, Bit(kNetTxPackets), 1.0,
     PERF_COUNTER_COUNTER, "Packets sent per second."},
    {kObjNetwork, "Packets/sec", PdhCalc::kRate, Bit(kNetRxPackets) | Bit(kNetTxPackets), 1.0,
     PERF_COUNTER_COUNTER, "Packets received and sent per second."},
};

}  // namespace

// Indexes without a range check: id must be below kObjCount. PdhParsePath ensures this by casting
// only an index that PdhFindObject actually found.
const PdhObjectDef& PdhObject(PdhObjectId id) { return kObjects[id]; }

// Takes a length because the parser passes the object part of a path, which is not NUL-terminated.
int PdhFindObject(const char* name, size_t length) {
  for (int i = 0; i < kObjCount; ++i) {
    // The length check comes first so that a prefix cannot match. "Memo" has length 4 while
    // strlen("Memory") is 6, and strncasecmp over 4 bytes alone would have accepted it.
    if (std::strlen(kObjects[i].name) == length && strncasecmp(kObjects[i].name, name, length) == 0)
      return i;
  }
  // -1 for an unknown name, which PdhParsePath turns into PDH_CSTATUS_NO_COUNTER.
  return -1;
}

// The name must be NUL-terminated. The same name under different objects, such as % Idle Time of
// Processor and of the disks, finds different rows.
const PdhCounterDef* PdhFindCounter(PdhObjectId object, const char* name) {
  for (const PdhCounterDef& c : kCounters) {
    // Both the object and the name must match, the name ignoring case; the first such row is
    // returned.
    if (c.object == object && strcasecmp(c.name, name) == 0) return &c;
  }
  return nullptr;
}

// The count comes from the array's size, so rows can be added without changing it.
const PdhCounterDef* PdhAllCounters(int* count) {
  *count = static_cast<int>(sizeof kCounters / sizeof kCounters[0]);
  return kCounters;
}
