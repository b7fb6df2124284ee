// Well-formed inputs of the robustness tests and seeds of the libFuzzer
// harnesses, made from the simulated instance and the stream encoder.
#include "support/fuzz_seeds.h"

#include <climits>
#include <cstring>

#include "acquire/config/cfg_getters.h"
#include "acquire/config/cfg_state.h"
#include "acquire/dispatch/source_dispatch.h"
#include "acquire/mon_info.h"
#include "platform/db2/db2api.h"
#include "sim/db2sim.h"
#include "sim/sim_evmon.h"
#include "stream/record_catalog.h"
#include "stream/record_desc.h"
#include "stream/stream_encoder.h"
#include "stream/v6in.h"
#include "support/test_context.h"

namespace fuzztest {

namespace {

// The built-in instance with its clock stopped, so the seeds are the same on every run.
void UseFixedBuiltIn() {
  // The default instance is built, its clock fixed, and then passed to the simulator under the
  // name "built-in", so every time stamp in the seeds repeats from run to run.
  SimInstance inst;
  SimBuildDefaultInstance(&inst);
  inst.clock = 1796644800;  // 2026-12-07 12:00:00 UTC
  Db2SimUseInstance(std::move(inst), "built-in");
}

// Appends an element for field f of a record, its value chosen by `k` among
// ordinary and extreme ones.
void FieldElement(StreamEncoder& e, const FieldDesc& f, uint32_t k) {
  // The id is cut to 16 bits; RecordFields calls this only for ids from 1 to 0xFFFF.
  const uint16_t id = static_cast<uint16_t>(f.element);
  // RecordFields passes k plus the field index, so neighbouring fields alternate between ordinary
  // and extreme values.
  const bool extreme = k % 2 == 1;
  switch (f.storage) {
    case StorageKind::U8: e.U8(id, extreme ? 0xFF : 7); break;
    case StorageKind::I8: e.I8(id, extreme ? -128 : 7); break;
    case StorageKind::CHAR: e.Char(id, extreme ? "\xff" : "Y"); break;
    case StorageKind::U16: e.U16(id, extreme ? 0xFFFF : 16); break;
    case StorageKind::I16: e.I16(id, extreme ? -32768 : -16); break;
    case StorageKind::U32: e.U32(id, extreme ? 0xFFFFFFFFu : 32); break;
    case StorageKind::I32: e.I32(id, extreme ? INT32_MIN : -32); break;
    case StorageKind::U64: e.U64(id, extreme ? UINT64_MAX : 64); break;
    case StorageKind::I64: e.I64(id, extreme ? INT64_MIN : -64); break;
    case StorageKind::TIME:
    case StorageKind::ELAPSED:
      // In the extreme case the first value is the largest 32-bit unsigned number and the second
      // is -1; otherwise the first value grows with k.
      e.Time(id, extreme ? 0xFFFFFFFFu : 1700000000u + k, extreme ? -1 : 999999);
      break;
    case StorageKind::DOUBLE: {
      // A double is stored as its 8 raw bytes in a blob; the extreme value is the most negative
      // finite double.
      const double d = extreme ? -1.7976931348623157e308 : 0.25;
      e.Blob(id, &d, sizeof d);
      break;
    }
    // An extreme string is 300 characters long, and an ordinary one is the field's own name.
    case StorageKind::STRING: e.Char(id, extreme ? std::string(300, 'w') : std::string(f.name)); break;
    case StorageKind::SQLCA: {
      const int32_t errd[6] = {1, -2, 3, -4, 5, -6};
      // The SQLCA is a nested group of elements; extreme cases set element 577 to INT32_MIN and
      // make the 579 text 90 characters long instead of 5.
      e.BeginGroup(id).I32(565, 136).I32(577, extreme ? INT32_MIN : -911).I16(578, 70);
      e.Char(579, std::string(extreme ? 90 : 5, 'm')).Char(580, "SQLRI01F").Blob(581, errd, sizeof errd);
      e.Char(582, "WWWWWWWWWWWW").Char(583, "40001").Char(603, "SQLCA   ").EndGroup();
      break;
    }
    case StorageKind::SWITCHES:
      e.BeginGroup(id);
      // Groups 22 to 27 each carry 344 as sw % 2, so they alternate between 0 and 1; group 38 and
      // element 307 follow before the outer group closes.
      for (uint16_t sw = 22; sw <= 27; ++sw) {
        e.BeginGroup(sw).U32(344, sw % 2).Time(230, 1700000000u + sw, extreme ? -1 : 5).EndGroup();
      }
      e.BeginGroup(38).U32(344, 1).Time(230, 1700000100u, 0).EndGroup().I16(307, 2).EndGroup();
      break;
  }
}

// An element for every field of record type `type` that has an element id.
void RecordFields(StreamEncoder& e, uint32_t type, uint32_t k) {
  const RecordDesc* d = FindRecordDesc(type);
  // An unknown type gives a null descriptor and nothing is appended; fields with element 0 or an
  // id beyond 16 bits are skipped.
  for (uint16_t i = 0; d != nullptr && i < d->fieldCount; ++i) {
    if (d->fields[i].element != 0 && d->fields[i].element <= 0xFFFF) FieldElement(e, d->fields[i], k + i);
  }
}

}  // namespace

// The well-formed inputs: the simulated instance's snapshots of every kind,
// encoder-built groups that reach the time, sqlca, switch and floating-point
// conversions, and a group of every record type with a converter with all its
// fields (alone, or after a collected group).
std::vector<StreamSeed> StreamSeeds() {
  // Simulator snapshots come first, then hand-built streams, then one stream per record type that
  // V6HasConverter accepts.
  UseFixedBuiltIn();
  std::vector<StreamSeed> in;
  struct Obj {
    uint32_t type;
    const char* name;
    bool health;
  };
  // There are thirteen objects: ten in the default class and three in the health class.
  const Obj objs[] = {
      {SQLMA_DB2, "", false},           {SQLMA_DBASE_ALL, "", false},
      {SQLMA_APPL_ALL, "", false},      {SQLMA_DBASE_TABLES, "SAMPLE", false},
      {SQLMA_DBASE_LOCKS, "SAMPLE", false}, {SQLMA_DBASE_TABLESPACES, "SAMPLE", false},
      {SQLMA_BUFFERPOOLS_ALL, "", false},   {SQLMA_DCS_DBASE_ALL, "", false},
      {SQLMA_DCS_APPL_ALL, "", false},      {SQLMA_DBASE_REMOTE_ALL, "", false},
      {SQLMA_DB2, "", true},                {SQLMA_DBASE, "TOOLSDB", true},
      {SQLMA_DBASE_TABLESPACES, "SAMPLE", true},
  };
  for (const Obj& o : objs) {
    // A snapshot the simulator refuses is still added, with empty bytes.
    in.push_back({"snapshot of object type " + std::to_string(o.type) + (o.health ? " (health)" : ""),
                  SimSnapshotOf(o.type, o.name, o.health), o.health});
  }

  StreamEncoder apps;
  // Group 20 is still open after the nested groups below, and EndAll is left to end it.
  apps.BeginGroup(20).U32(303, 4).Time(200, 1700000000u, 5).Char(304, "SQL09010").U32(309, 7);
  apps.BeginGroup(5).U32(419, 3).BeginGroup(4).U32(302, 7).Char(313, "db2bp").EndGroup().EndGroup();
  apps.BeginGroup(21).BeginGroup(22).U32(344, 1).Time(230, 77, 1).EndGroup();
  apps.BeginGroup(38).U32(344, 1).Time(230, 78, 2).EndGroup().I16(307, 3).EndGroup();
  apps.EndAll();
  in.push_back({"small collected stream", apps.Take(), false});

  StreamEncoder stmt;
  const int32_t errd[6] = {1, 2, 3, 4, 5, 6};
  // Group 576 is opened inside group 103 and holds the SQLCA elements, and EndAll ends both.
  stmt.BeginGroup(103).Char(314, "*LOCAL.DB2.1").U32(509, 1).BeginGroup(576);
  stmt.I32(565, 136).I32(577, -911).I16(578, 2).Char(579, std::string(80, 'm')).Char(580, "SQLRI01F");
  stmt.Blob(581, errd, sizeof errd).Char(582, "W").Char(583, "40001").Char(603, "SQLCA   ");
  stmt.EndAll();
  in.push_back({"statement event with sqlca", stmt.Take(), false});

  StreamEncoder cfg;
  const double speed = 3.5e-7;
  // The double is stored as a blob of its 8 bytes, as in FieldElement.
  cfg.BeginGroup(98).Char(61201, "DB2").U16(61202, 4).Blob(61205, &speed, sizeof speed).EndGroup();
  in.push_back({"instance configuration", cfg.Take(), false});

  StreamEncoder sw;
  // A lone group 38 whose time element has the second value -1.
  sw.BeginGroup(38).U32(344, 1).Time(230, 77, -1).EndGroup();
  in.push_back({"time-stamp switch group", sw.Take(), false});

  int n = 0;
  const RecordDesc* all = AllRecordDescs(&n);
  for (int i = 0; i < n; ++i) {
    const uint32_t type = all[i].type;
    if (!V6HasConverter(type)) continue;
    // Types from 50000 up are treated as health records.
    const bool health = type >= 50000;
    // In a health run a group becomes the health type its row names.
    uint16_t element = static_cast<uint16_t>(type);
    int types = 0;
    const RecordTypeInfo* rows = AllRecordTypes(&types);
    for (int t = 0; health && t < types; ++t) {
      if (rows[t].healthType == type) element = static_cast<uint16_t>(rows[t].type);
    }
    StreamEncoder e;
    // Every odd descriptor index wraps its group in a collected group filled with the collected
    // record's fields (50020 for health, 20 otherwise), unless the group is itself the collected
    // one.
    if (i % 2 == 1 && element != kElemCollected) {
      e.BeginGroup(kElemCollected);
      RecordFields(e, health ? 50020 : 20, i);
    }
    e.BeginGroup(element);
    RecordFields(e, type, i);
    e.EndAll();
    in.push_back({"record type " + std::to_string(type) + " with every field", e.Take(), health, true});
  }
  return in;
}

// Each application adds group 5 holding groups 4 and 33, and its name joins tag and index, so tag
// "payroll" gives "payroll0" and "payroll1".
Bytes AppsSnapshot(int apps, const std::string& tag) {
  StreamEncoder enc;
  enc.BeginGroup(20);
  enc.U32(303, 4).Time(200, 1700000000u, 5).Char(304, "SQL09010").Char(305, "NODE1");
  enc.Char(306, "DB2").U16(307, 0).I32(308, 0).U32(309, 7);
  enc.BeginGroup(21).BeginGroup(22).U32(344, 1).Time(230, 77, 1).EndGroup().I16(307, 0).EndGroup();
  for (int a = 0; a < apps; ++a) {
    enc.BeginGroup(5).U32(419, 10 + a);
    enc.BeginGroup(4).U32(302, 100 + a).Char(313, tag + std::to_string(a)).EndGroup();
    enc.BeginGroup(33).Time(203, 1700000001u, 9).EndGroup();
    enc.EndGroup();
  }
  enc.EndAll();
  return enc.Take();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A snapshot file is whole snapshots laid end to end: two synthetic application snapshots around
// two simulator ones, or two health snapshots.
std::vector<SnapFileSeed> SnapFileSeeds() {
  UseFixedBuiltIn();
  return {
      {"snapshot file", Concat({AppsSnapshot(2, "payroll"), SimSnapshotOf(SQLMA_DB2, "", false),
                                SimSnapshotOf(SQLMA_DBASE_LOCKS, "SAMPLE", false), AppsSnapshot(1, "x")}),
       SRC_SNAPSHOT},
      {"health snapshot file", Concat({SimSnapshotOf(SQLMA_DB2, "", true),
                                       SimSnapshotOf(SQLMA_DBASE_TABLESPACES, "SAMPLE", true)}),
       SRC_HEALTH},
  };
}

std::vector<EvtFileSeed> EvtFileSeeds() {
  UseFixedBuiltIn();
  std::vector<EvtFileSeed> seeds;
  // Two data versions times two byte orders give four seeds, each starting with the log header.
  for (uint32_t version : {4u, 7u}) {
    for (bool big : {false, true}) {
      SimEvmonOptions o;
      o.dataVersion = version;
      o.bigEndian = big;
      const SimEventMonitor mon(o);
      Bytes file = mon.LogHeaderBytes();
      // The start records, then one event of every kind (a deadlock brings
      // its two connections).
      for (uint32_t type : {108u, 109u, 110u, 101u, 103u, 104u, 105u, 102u, 107u, 112u, 113u, 111u, 100u}) {
        // Each event kind is asked for with its type number as both arguments.
        const Bytes e = mon.EventBytes(type, type);
        file.insert(file.end(), e.begin(), e.end());
      }
      seeds.push_back({"events-v" + std::to_string(version) + (big ? "-big-endian" : "-little-endian"),
                       version, big, file});
    }
  }
  return seeds;
}

std::vector<RawCfgSeed> RawCfgSeeds() {
  UseFixedBuiltIn();
  SessionMonInfo().instanceInfo = sqlm_collected{};  // the instance name comes from the instance
  std::vector<RawCfgSeed> seeds;
  // Without a configuration buffer no seeds are made.
  if (EnsureCfgBuffer(SessionCfg()) != 0) return seeds;
  struct Getter {
    const char* name;
    int (*get)(const CfgWork& work);
  };
  const Getter getters[] = {
      {"alert-instance", getAlertDbmCfg},
      {"alert-database", [](const CfgWork& work) { return getAlertDbCfg(work, "SAMPLE"); }},
      {"alert-tablespaces", getAlertTspCfg},
      {"alert-containers", getAlertContCfg},
      {"directory-entry", getDBDirFirst},
      {"manager-configuration", getDBMCfg},
      {"database-configuration", [](const CfgWork& work) { return getDBCfg(work, "SAMPLE"); }},
  };
  for (const Getter& g : getters) {
    // A getter that fails is skipped. The buffer's first word is taken as the length of the bytes
    // to copy, and a length beyond kCfgBufferSize is skipped.
    if (g.get(testsupport::CfgSide()) != 0) continue;
    uint32_t length = 0;
    std::memcpy(&length, SessionCfg().buffer.get(), 4);
    if (length > kCfgBufferSize) continue;
    seeds.push_back({g.name, Bytes(SessionCfg().buffer.get(), SessionCfg().buffer.get() + length)});
  }
  return seeds;
}

// The block gets an 8-byte prefix: raw's size, then raw's bytes 4 to 7 when raw has at least 8
// bytes, else zeros. Raw follows in full, so 20 raw bytes give a 28-byte block whose first word is
// 20.
Bytes CfgBlock(const Bytes& raw) {
  Bytes b;
  b.reserve(8 + raw.size());  // one allocation (and no false array-bounds warning of GCC 12 at -O3)
  b.resize(8);
  const uint32_t length = static_cast<uint32_t>(raw.size());
  std::memcpy(&b[0], &length, 4);
  if (raw.size() >= 8) std::memcpy(&b[4], &raw[4], 4);
  b.insert(b.end(), raw.begin(), raw.end());
  return b;
}

// Fixed file contents are keyed by path: the /proc and /sys entries are text inputs, with the one
// device under /sys/block matching sda in the disk statistics, and "counters" lists counter paths,
// one per line.
std::vector<PerfFixtureFile> PerfFixtureFiles() {
  return {
      {"/proc/stat",
         "cpu  3000 0 1500 14500 500 100 400 0 0 0\n"
         "cpu0 1000 0 500 8000 200 100 200 0 0 0\n"
         "cpu1 2000 0 1000 6500 300 0 200 0 0 0\n"
         "intr 12345 0 0\n"
         "ctxt 99\n"
         "btime 1700000000\n"
         "processes 100\n"
         "procs_running 2\n"
         "procs_blocked 0\n"},
      {"/proc/meminfo",
         "MemTotal:       8000000 kB\n"
         "MemFree:         100000 kB\n"
         "MemAvailable:   2048000 kB\n"
         "Cached:          512000 kB\n"
         "SwapTotal:      1000000 kB\n"
         "SwapFree:        750000 kB\n"
         "Committed_AS:   1024000 kB\n"},
      {"/proc/diskstats",
         "   7       0 loop0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
         "   8       0 sda 1000 0 200000 5000 500 0 100000 2500 0 40000 7500 0 0 0 0\n"
         "   8       1 sda1 800 0 160000 4000 400 0 80000 2000 0 30000 6000 0 0 0 0\n"},
      {"/proc/net/dev",
         "Inter-|   Receive                                                |  Transmit\n"
         " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
         "    lo: 5000 50 0 0 0 0 0 0 5000 50 0 0 0 0 0 0\n"
         "  eth0: 1000000 1000 0 0 0 0 0 0 500000 800 0 0 0 0 0 0\n"},
      {"/proc/vmstat",
         "nr_free_pages 100\n"
         "pgmajfault 1000\n"
         "pswpin 7\n"
         "pswpout 100\n"},
      {"/proc/loadavg",
         "0.50 0.40 0.30 3/200 12345\n"},
      {"/proc/self/mounts",
         "/dev/sda1 / ext4 rw 0 0\n"
         "proc /proc proc rw 0 0\n"
         "tmpfs /run tmpfs rw 0 0\n"},
      {"/proc/uptime",
         "1000.00 1234.56\n"},
      {"/sys/block", "sda\n"},
      {"counters",
         "\\Processor(*)\\% Processor Time\n"
         "\\Processor(*)\\% User Time\n"
         "\\Processor(*)\\% Privileged Time\n"
         "\\Processor(*)\\% Interrupt Time\n"
         "\\Processor(*)\\% DPC Time\n"
         "\\Processor(*)\\% Idle Time\n"
         "\\System\\Processor Queue Length\n"
         "\\Memory\\Available Bytes\n"
         "\\Memory\\Committed Bytes\n"
         "\\Memory\\Cache Bytes\n"
         "\\Memory\\Pages/sec\n"
         "\\Paging File(_Total)\\% Usage\n"
         "\\PhysicalDisk(*)\\% Disk Time\n"
         "\\PhysicalDisk(*)\\Avg. Disk sec/Transfer\n"
         "\\PhysicalDisk(*)\\Disk Bytes/sec\n"
         "\\PhysicalDisk(*)\\Current Disk Queue Length\n"
         "\\LogicalDisk(*)\\% Free Space\n"
         "\\LogicalDisk(*)\\Free Megabytes\n"
         "\\LogicalDisk(*)\\Disk Bytes/sec\n"
         "\\Network Interface(*)\\Bytes Total/sec\n"
         "\\Network Interface(*)\\Packets/sec\n"},
  };
}

}  // namespace fuzztest
