// Writes the seed corpora and dictionaries of the libFuzzer harnesses from the
// simulated instance, the stream encoder and the record tables:
//   make_seeds OUTDIR SCENARIODIR
// gives OUTDIR/corpus/<harness>/ (stream, snapfile, evtfile, pipe, cfgfile,
// counters, parms, scenario) and the dictionaries OUTDIR/stream.dict
// (snapfile.dict links to it), evtfile.dict (pipe.dict links to it),
// cfgfile.dict, counters.dict, parms.dict and scenario.dict; SCENARIODIR holds
// the scenario files the scenario corpus starts from. The committed
// tests/fuzz/corpus is its output; run it again (target fuzz_seeds) when the
// record tables or the seeds change.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "acquire/dispatch/source_dispatch.h"
#include "platform/db2/db2api.h"
#include "sim/db2sim.h"
#include "sim/sim_evmon.h"
#include "stream/record_desc.h"
#include "support/fuzz_seeds.h"

namespace fs = std::filesystem;
using fuzztest::Bytes;

namespace {

// Seeds larger than this are left out (the committed corpus stays small).
constexpr size_t kMaxSeed = 24 * 1024;

void Write(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string Text(uint8_t first, const Bytes& b) {
  std::string s(1, static_cast<char>(first));
  s.append(b.begin(), b.end());
  return s;
}

// A name made of the seed's description: letters, digits and '-' only.
std::string FileName(const std::string& what) {
  std::string n;
  for (char c : what) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return n;
}

// A dictionary entry of one or two little-endian 16-bit words ("\xLL\xHH"),
// or of a text.
std::string Word16(uint16_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "\\x%02X\\x%02X", v & 0xFF, v >> 8);
  return "\"" + std::string(s) + "\"";
}
std::string Word16(uint16_t a, uint16_t b) { return Word16(a).substr(0, 9) + Word16(b).substr(1); }
std::string Quoted(const std::string& t) { return "\"" + t + "\""; }

void WriteDict(const fs::path& p, const std::string& comment, const std::set<std::string>& entries) {
  std::string s = "# " + comment + "\n";
  for (const std::string& e : entries) s += e + "\n";
  Write(p, s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds OUTDIR SCENARIODIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path corpus = out / "corpus";
  int n = 0;
  const RecordDesc* all = AllRecordDescs(&n);

  // Streams: the first byte picks the case (bit 7 health).
  uint8_t k = 0;
  for (const fuzztest::StreamSeed& s : fuzztest::StreamSeeds()) {
    if (s.bytes.size() > kMaxSeed) continue;
    Write(corpus / "stream" / FileName(s.name), Text(static_cast<uint8_t>((s.health ? 0x80 : 0) | (k++ % 0x7F)), s.bytes));
  }
  std::set<std::string> streamDict;
  for (int i = 0; i < n; ++i) {
    const RecordDesc& d = all[i];
    // A group header's type word (1) and element id as one 4-byte entry.
    if (d.type < 50000) streamDict.insert(Word16(1, static_cast<uint16_t>(d.type)));
    for (uint16_t f = 0; f < d.fieldCount; ++f) {
      if (d.fields[f].element != 0 && d.fields[f].element <= 0xFFFF) {
        streamDict.insert(Word16(static_cast<uint16_t>(d.fields[f].element)));
      }
    }
  }
  WriteDict(out / "stream.dict", "element ids, and group headers (type 1 and the group's id)", streamDict);

  // Snapshot files: the first byte picks the case (bit 7 health, bit 6 exact
  // buffer, bit 5 a pipe).
  for (const fuzztest::SnapFileSeed& f : fuzztest::SnapFileSeeds()) {
    Write(corpus / "snapfile" / FileName(f.name), Text(f.kind == SRC_HEALTH ? 0x80 : 0x01, f.bytes));
  }
  Write(corpus / "snapfile" / "two-small-snapshots",
        Text(0x02, fuzztest::Concat({fuzztest::AppsSnapshot(1, "a"), fuzztest::AppsSnapshot(0, "b")})));
  Write(corpus / "snapfile" / "two-small-snapshots-in-a-pipe",
        Text(0x23, fuzztest::Concat({fuzztest::AppsSnapshot(2, "p"), fuzztest::AppsSnapshot(1, "q")})));
  struct Single {
    const char* name;
    uint32_t obj;
    const char* object;
    bool health;
  };
  const Single singles[] = {{"instance-snapshot", SQLMA_DB2, "", false},
                            {"locks-snapshot", SQLMA_DBASE_LOCKS, "SAMPLE", false},
                            {"tablespace-health-snapshot", SQLMA_DBASE_TABLESPACES, "SAMPLE", true}};
  for (const Single& s : singles) {
    const Bytes b = fuzztest::SimSnapshotOf(s.obj, s.object, s.health);
    Write(corpus / "snapfile" / s.name, Text(static_cast<uint8_t>((s.health ? 0x80 : 0) | 0x40), b));
  }

  // Event files: the first byte picks the case, the second the split into
  // two numbered files (0: one file). The named pipe's data: the case and
  // the event file's bytes (pipe.dict links to evtfile.dict).
  std::set<std::string> evtDict;
  for (const fuzztest::EvtFileSeed& f : fuzztest::EvtFileSeeds()) {
    Bytes b = {static_cast<uint8_t>(f.dataVersion), 0};
    b.insert(b.end(), f.bytes.begin(), f.bytes.end());
    Write(corpus / "evtfile" / FileName(f.name), std::string(b.begin(), b.end()));
    b[0] = static_cast<uint8_t>(f.dataVersion + 1);
    b[1] = 0x80;
    Write(corpus / "evtfile" / FileName(f.name + "-in-two-files"), std::string(b.begin(), b.end()));
    // The same data through the named pipe: the first byte picks the case.
    b.erase(b.begin());
    b[0] = static_cast<uint8_t>(f.dataVersion);
    Write(corpus / "pipe" / FileName(f.name), std::string(b.begin(), b.end()));
  }
  for (int i = 0; i < n; ++i) {
    // Event record types as 32-bit words of either byte order (fixed records).
    const uint32_t t = all[i].type;
    if (t < 100 || t > 200) continue;
    char s[40];
    std::snprintf(s, sizeof s, "\"\\x%02X\\x%02X\\x00\\x00\"", t & 0xFF, t >> 8);
    evtDict.insert(s);
    std::snprintf(s, sizeof s, "\"\\x00\\x00\\x%02X\\x%02X\"", t >> 8, t & 0xFF);
    evtDict.insert(s);
  }
  evtDict.insert(streamDict.begin(), streamDict.end());
  WriteDict(out / "evtfile.dict", "event record types (both byte orders), element ids and group headers",
            evtDict);

  // Configuration Files: the first byte picks the case (bit 7 an alert
  // request); a file of each raw kind, and one of every kind with a block one
  // byte short between them.
  Bytes every = {0x03};
  std::set<std::string> cfgDict;
  for (const fuzztest::RawCfgSeed& r : fuzztest::RawCfgSeeds()) {
    const bool alertKind = r.name.compare(0, 5, "alert") == 0;
    Bytes b = {static_cast<uint8_t>(alertKind ? 0x80 : 0x00)};
    const Bytes block = fuzztest::CfgBlock(r.bytes);
    b.insert(b.end(), block.begin(), block.end());
    Write(corpus / "cfgfile" / FileName(r.name), std::string(b.begin(), b.end()));
    every.insert(every.end(), block.begin(), block.end());
    if (r.bytes.size() >= 8) {
      // The block's frame, and the raw record's length and type, as 32-bit words.
      uint32_t words[2];
      std::memcpy(words, r.bytes.data(), 8);
      for (uint32_t w : words) cfgDict.insert(Word16(static_cast<uint16_t>(w), static_cast<uint16_t>(w >> 16)));
    }
  }
  const Bytes shortBlock = fuzztest::CfgBlock(Bytes(80 - 1, 0));
  every.insert(every.end(), shortBlock.begin(), shortBlock.end());
  Write(corpus / "cfgfile" / "every-kind-and-a-short-block", std::string(every.begin(), every.end()));
  WriteDict(out / "cfgfile.dict", "raw configuration types and lengths (32-bit words)", cfgDict);

  // Counter fixtures: the first byte picks the file the rest replaces (its
  // index; bit 7 two runs), each seed that file as the fixture has it.
  const std::vector<fuzztest::PerfFixtureFile> perf = fuzztest::PerfFixtureFiles();
  std::set<std::string> perfDict;
  for (size_t f = 0; f < perf.size(); ++f) {
    for (uint8_t twoRuns : {0x00, 0x80}) {
      const std::string name = FileName(std::string(perf[f].path).substr(perf[f].path[0] == '/' ? 1 : 0)) + (twoRuns != 0 ? "-two-runs" : "");
      Write(corpus / "counters" / name, std::string(1, static_cast<char>(twoRuns | f)) + perf[f].text);
    }
    // Every word of the fixture texts with a letter (names, keys, counters).
    const std::string& t = perf[f].text;
    size_t start = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
      if (i < t.size() && t[i] != ' ' && t[i] != '\n' && t[i] != '\\' && t[i] != '(' && t[i] != ')') continue;
      const std::string w = t.substr(start, i - start);
      start = i + 1;
      const bool word = std::any_of(w.begin(), w.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
      if (word && w.find('"') == std::string::npos) perfDict.insert(Quoted(w));
    }
  }
  WriteDict(out / "counters.dict", "words of the counter fixture files and the counter list", perfDict);

  // Parameter strings.
  const char* const parmSeeds[] = {
      "-SNAPSHOT db2",
      "-SNAPSHOT applications -DB SAMPLE",
      "-SNAPSHOT locks -DB SAMPLE -M 128 -P -V",
      "-SNAPSHOT tablespaces -NODE NODE1 -USER db2inst1 -PW secret",
      "-SNAPSHOT reset -DB SAMPLE",
      "-SNAPSHOT applications -CFG saved.snp",
      "-HEALTH db2 -CFG health.snp",
      "-HEALTH tablespaces -DB SAMPLE -D2",
      "-MONITOR all",
      "-CONFIGURATION dbm",
      "-ALERT database -DB SAMPLE",
      "-PERFMON",
      "-PATH . -D1",
      "/snapshot bufferpools /e /sort /server /idver 8.2",
      "-SNAPSHOT dcsdatabase -O x.del -TS1 2026-12-07-10.00.00.000000",
      "-LSN1 000000000001 -CHG abc -FORMAT SQL -SLEEP 1,2 -TYPE 3 -X -C -S",
      "-SNAPSHOT  db2  -P",
  };
  int i = 0;
  for (const char* s : parmSeeds) Write(corpus / "parms" / ("parms-" + std::to_string(i++)), s);
  const char* const options[] = {
      "ALERT", "CATALOG", "CFG", "CHG", "CONFIGURATION", "CSV", "DB", "DEL", "DETAIL", "DUMP",
      "FILE", "FORMAT", "HEALTH", "IDVER", "LIST", "LSN1", "LSN2", "MONITOR", "NAME1", "NAME2",
      "NAME3", "NODE", "NOHDR", "OSUM", "PATH", "PERFMON", "PORT", "PW", "SCHEMA", "SERVER",
      "SLEEP", "SNAPSHOT", "SORT", "SORTFN", "SQL", "SUMMARY", "TABLE", "TS1", "TS2", "TYPE",
      "USER", "VERSION", "C", "E", "I", "M", "O", "P", "S", "V", "X", "D9", "CHARDEL",
      "applications", "database", "bufferpools", "tablespaces", "tables", "locks", "db2", "dbm",
      "reset", "initialise", "terminate", "dcsdatabase", "dcsapplications", "remote_database",
      "remote_applications", "uow", "statement", "table", "bufferpool", "lock", "sort",
      "timestamp", "all", "dbdirectory", "databases", "tablespace", "container", "EXPLAIN",
      "HTML", "saved.snp", "health.snp"};
  std::set<std::string> parmDict;
  for (const char* o : options) {
    parmDict.insert(Quoted(o));
    if (std::isupper(static_cast<unsigned char>(o[0]))) parmDict.insert(Quoted(std::string(" -") + o + " "));
  }
  WriteDict(out / "parms.dict", "option keywords and request words", parmDict);

  // Scenarios: the committed scenario files, and the dictionary of their words.
  fs::create_directories(corpus / "scenario");
  for (const auto& e : fs::directory_iterator(argv[2])) {
    if (e.path().extension() == ".scenario") fs::copy_file(e.path(), corpus / "scenario" / e.path().filename(),
                                                           fs::copy_options::overwrite_existing);
  }
  std::set<std::string> scen;
  const char* const words[] = {
      "group", "end", "product_id", "instance_name", "node_name", "node_number", "time_zone_disp",
      "server_db2_type", "clock", "highest_monitor_version", "credentials", "node", "fail",
      "switch", "dbm_release", "dbm_reject_level", "db_reject_level", "dbm_cfg", "db_release",
      "db_cfg", "directory", "alert", "fill_counters", "on", "off", "indirect", "remote", "home",
      "dce", "dbm", "database", "tablespaces", "containers", "drive=", "intname=", "node=",
      "dbtype=", "comment=", "glbdbname=", "dceprincipal=", "type=", "authentication=",
      "codepage=", "cat_nodenum=", "nodenum=", "sqlmonss", "db2GetSnapshot", "sqleatin_api",
      "sqlmrset", "db2GetAlertCfg", "0x", "#"};
  for (const char* w : words) scen.insert(Quoted(w));
  for (int r = 0; r < n; ++r) {
    const RecordDesc& d = all[r];
    // The monitor groups (below 200) and their health forms (50000 + id).
    if (d.type >= 200 && (d.type < 50000 || d.type >= 50200)) continue;
    if (d.type < 200) {
      const char* s = std::strncmp(d.structName, "dxm_", 4) == 0 ? d.structName + 4 : d.structName;
      scen.insert(Quoted(s));
    }
    for (uint16_t f = 0; f < d.fieldCount; ++f) {
      if (d.fields[f].element != 0 && d.fields[f].element <= 0xFFFF) scen.insert(Quoted(d.fields[f].name));
    }
  }
  WriteDict(out / "scenario.dict", "statement words, group names and element names", scen);
  return 0;
}
