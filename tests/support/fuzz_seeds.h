// Well-formed inputs: the seeds the robustness tests mutate and the libFuzzer
// harnesses start from (tests/fuzz/make_seeds.cpp writes them as corpora).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/fuzz_drivers.h"

namespace fuzztest {

// A well-formed monitor stream: its name, its bytes, whether it is a health
// snapshot and whether it is one of the groups built for a single record type.
struct StreamSeed {
  std::string name;
  Bytes bytes;
  bool health;
  bool typeGroup = false;
};

// The simulated instance's snapshots of every kind (the built-in instance is
// set up again, its clock stopped), encoder-built groups that reach the time, sqlca, switch and
// floating-point conversions, and a group of every record type with a
// converter with all its fields (alone, or after a collected group).
std::vector<StreamSeed> StreamSeeds();

// A collected snapshot with `apps` applications (application information and
// a statement each) and a switch list.
Bytes AppsSnapshot(int apps, const std::string& tag);

// The parts one after another.
Bytes Concat(std::initializer_list<Bytes> parts);

// A snapshot file and the source kind that reads it.
struct SnapFileSeed {
  std::string name;
  Bytes bytes;
  int32_t kind;
};

// A file of snapshots of several kinds and a file of health snapshots (the
// built-in instance is set up again, its clock stopped).
std::vector<SnapFileSeed> SnapFileSeeds();

// An event file as the simulated event monitor writes it: its name, its data
// version and byte order, and its bytes (the log prefix and header, the
// start records and one event of every main kind).
struct EvtFileSeed {
  std::string name;
  uint32_t dataVersion;
  bool bigEndian;
  Bytes bytes;
};

// Event files of version 4 (fixed version 5 records) and version 7 (the
// stream), little- and big-endian (the built-in instance is set up again,
// its clock stopped).
std::vector<EvtFileSeed> EvtFileSeeds();

// A raw configuration record of one kind as the getters lay it out from the
// built-in instance (database SAMPLE), named by its kind.
struct RawCfgSeed {
  std::string name;
  Bytes bytes;
};

// One raw record of every kind (the built-in instance is set up again, its
// clock stopped).
std::vector<RawCfgSeed> RawCfgSeeds();

// A Configuration File block: the 8-byte frame (the length of what follows
// and the raw type the record names) and the record.
Bytes CfgBlock(const Bytes& raw);

// One file of a counter layer fixture root: its path under the root
// ("/proc/stat"), or "/sys/block" (its lines name the disks that get a
// device entry), or "counters" (the counter list file), and its text.
struct PerfFixtureFile {
  const char* path;
  std::string text;
};

// A small two-processor machine with one disk, two file systems and two
// network interfaces, and a counter list that names counters of every
// object (the harness fuzz_counters varies one file at a time).
std::vector<PerfFixtureFile> PerfFixtureFiles();

}  // namespace fuzztest
