// dbprobe_evmon: the simulated event monitor on the command line. Writes the
// log header and N events of the given kinds into numbered event files in a
// directory, or into a FIFO that a reader (dbprobe -PATH with the pipe
// source) has made.
//
//   dbprobe_evmon [options] DIRECTORY
//   dbprobe_evmon --fifo [options] FIFO
// Options:
//   -n COUNT             events to write (default 100)
//   --kinds K1,K2,...    event kinds, written in turn (default: connheader,
//                        conn,stmt,xact,table,tablespace,bufferpool,deadlock,overflow,db)
//   --version V          data version: 1 to 4 fixed records, 5 and up a stream (default 7)
//   --big-endian         write in big-endian byte order
//   --max-file-size B    start the next numbered file before a file passes B bytes
//   --scenario FILE      take the instance's data from a scenario file
//   --cut BYTES          end with the first BYTES bytes of one more event (a writer that dies)
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/call_guard.h"
#include "run/mainline.h"
#include "sim/db2sim.h"
#include "sim/sim_evmon.h"

namespace {

const char* const kUsage =
    "usage: dbprobe_evmon [-n COUNT] [--kinds K,...] [--version V] [--big-endian]\n"
    "                     [--max-file-size BYTES] [--scenario FILE] [--cut BYTES]\n"
    "                     [--fifo] TARGET\n"
    "       dbprobe_evmon --help | --version\n"
    "Writes what a DB2 event monitor writes (the log header, then COUNT events of\n"
    "the KINDS in turn) into numbered event files in the directory TARGET, or with\n"
    "--fifo into the FIFO TARGET a reader made. --version is the monitor data\n"
    "version (1 to 4: fixed records; 5 and above: the self-describing stream).\n";

int Usage(const char* why) {
  std::fprintf(stderr, "dbprobe_evmon: %s\n%s", why, kUsage);
  return 2;
}

bool Number(const char* text, unsigned long long* out) {
  char* end = nullptr;
  *out = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

namespace {

// The program; main runs it inside the failure boundary.
int Main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away is a write error, not a crash
  std::signal(SIGXFSZ, SIG_IGN);  // a file size limit is a write error (EFBIG), not a silent end
  SimEvmonOptions options;
  unsigned long long count = 100, cut = 0;
  bool fifo = false, cutGiven = false;
  std::string target, scenario;
  std::string kindList = "connheader,conn,stmt,xact,table,tablespace,bufferpool,deadlock,overflow,db";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    unsigned long long v = 0;
    if (a == "--help" && argc == 2) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version" && argc == 2) {  // alone: the program's version, not a data version
      std::printf("dbprobe_evmon, part of %s\n", kBannerText);
      return 0;
    }
    if (a == "--fifo") {
      fifo = true;
    } else if (a == "--big-endian") {
      options.bigEndian = true;
    } else if (a == "-n" && hasValue) {
      if (!Number(argv[++i], &count)) return Usage("-n takes a number");
    } else if (a == "--kinds" && hasValue) {
      kindList = argv[++i];
    } else if (a == "--version" && hasValue) {
      if (!Number(argv[++i], &v) || v < 1 || v > 99) return Usage("--version takes 1 to 99");
      options.dataVersion = static_cast<uint32_t>(v);
    } else if (a == "--max-file-size" && hasValue) {
      if (!Number(argv[++i], &v)) return Usage("--max-file-size takes a number");
      options.maxFileSize = v;
    } else if (a == "--scenario" && hasValue) {
      scenario = argv[++i];
    } else if (a == "--cut" && hasValue) {
      if (!Number(argv[++i], &cut)) return Usage("--cut takes a number");
      cutGiven = true;
    } else if (!a.empty() && a[0] != '-' && target.empty()) {
      target = a;
    } else {
      return Usage(("unknown argument " + a).c_str());
    }
  }
  if (target.empty()) return Usage("no target directory or FIFO");
  std::vector<uint32_t> kinds;
  std::stringstream list(kindList);
  for (std::string k; std::getline(list, k, ',');) {
    const uint32_t type = SimEventType(k);
    if (type == 0) return Usage(("unknown event kind " + k).c_str());
    kinds.push_back(type);
  }
  if (kinds.empty()) return Usage("no event kinds");
  if (!scenario.empty()) {
    const std::string err = Db2SimUseScenario(scenario);
    if (!err.empty()) return Usage(err.c_str());
  }
  SimEventMonitor mon(options);
  std::string err = fifo ? mon.OpenFifo(target) : mon.OpenDirectory(target);
  if (err.empty()) err = mon.WriteStart();
  for (unsigned long long i = 0; err.empty() && i < count; ++i) {
    err = mon.WriteEvent(kinds[i % kinds.size()], static_cast<uint32_t>(i));
  }
  if (err.empty() && cutGiven) {
    const std::vector<uint8_t> last = mon.EventBytes(kinds[count % kinds.size()],
                                                     static_cast<uint32_t>(count));
    err = mon.WriteRaw(last.data(), std::min<size_t>(cut, last.size()));
  }
  const std::string closeErr = mon.Close();
  if (err.empty()) err = closeErr;
  if (!err.empty()) {
    std::fprintf(stderr, "dbprobe_evmon: %s\n", err.c_str());
    return 1;
  }
  std::fprintf(stderr, "dbprobe_evmon: %llu records in %u file(s)\n",
               static_cast<unsigned long long>(mon.records()), mon.files());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return CatchAll([&] { return Main(argc, argv); }, [](const EscapedException& e) {
    std::fprintf(stderr, "dbprobe_evmon: %s\n", e.text);
  });
}
