// The PhysicalDisk and LogicalDisk tables.
//   PhysicalDisk: one row per whole disk (a /proc/diskstats device that
//   /sys/block lists with a device link: loop, ram, zram, dm and md devices
//   are not disks) and "_Total", their sums.
//   LogicalDisk: one row per mounted local file system (/proc/self/mounts,
//   a device under /dev), named by its mount point, with the I/O figures of
//   its device's /proc/diskstats line and its sizes (statvfs), and "_Total".
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pdh/pdh_sample.h"
#include "platform/pdh/pdh_state.h"
#include "platform/pdh/pdh_sysroot.h"

namespace {

constexpr const char* kDiskStats = "/proc/diskstats";
constexpr const char* kMounts = "/proc/self/mounts";
// reads merged sectors ms writes merged sectors ms in-flight io-ms weighted-ms
constexpr int kDiskNumbers = 11;
constexpr uint32_t kIoFields = (1u << (kDiskMembers + 1)) - 1;  // the I/O figures and members
constexpr uint32_t kFsFields = Bit(kFsTotalBytes) | Bit(kFsAvailBytes);

void ReadDiskStats() {
  g_pdh.devices.clear();
  PdhSpan text;
  if (!PdhReadFile(kDiskStats, &text)) return;
  PdhSpan line, token, name;
  int lineNo = 0, bad = 0, firstBad = 0;
  while (PdhNextLine(&text, &line)) {
    ++lineNo;
    uint64_t v[kDiskNumbers];
    if (!PdhNextToken(&line, &token)) continue;  // a blank line
    const bool ok = PdhNextToken(&line, &token) && PdhNextToken(&line, &name) &&
                    PdhParseNumbers(&line, v, kDiskNumbers);
    if (!ok) {
      if (bad++ == 0) firstBad = lineNo;
      continue;
    }
    PdhRawRow* row = g_pdh.devices.add(name.begin, name.size());
    if (row == nullptr) break;
    const int fields[kDiskNumbers] = {kDiskReads, -1, kDiskReadSectors, kDiskReadMs,
                                      kDiskWrites, -1, kDiskWriteSectors, kDiskWriteMs,
                                      kDiskInFlight, kDiskIoMs, kDiskQueueMs};
    for (int i = 0; i < kDiskNumbers; ++i) {
      if (fields[i] >= 0) row->v[fields[i]] = v[i];
    }
    row->v[kDiskMembers] = 1;
    row->present = kIoFields;
  }
  PdhReportSkippedLines(kDiskStats, bad, firstBad);
  g_pdh.devices.ok = true;
}

// True when /sys/block lists `name` as a disk with a device behind it.
bool WholeDisk(const char* name) {
  if (std::strchr(name, '/') != nullptr || name[0] == '.') return false;
  char rel[kPdhInstanceMax + 32];
  char path[4096];
  std::snprintf(rel, sizeof rel, "/sys/block/%s/device", name);
  return PdhRootPath(rel, path, sizeof path) && access(path, F_OK) == 0;
}

void ReadPhysical(PdhTable* table) {
  table->clear();
  if (!g_pdh.devices.ok) return;
  for (size_t i = 0; i < g_pdh.devices.count; ++i) {
    const PdhRawRow& device = g_pdh.devices.rows[i];
    if (!WholeDisk(device.name)) continue;
    PdhRawRow* row = table->add(device.name, std::strlen(device.name));
    if (row == nullptr) break;
    std::memcpy(row->v, device.v, sizeof row->v);
    row->present = device.present;
  }
  PdhAddTotalRow(table, kIoFields, kDiskMembers);
  table->ok = true;
}

// Decodes a /proc/self/mounts field in place: octal escapes ("\040" a blank)
// become their characters; a backslash, which would end the instance in a
// counter path, becomes '/'.
void DecodeMountField(char* text) {
  char* out = text;
  for (const char* p = text; *p != '\0'; ++p) {
    char c = *p;
    if (c == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' &&
        p[3] <= '7') {
      c = static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
      p += 3;
    }
    *out++ = (c == '\\' || c == '\0') ? '/' : c;
  }
  *out = '\0';
}

// The /proc/diskstats name of a device path: the target's last component on
// the live system (so /dev/mapper/x gives dm-N), the path's last component
// under another root.
const char* DeviceName(const char* device, char* resolved) {
  if (PdhDataRoot()[0] == '\0' && realpath(device, resolved) != nullptr) device = resolved;
  const char* slash = std::strrchr(device, '/');
  return slash != nullptr ? slash + 1 : device;
}

void ReadLogical(PdhTable* table) {
  table->clear();
  PdhSpan text;
  if (!PdhReadFile(kMounts, &text)) return;
  PdhSpan line, device, mount;
  int lineNo = 0, bad = 0, firstBad = 0;
  while (PdhNextLine(&text, &line)) {
    ++lineNo;
    if (!PdhNextToken(&line, &device) || !PdhNextToken(&line, &mount) ||
        device.size() >= PATH_MAX || mount.size() > kPdhInstanceMax) {
      if (bad++ == 0) firstBad = lineNo;
      continue;
    }
    if (!device.startsWith("/dev/")) continue;  // not a local file system on a device
    char name[kPdhInstanceMax + 1];
    std::memcpy(name, mount.begin, mount.size());
    name[mount.size()] = '\0';
    DecodeMountField(name);
    size_t hint = 0;
    if (table->find(name, &hint) != nullptr) continue;  // mounted over: one row per mount point
    PdhRawRow* row = table->add(name, std::strlen(name));
    if (row == nullptr) break;
    // The I/O figures are those of the device's diskstats line.
    char dev[PATH_MAX];
    std::memcpy(dev, device.begin, device.size());
    dev[device.size()] = '\0';
    DecodeMountField(dev);
    char resolved[PATH_MAX];
    const char* devName = DeviceName(dev, resolved);
    size_t devHint = 0;
    const PdhRawRow* stats = g_pdh.devices.ok ? g_pdh.devices.find(devName, &devHint) : nullptr;
    if (stats != nullptr) {
      std::memcpy(row->v, stats->v, sizeof row->v);
      row->present = stats->present;
    }
  }
  PdhReportSkippedLines(kMounts, bad, firstBad);
  const PdhFsStatFn fsStat = PdhFsStat();
  for (size_t i = 0; i < table->count; ++i) {
    PdhRawRow& row = table->rows[i];
    if (fsStat(row.name, &row.v[kFsTotalBytes], &row.v[kFsAvailBytes])) row.present |= kFsFields;
  }
  PdhAddTotalRow(table, kIoFields | kFsFields, kDiskMembers);
  table->ok = true;
}

}  // namespace

void PdhReadDiskTables(PdhTable* disks, PdhTable* fileSystems) {
  ReadDiskStats();
  if (disks != nullptr) ReadPhysical(disks);
  if (fileSystems != nullptr) ReadLogical(fileSystems);
}
