// The performance counter layer: the calls, handles, counter paths, counter
// information, formatted values and status codes of the Windows Performance
// Data Helper, answered from the live Linux system (/proc and /sys, or the
// root named by DBPROBE_PDH_ROOT; see pdh_sysroot.h).
//
// Counter paths have the form \\machine\Object(instance)\Counter (objects
// without instances: \\machine\Object\Counter). Names of objects and counters
// are matched without regard to case; instance names exactly. The machine is
// this machine (PdhMachineName); a path naming another machine answers
// PDH_CSTATUS_NO_MACHINE.
//
// Values. PdhCollectQueryData takes a sample of every object the query's
// counters use. Rates and percentages are the difference between the last two
// samples divided by the time between them. When there is no earlier sample,
// or the two lie less than one clock tick apart, they are computed from the
// counters since boot divided by the time since boot instead (what iostat
// and vmstat report first). A counter that went backwards between the samples
// (wrapped, or its device removed and added again) gives 0 with the status
// PDH_CALC_NEGATIVE_DENOMINATOR.
#pragma once
#include <cstddef>
#include <cstdint>

using PDH_STATUS = uint32_t;

// Status codes.
constexpr PDH_STATUS PDH_OK = 0;
constexpr PDH_STATUS PDH_CSTATUS_NEW_DATA = 0x00000001;
constexpr PDH_STATUS PDH_CSTATUS_NO_MACHINE = 0x800007D0;
constexpr PDH_STATUS PDH_MORE_DATA = 0x800007D2;
constexpr PDH_STATUS PDH_NO_DATA = 0x800007D5;
constexpr PDH_STATUS PDH_CALC_NEGATIVE_DENOMINATOR = 0x800007D6;
constexpr PDH_STATUS PDH_CSTATUS_NO_COUNTER = 0xC0000BB9;
constexpr PDH_STATUS PDH_MEMORY_ALLOCATION_FAILURE = 0xC0000BBB;
constexpr PDH_STATUS PDH_INVALID_HANDLE = 0xC0000BBC;
constexpr PDH_STATUS PDH_INVALID_ARGUMENT = 0xC0000BBD;
constexpr PDH_STATUS PDH_CSTATUS_BAD_COUNTERNAME = 0xC0000BC0;
constexpr PDH_STATUS PDH_INVALID_PATH = 0xC0000BC4;

// Formats of PdhGetFormattedCounterValue (combinable with PDH_FMT_NOSCALE).
constexpr uint32_t PDH_FMT_LONG = 0x00000100;
constexpr uint32_t PDH_FMT_DOUBLE = 0x00000200;
constexpr uint32_t PDH_FMT_LARGE = 0x00000400;
constexpr uint32_t PDH_FMT_NOSCALE = 0x00001000;

// Counter types reported in the counter information.
constexpr uint32_t PERF_COUNTER_RAWCOUNT = 0x00010000;      // an instantaneous value
constexpr uint32_t PERF_COUNTER_COUNTER = 0x10410400;       // a rate per second
constexpr uint32_t PERF_100NSEC_TIMER = 0x20510500;         // a percentage of time
constexpr uint32_t PERF_AVERAGE_TIMER = 0x30020400;         // seconds per operation
constexpr uint32_t PERF_RAW_FRACTION = 0x20020400;          // a percentage of a whole

// Longest counter path the layer accepts, without the NUL.
constexpr size_t kPdhMaxPath = 1023;

// Opaque handles.
struct PdhQuery;
struct PdhCounter;
using PDH_HQUERY = PdhQuery*;
using PDH_HCOUNTER = PdhCounter*;

// A formatted value: its status and the value in the format asked for.
struct PDH_FMT_COUNTERVALUE {
  PDH_STATUS CStatus;
  union {
    int32_t longValue;
    double doubleValue;
    int64_t largeValue;
  };
};

// Counter information. The texts point into the caller's buffer, behind the
// structure itself.
struct PDH_COUNTER_INFO_A {
  uint32_t dwLength;         // bytes used of the buffer
  uint32_t dwType;           // PERF_ counter type
  uint32_t CVersion;
  PDH_STATUS CStatus;        // status of the counter
  int32_t lScale;
  int32_t lDefaultScale;
  uintptr_t dwUserData;      // user data given to PdhAddCounterA
  uintptr_t dwQueryUserData; // user data given to PdhOpenQueryA
  const char* szFullPath;
  const char* szMachineName;  // "\\machine"
  const char* szObjectName;
  const char* szInstanceName;  // nullptr when the object has no instances
  const char* szParentInstance;  // always nullptr
  uint32_t dwInstanceIndex;
  const char* szCounterName;
  const char* szExplainText;  // nullptr unless asked for
};

// This machine's name: the COMPUTERNAME environment variable when set and not
// empty, else the host name.
const char* PdhMachineName();

// Opens a query. dataSource must be nullptr (live data).
PDH_STATUS PdhOpenQueryA(const char* dataSource, uintptr_t userData, PDH_HQUERY* query);

// Closes a query and every counter added to it.
PDH_STATUS PdhCloseQuery(PDH_HQUERY query);

// Expands a path whose instance is "*" into the paths of every live instance
// (a path without wildcard gives itself when its instance exists), as
// consecutive NUL-terminated texts followed by one more NUL. *size is the
// room of `expanded` in bytes; when that is too small (or expanded is null)
// the answer is PDH_MORE_DATA with *size set to the room needed.
PDH_STATUS PdhExpandCounterPathA(const char* wildPath, char* expanded, uint32_t* size);

// Adds the counter `path` to the query.
PDH_STATUS PdhAddCounterA(PDH_HQUERY query, const char* path, uintptr_t userData,
                          PDH_HCOUNTER* counter);

// Fills `info` (*size bytes of room, aligned for the structure) with the
// counter's information; PDH_MORE_DATA with *size set to the room needed when
// it does not fit.
PDH_STATUS PdhGetCounterInfoA(PDH_HCOUNTER counter, bool explainText, uint32_t* size,
                              PDH_COUNTER_INFO_A* info);

// Takes a sample of every object the query's counters use.
PDH_STATUS PdhCollectQueryData(PDH_HQUERY query);

// The counter's value computed from the last samples, in `format`.
// PDH_OK, PDH_CALC_NEGATIVE_DENOMINATOR (value 0), PDH_NO_DATA (no sample
// yet, or the instance is not in the last sample), or a handle error.
PDH_STATUS PdhGetFormattedCounterValue(PDH_HCOUNTER counter, uint32_t format, uint32_t* type,
                                       PDH_FMT_COUNTERVALUE* value);

// The text of a status code, or "" when the layer has none.
const char* PdhStatusText(PDH_STATUS status);
