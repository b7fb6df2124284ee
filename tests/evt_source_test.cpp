// The event monitor source: numbered files in every data version and both
// byte orders, damaged files, and the named pipe with a real writer process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acquire/event/evt_log_read.h"
#include "acquire/event/evt_state.h"
#include "sim/db2sim.h"
#include "output/out_file.h"
#include "output/output_options.h"
#include "sim/sim_evmon.h"
#include "support/perf_fixture.h"
#include "support/snap_fixture.h"
#include "support/snap_run.h"
#include "support/test_support.h"
#include "support/test_context.h"

namespace {

using Bytes = std::vector<uint8_t>;
using snaptest::DataLines;
using snaptest::LineType;
using snaptest::SourceRun;

void Append(Bytes* b, const Bytes& more) { b->insert(b->end(), more.begin(), more.end()); }

void Store32(Bytes* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class EvtRun : public snaptest::SnapFixture {
 protected:
  void SetUp() override {
    snaptest::SnapFixture::SetUp();
    Db2SimUseDefault();
    // A file cut short is reported at once (the wait for the rest of a
    // record has its own test).
    setenv(kEvtGrowWaitEnv, "0", 1);
  }
  void TearDown() override {
    unsetenv(kEvtGrowWaitEnv);
    snaptest::SnapFixture::TearDown();
  }
  // Reads the source at `path` (relative to the temporary directory).
  SourceRun Read(const std::string& path, int32_t kind = SRC_EVENT_FILES) {
    path_ = path;
    SessionMonInfo().sourceName = path_.c_str();
    return snaptest::RunSnapSource(kind);
  }
  // Writes `files` as ev/00000000.evt, ev/00000001.evt, ...
  void WriteFiles(const std::vector<Bytes>& files) {
    mkdir("ev", 0755);
    for (size_t i = 0; i < files.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "ev/%08zu.evt", i);
      testsupport::WriteFile(name, std::string(files[i].begin(), files[i].end()));
    }
  }
  // Writes `f` as the one file ev/00000000.evt (replacing any earlier ones) and reads it.
  SourceRun ReadOneFile(const Bytes& f) {
    std::system("rm -rf ev");
    WriteFiles({f});
    return Read("ev");
  }
  std::string path_;
};

}  // namespace

TEST(EvtFileName, SeparatorAndRoom) {
  struct Row {
    const char* path;
    uint32_t number;
    size_t size;
    const char* name;  // "" when it does not fit
  };
  const Row rows[] = {
      {"/var/evmon", 0, 64, "/var/evmon/00000000.evt"},
      {"/var/evmon/", 0, 64, "/var/evmon/00000000.evt"},
      {"D:\\evmon\\", 12, 64, "D:\\evmon\\00000012.evt"},
      {"", 7, 64, "00000007.evt"},
      {"ab", 99999999, 16, "ab/99999999.evt"},  // 15 characters and the NUL: the limit
      {"ab", 99999999, 15, ""},                 // one short
      {"ab", 99999999, 17, "ab/99999999.evt"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    char out[64];
    EXPECT_EQ(BuildEvmFileName(r.path, r.number, out, r.size), r.name[0] != '\0');
    EXPECT_STREQ(out, r.name);
  }
}

// Every data version, both byte orders, files rolled over at a maximum size:
// every record of every file, and the same lines whatever the byte order.
TEST_F(EvtRun, EveryVersionAndByteOrderReadsEveryFile) {
  for (uint32_t version = 1; version <= 8; ++version) {
    std::vector<std::string> lines[2];
    for (int big = 0; big < 2; ++big) {
      SCOPED_TRACE(std::to_string(version) + (big ? " big-endian" : " little-endian"));
      const std::string dir = "v" + std::to_string(version) + (big ? "b" : "l");
      SimEvmonOptions o;
      o.dataVersion = version;
      o.bigEndian = big != 0;
      o.maxFileSize = 2500;
      SimEventMonitor mon(o);
      ASSERT_EQ(mon.OpenDirectory(dir), "");
      ASSERT_EQ(mon.WriteStart(), "");
      int names = 0;
      const SimEventName* all = SimEventNames(&names);
      for (int i = 0; i < 2 * names; ++i) {
        if (all[i % names].type == 113 && version >= 5) continue;  // no subsection stream here
        ASSERT_EQ(mon.WriteEvent(all[i % names].type, static_cast<uint32_t>(i)), "");
      }
      ASSERT_EQ(mon.Close(), "");
      ASSERT_GE(mon.files(), 3u);
      const SourceRun run = Read(dir + "/");
      EXPECT_EQ(run.status, 0) << run.out;
      const std::vector<std::string> data = DataLines(run.lines);
      EXPECT_EQ(data.size(), mon.records()) << run.out;
      EXPECT_EQ(Count(run.out, "Process log:"), static_cast<int>(mon.files()));
      EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
      ASSERT_GE(data.size(), 4u);
      EXPECT_EQ(LineType(data[0]), 114u);
      EXPECT_EQ(LineType(data[1]), 108u);
      EXPECT_EQ(LineType(data[2]), 109u);
      for (const std::string& l : data) lines[big].push_back(snaptest::WithoutCounter(l));
    }
    EXPECT_EQ(lines[0], lines[1]);
  }
}

// Damaged event files: each damage is reported with the file and record, no
// byte outside a buffer is read, and reading goes on where the framing allows.
TEST_F(EvtRun, DamagedFilesAreReportedAndReadingGoesOn) {
  struct Row {
    const char* what;
    uint32_t version;
    std::function<void(std::vector<Bytes>*, const std::vector<size_t>&)> damage;
    int status;            // of the run
    const char* message;   // in the diagnostics
    int lostRecords;       // records of the well-formed files not printed (8: the run failed at open)
    int zerosAt = 0;       // record whose offset the zero bytes report names (0: none)
  };
  // Files: 0 holds the log header and records 2..6 (record n at at[n]), file 1 records 7..8.
  const Row rows[] = {
      {"v5 length one below the header", 4,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) { Store32(&(*f)[0], at[4], 7); },
       4, "record 4 of Event File ev/00000000.evt has length 7, shorter than its header", 3},
      {"v5 length of the header alone", 4,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         (*f)[0].erase((*f)[0].begin() + at[4] + 8, (*f)[0].begin() + at[5]);
         Store32(&(*f)[0], at[4], 8);
       },
       4, "record 4 of Event File ev/00000000.evt: 8 bytes, shorter than its layout", 1},
      {"v5 length one past the end of the file", 4,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         Store32(&(*f)[0], at[6], static_cast<uint32_t>((*f)[0].size() - at[6] + 1));
       },
       4, "Unexpected EOF reading record 6 detail from Event File ev/00000000.evt", 1},
      {"v5 length exactly to the end of the file", 4,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         (*f)[0].resize((*f)[0].size() + 4, 0);
         Store32(&(*f)[0], at[6], static_cast<uint32_t>((*f)[0].size() - at[6]));
       },
       0, "Process log: ev/00000001.evt", 0},
      {"v5 statement text past the record", 4,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         uint16_t off = 0xFFF0;
         std::memcpy((*f)[0].data() + at[5] + 330, &off, 2);
       },
       0, "record 5 of Event File ev/00000000.evt: statement text outside the record", 0},
      {"file ends inside a record header", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) { (*f)[0].resize((*f)[0].size() + 5, 1); },
       4, "Unexpected EOF reading record 7 detail from Event File ev/00000000.evt", 0},
      {"stream record one byte past the file", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         Store32(&(*f)[0], at[6], static_cast<uint32_t>((*f)[0].size() - at[6] - 8 + 1));
       },
       4, "Unexpected EOF reading record 6 detail from Event File ev/00000000.evt", 1},
      // Zero bytes where a record should start: the end of the file's usable
      // data, reported once with its offset; the next file is still read.
      {"seven zero bytes after the last record", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) { (*f)[0].resize((*f)[0].size() + 7, 0); },
       4, "Unexpected EOF reading record 7 detail from Event File ev/00000000.evt", 0},
      {"eight zero bytes where record 5 starts", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         (*f)[0].insert((*f)[0].begin() + at[5], 8, 0);
       },
       4, "record 5 of Event File ev/00000000.evt: zero bytes where it should start", 2, 5},
      {"64 KiB of zero bytes after the last record", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) { (*f)[0].resize((*f)[0].size() + 65536, 0); },
       4, "record 7 of Event File ev/00000000.evt: zero bytes where it should start", 0, 7},
      {"v5 64 KiB of zero bytes after the last record", 4,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) { (*f)[0].resize((*f)[0].size() + 65536, 0); },
       4, "record 7 of Event File ev/00000000.evt: zero bytes where it should start", 0, 7},
      // Damage inside a record: reported, never printed, the run fails.
      {"stream record whose first child overruns its group", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         uint32_t group;
         std::memcpy(&group, (*f)[0].data() + at[5], 4);
         Store32(&(*f)[0], at[5] + 8, group);  // the child's data alone as long as the group
       },
       4, "Invalid record. element size:", 1},
      {"stream record whose group is too short for a child header", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         const Bytes shortGroup = {4, 0, 0, 0, 1, 0, 103, 0, 9, 9, 9, 9};
         (*f)[0].insert((*f)[0].begin() + at[5], shortGroup.begin(), shortGroup.end());
       },
       4, "Invalid record. element size:", 0},
      {"stream record of an unknown group", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         const uint16_t unknown = 30583;
         std::memcpy((*f)[0].data() + at[5] + 6, &unknown, 2);
       },
       4, "record 5 of Event File ev/00000000.evt: group 30583 is no known record type", 1},
      {"stream record of a plain element", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>& at) {
         const Bytes counter = {4, 0, 0, 0, 4, 0, 0x21, 0, 9, 0, 0, 0};  // a 32-bit element 33
         (*f)[0].insert((*f)[0].begin() + at[5], counter.begin(), counter.end());
       },
       4, "record 5 of Event File ev/00000000.evt: element 33 of data type 4 is not a logical data group", 0},
      {"v5 log header length 11", 4,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) { Store32(&(*f)[0], 4, 11); },
       4, "has a log header length of 11 bytes", 8},
      {"v5 log header length 12", 4,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) { Store32(&(*f)[0], 4, 12); },
       2, "Log Header of Event File ev/00000000.evt: 12 bytes, shorter than its layout (80)", 8},
      {"stream log header group beyond the buffer", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) {
         Store32(&(*f)[0], 12, 0x2000B0 - 11 - 8);
       },
       4, "has a log header length of 2097317 bytes", 8},
      {"stream log header group cut short", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) { (*f)[0].resize(12 + 7); },
       4, "Error reading Log Header from Event File ev/00000000.evt", 8},
      {"empty first file", 7, [](std::vector<Bytes>* f, const std::vector<size_t>&) { (*f)[0].clear(); },
       4, "No data read from Event File ev/00000000.evt", 8},
      {"no valid byte order word", 7,
       [](std::vector<Bytes>* f, const std::vector<size_t>&) { Store32(&(*f)[0], 0, 5); },
       4, "Detected invalid Event File. Try Snapshot processing)", 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SimEvmonOptions o;
    o.dataVersion = r.version;
    const SimEventMonitor mon(o);
    std::vector<Bytes> files(2);
    std::vector<size_t> at;  // offset of record n (1-based) in file 0
    at.push_back(0);
    at.push_back(0);
    Append(&files[0], mon.LogHeaderBytes());
    int n = 0;
    for (uint32_t type : {108u, 109u, 110u, 103u, 104u}) {
      at.push_back(files[0].size());
      Append(&files[0], mon.EventBytes(type, ++n));
    }
    at.push_back(files[0].size());  // where record 7 would start in file 0
    for (uint32_t type : {102u, 112u}) Append(&files[1], mon.EventBytes(type, ++n));
    r.damage(&files, at);
    std::system("rm -rf ev");
    WriteFiles(files);
    const SourceRun run = Read("ev");
    EXPECT_EQ(run.status, r.status) << run.out;
    EXPECT_NE(run.out.find(r.message), std::string::npos) << run.out;
    if (r.zerosAt != 0) {
      EXPECT_EQ(Count(run.out, r.message), 1) << run.out;
      EXPECT_NE(run.out.find("(offset " + std::to_string(at[r.zerosAt]) + ")"), std::string::npos) << run.out;
    }
    // The run reads on past damage: every other record, each exactly once;
    // damaged data ends the run with the source failure (the run's closing
    // note is the run loop's; the source adds no closing error).
    EXPECT_EQ(static_cast<int>(DataLines(run.lines).size()), 8 - r.lostRecords) << run.out;
    if (r.lostRecords < 8) {
      EXPECT_EQ(run.out.find("Error encountered"), std::string::npos) << run.out;
    }
  }
}

// A record larger than the event buffer keeps the buffer's worth, is warned
// about, and the record after it is read in step.
TEST_F(EvtRun, OverLongRecordIsTruncatedAndFramingKept) {
  SimEvmonOptions o;
  o.dataVersion = 6;
  const SimEventMonitor mon(o);
  Bytes f = mon.LogHeaderBytes();
  Bytes big(8 + 3000000, 'x');
  const uint32_t size = 3000000;
  std::memcpy(big.data(), &size, 4);
  const uint16_t type = 1, element = 103;  // a statement group of one long text
  std::memcpy(big.data() + 4, &type, 2);
  std::memcpy(big.data() + 6, &element, 2);
  const uint32_t textSize = size - 8;
  const uint16_t charType = 50, stmtText = 312;
  std::memcpy(big.data() + 8, &textSize, 4);
  std::memcpy(big.data() + 12, &charType, 2);
  std::memcpy(big.data() + 14, &stmtText, 2);
  Append(&f, big);
  Append(&f, mon.EventBytes(104, 1));
  WriteFiles({f});
  const SourceRun run = Read("ev");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("record 2; truncated at 2097320 of 3000000"), std::string::npos) << run.out;
  const std::vector<std::string> data = DataLines(run.lines);
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(LineType(data[2]), 104u);
}

// A numbered file that is there but cannot be read, or is no regular file,
// is an error of that file (never the normal end, never waited on or read
// endlessly): reported with the reason, the files after it still read, and
// the run ends with the source status. As the first file it fails the run.
TEST_F(EvtRun, NumberedFileThatCannotBeReadIsAnError) {
  struct Row {
    const char* what;
    int position;  // which numbered file is the bad one (0 or 1)
    std::function<bool(const char*)> make;  // false: the row cannot be made here
    const char* reason;
  };
  const Row rows[] = {
      {"a directory", 1, [](const char* n) { return mkdir(n, 0755) == 0; }, "a directory, not a regular file"},
      {"a symlink loop", 1, [](const char* n) { return symlink(std::strrchr(n, '/') + 1, n) == 0; }, "Too many levels of symbolic links"},
      {"a FIFO without a writer", 1, [](const char* n) { return mkfifo(n, 0600) == 0; }, "a FIFO, not a regular file"},
      {"a symlink to /dev/zero", 1, [](const char* n) { return symlink("/dev/zero", n) == 0; },
       "a character device, not a regular file"},
      {"unreadable", 1,
       [](const char* n) {
         testsupport::WriteFile(n, "x");
         return geteuid() != 0 && chmod(n, 0) == 0;  // root reads it all the same
       },
       "Permission denied"},
      {"a dangling symlink", 1, [](const char* n) { return symlink("nothing-here", n) == 0; },
       "No such file or directory (a symbolic link to a missing file)"},
      {"first file a dangling symlink", 0, [](const char* n) { return symlink("nothing-here", n) == 0; },
       "No such file or directory (a symbolic link to a missing file)"},
      {"first file a FIFO", 0, [](const char* n) { return mkfifo(n, 0600) == 0; }, "a FIFO, not a regular file"},
      {"first file a symlink to /dev/zero", 0, [](const char* n) { return symlink("/dev/zero", n) == 0; },
       "a character device, not a regular file"},
  };
  SimEvmonOptions o;
  o.dataVersion = 7;
  const SimEventMonitor mon(o);
  Bytes first = mon.LogHeaderBytes();
  Append(&first, mon.EventBytes(108, 1));
  Append(&first, mon.EventBytes(109, 2));
  Bytes third = mon.EventBytes(104, 3);
  Append(&third, mon.EventBytes(102, 4));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::system("rm -rf ev");
    WriteFiles({first, first, third});
    char bad[32];
    std::snprintf(bad, sizeof bad, "ev/%08d.evt", r.position);
    std::remove(bad);
    if (!r.make(bad)) continue;
    const SourceRun run = Read("ev");
    const std::string message = std::string("Error opening file: ") + bad + ": " + r.reason;
    EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
    if (r.position == 0) {
      EXPECT_EQ(run.status, 8) << run.out;
      EXPECT_TRUE(DataLines(run.lines).empty());
      continue;
    }
    EXPECT_EQ(run.status, 4) << run.out;
    const std::vector<std::string> data = DataLines(run.lines);
    EXPECT_EQ(data.size(), 5u) << run.out;  // the log header and four records
    if (data.size() == 5u) {
      EXPECT_EQ(LineType(data[3]), 104u);
      EXPECT_EQ(LineType(data[4]), 102u);
    }
    EXPECT_NE(run.out.find("Process log: ev/00000002.evt"), std::string::npos) << run.out;
  }
}

// The last numbered file grows while it is read (DB2 still writes it): a
// record cut short at its end is read once the rest arrives, within the wait;
// after it, or when a next file shows the cut file complete, it is reported.
TEST_F(EvtRun, LastFileGrowingWhileRead) {
  const std::string seed =
      testsupport::ReadFile(std::string(DBPROBE_TEST_DATA) + "/../fuzz/corpus/evtfile/events-v7-little-endian");
  ASSERT_GT(seed.size(), 100u);
  const Bytes all(seed.begin() + 2, seed.end());  // after the harness's case and split bytes
  // Where the last record starts: walk the size words after the log header.
  uint32_t word;
  std::memcpy(&word, all.data() + 12, 4);
  size_t last = 12 + 8 + word;
  for (size_t at = last; at + 8 <= all.size(); at += 8 + word) {
    std::memcpy(&word, all.data() + at, 4);
    last = at;
  }
  ASSERT_EQ(last + 8 + word, all.size());
  std::system("rm -rf ev");
  WriteFiles({all});
  const SourceRun whole = Read("ev");
  ASSERT_EQ(whole.status, 0) << whole.out;
  const size_t lines = DataLines(whole.lines).size();
  struct Row {
    const char* what;
    size_t cut;     // bytes of the file there when the run starts
    int restAfterMs;  // when the rest is appended (-1: never)
    bool nextFile;  // an (empty) next numbered file exists
    int status;
    int minMs, maxMs;  // the run's duration
  };
  const Row rows[] = {
      {"inside the last header, rest 20 ms later", last + 5, 20, false, 0, 0, 900},
      {"inside the last record's data, rest 20 ms later", last + 12, 20, false, 0, 0, 900},
      {"inside the data, rest 500 ms later", last + 12, 500, false, 0, 400, 1500},
      {"inside the data, the rest never comes", last + 12, -1, false, 4, 900, 2500},
      {"inside the data, a next file: reported at once", last + 12, 20, true, 4, 0, 500},
  };
  setenv(kEvtGrowWaitEnv, "1000", 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::system("rm -rf ev");
    WriteFiles({Bytes(all.begin(), all.begin() + static_cast<long>(r.cut))});
    if (r.nextFile) testsupport::WriteFile("ev/00000001.evt", "");
    std::thread writer;
    if (r.restAfterMs >= 0) {
      writer = std::thread([&all, &r] {
        std::this_thread::sleep_for(std::chrono::milliseconds(r.restAfterMs));
        FILE* f = std::fopen("ev/00000000.evt", "ab");
        if (f == nullptr) return;
        std::fwrite(all.data() + r.cut, 1, all.size() - r.cut, f);
        std::fclose(f);
      });
    }
    const auto start = std::chrono::steady_clock::now();
    const SourceRun run = Read("ev");
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (writer.joinable()) writer.join();
    EXPECT_EQ(run.status, r.status) << run.out;
    EXPECT_EQ(run.out.find("Unexpected EOF") != std::string::npos, r.status != 0) << run.out;
    EXPECT_EQ(DataLines(run.lines).size(), r.status == 0 ? lines : lines - 1) << run.out;
    EXPECT_GE(ms, r.minMs);
    EXPECT_LE(ms, r.maxMs);
  }
}

TEST_F(EvtRun, MissingFirstFileFails) {
  const SourceRun run = Read("nowhere");
  EXPECT_EQ(run.status, 8);
  EXPECT_NE(run.out.find("Error opening file: nowhere/00000000.evt: No such file or directory"),
            std::string::npos)
      << run.out;
}

// The pipe source with a real writer process: a clean end, a writer that
// stops inside a record header and one that stops inside a record's data.
TEST_F(EvtRun, PipeReadsARealWriterProcess) {
  struct Row {
    const char* cut;  // bytes of one more record the writer sends before it stops
    bool reported;
  };
  const Row rows[] = {{nullptr, false}, {"3", true}, {"20", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cut ? r.cut : "clean");
    const std::string fifo = dir().file("evpipe");
    std::vector<std::string> args = {"--fifo", "-n", "12", fifo};
    if (r.cut) args.insert(args.begin(), {"--cut", r.cut});
    testsupport::RunResult writer;
    std::thread t([&] { writer = testsupport::RunProgram(DBPROBE_EVMON, args, dir().path()); });
    const SourceRun run = Read(fifo, SRC_EVENT_PIPE);
    t.join();
    EXPECT_EQ(writer.status, 0) << writer.err;
    EXPECT_EQ(run.status, r.reported ? 4 : 0) << run.out;
    EXPECT_EQ(DataLines(run.lines).size(), 3u + 12u + 2u) << run.out;  // one deadlock: two connections
    EXPECT_NE(run.out.find("Begin listening to named pipe: " + fifo), std::string::npos);
    EXPECT_NE(run.out.find("Stop listening to named pipe " + fifo + "."), std::string::npos);
    EXPECT_EQ(run.out.find("Unexpected EOF reading record 18") != std::string::npos, r.reported)
        << run.out;
    struct stat st;
    EXPECT_NE(stat(fifo.c_str(), &st), 0) << "the FIFO the run made is removed";
  }
}

// A long pipe run: the lines of the records already read reach the output
// file, whole, while the event monitor still has the pipe open, and the file
// ends with the same lines as reading the same stream from a file.
TEST_F(EvtRun, PipeLinesReachTheFileBeforeTheWriterCloses) {
  const testsupport::RunResult made =
      testsupport::RunProgram(DBPROBE_EVMON, {"-n", "40", "--kinds", "stmt", "evsrc"}, dir().path());
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string stream = testsupport::ReadFile(dir().file("evsrc/00000000.evt"));
  const std::string output = dir().file("piped.del");
  const std::string fifo = dir().file("evpipe");
  std::string beforeClose;
  std::thread writer([&] {
    struct stat st;
    for (int waited = 0; stat(fifo.c_str(), &st) != 0 && waited < 10000; waited += 5) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FILE* out = std::fopen(fifo.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(stream.data(), 1, stream.size() / 2, out);
    std::fflush(out);
    for (int waited = 0; beforeClose.empty() && waited < 10000; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      beforeClose = testsupport::ReadFile(output);
    }
    std::fwrite(stream.data() + stream.size() / 2, 1, stream.size() - stream.size() / 2, out);
    std::fclose(out);
  });
  // The source's records go to the output file, as in a run.
  path_ = fifo;
  SessionMonInfo().sourceName = path_.c_str();
  SessionMonInfo().sourceKind = CurrentParms().type = SRC_EVENT_PIPE;
  CurrentParms().delFormat = CurrentParms().csvFormat = CurrentParms().headingOnTypeChange = 1;
  std::snprintf(CurrentParms().outputFile, sizeof CurrentParms().outputFile, "%s", output.c_str());
  ASSERT_EQ(openOutFile(BuildOutputOptions(CurrentParms())), 0);
  testing::internal::CaptureStdout();
  InitMonInfo(&SessionMonInfo(), CurrentSourceOptions().memorySize);
  LinePrinter().lastType = 0;
  SourceDispatch dispatch(testsupport::Sources());
  SourceStep step = dispatch.Open();
  while (step.status == SourceStatus::kRecord) {
    LinePrtEventRec(CurrentOutput().stream, step.record.data, PrintPositionOf(&SessionMonInfo(), step.record.data));
    step = dispatch.Next();
  }
  const std::string notes = testing::internal::GetCapturedStdout();
  writer.join();
  EXPECT_EQ(closeOutFile(BuildOutputOptions(CurrentParms())), 0);
  CurrentParms().outputFile[0] = '\0';
  EXPECT_EQ(step.status, SourceStatus::kEnd) << notes;
  ASSERT_FALSE(beforeClose.empty()) << "no line reached the file while the pipe was open";
  EXPECT_EQ(beforeClose.back(), '\n');
  const std::string all = testsupport::ReadFile(output);
  EXPECT_LT(beforeClose.size(), all.size());
  EXPECT_EQ(all.compare(0, beforeClose.size(), beforeClose), 0);
  const SourceRun fromFile = Read("evsrc");
  EXPECT_EQ(snaptest::SplitLines(all), fromFile.lines);
}

// A plain file at the pipe's path is refused and left as it is.
TEST_F(EvtRun, PipePathHoldingAFileIsRefused) {
  const std::string path = dir().file("notapipe");
  testsupport::WriteFile(path, "keep me");
  const SourceRun run = Read(path, SRC_EVENT_PIPE);
  EXPECT_EQ(run.status, 8);
  EXPECT_NE(run.out.find("creating"), std::string::npos) << run.out;
  EXPECT_EQ(testsupport::ReadFile(path), "keep me");
}

namespace {

// Records one byte under, exactly at and one byte over the event buffer, in
// a stream version and a fixed-layout version: only the one over is
// truncated (and warned about), and the record after each is read in step.
TEST_F(EvtRun, RecordLengthAgainstTheEventBuffer) {
  const uint32_t streamRoom = kEvtBufferSize - kEvtRecHeaderSize;  // data bytes after the header
  for (uint32_t version : {6u, 4u}) {
    const bool stream = version >= 5;
    const uint32_t limit = stream ? streamRoom : kEvtBufferSize;  // the record's length word
    for (uint32_t word : {limit - 1, limit, limit + 1}) {
      SCOPED_TRACE(std::to_string(version) + " " + std::to_string(word));
      SimEvmonOptions o;
      o.dataVersion = version;
      const SimEventMonitor mon(o);
      Bytes f = mon.LogHeaderBytes();
      Bytes big;
      if (stream) {
        big.assign(kEvtRecHeaderSize + word, 'x');  // a statement group of one long text
        const uint16_t group[2] = {1, 103}, text[2] = {50, 312};
        const uint32_t textSize = word - 8;
        std::memcpy(big.data() + 4, group, 4);
        std::memcpy(big.data() + 8, &textSize, 4);
        std::memcpy(big.data() + 12, text, 4);
      } else {
        big = mon.EventBytes(103, 1);  // a statement event, padded with zeros
        big.resize(word, 0);
      }
      Store32(&big, 0, word);
      Append(&f, big);
      Append(&f, mon.EventBytes(104, 2));
      const SourceRun run = ReadOneFile(f);
      EXPECT_EQ(run.status, 0) << run.out;
      const std::string warning = "record 2; truncated at " + std::to_string(limit) + " of " +
                                  std::to_string(word);
      EXPECT_EQ(run.out.find(warning) != std::string::npos, word > limit) << run.out;
      EXPECT_EQ(Count(run.out, "truncated"), word > limit ? 1 : 0) << run.out;
      const std::vector<std::string> data = DataLines(run.lines);
      ASSERT_EQ(data.size(), 3u) << run.out;
      EXPECT_EQ(LineType(data[1]), 103u);
      EXPECT_EQ(LineType(data[2]), 104u);
    }
  }
}

// Event files cut 1 to 8 bytes before their end, in a fixed-layout and a
// stream version: inside the last record, the records before it are kept and
// the cut one is reported; inside a file holding only the log header, the run
// fails with the source status.
TEST_F(EvtRun, FileCutOneToEightBytesShort) {
  for (uint32_t version : {4u, 7u}) {
    SimEvmonOptions o;
    o.dataVersion = version;
    const SimEventMonitor mon(o);
    const Bytes header = mon.LogHeaderBytes();
    Bytes whole = header;
    Append(&whole, mon.EventBytes(108, 1));
    Append(&whole, mon.EventBytes(104, 2));
    Append(&whole, mon.EventBytes(102, 3));
    for (size_t cut = 1; cut <= 8; ++cut) {
      SCOPED_TRACE(std::to_string(version) + " cut " + std::to_string(cut));
      SourceRun run = ReadOneFile(Bytes(whole.begin(), whole.end() - cut));
      EXPECT_EQ(run.status, 4) << run.out;
      EXPECT_NE(run.out.find("Unexpected EOF reading record 4 detail from Event File ev/00000000.evt"),
                std::string::npos)
          << run.out;
      const std::vector<std::string> data = DataLines(run.lines);
      ASSERT_EQ(data.size(), 3u) << run.out;
      EXPECT_EQ(LineType(data[0]), 114u);
      EXPECT_EQ(LineType(data[2]), 104u);

      run = ReadOneFile(Bytes(header.begin(), header.end() - cut));
      EXPECT_EQ(run.status, 4) << run.out;
      EXPECT_NE(run.out.find("Error reading Log Header from Event File ev/00000000.evt"),
                std::string::npos)
          << run.out;
      EXPECT_TRUE(DataLines(run.lines).empty());
    }
  }
}

}  // namespace

namespace {

// Log headers one byte under, exactly at and one byte over the event buffer
// (a fixed-layout one counts its prefix, a stream one does not): the first
// two are read and the record after them in step, the last fails the run.
TEST_F(EvtRun, LogHeaderLengthAgainstTheEventBuffer) {
  struct Header {
    uint32_t version;
    uint32_t limit;  // the largest length word read
    size_t prefix;   // bytes before what the length word counts
  };
  const Header headers[] = {{4, kEvtBufferSize, 0}, {7, kEvtBufferSize - kLogPrefixSize, kLogPrefixSize}};
  for (const Header& h : headers) {
    const bool stream = h.prefix != 0;
    const uint32_t limit = h.limit;
    SimEvmonOptions o;
    o.dataVersion = h.version;
    const SimEventMonitor mon(o);
    for (uint32_t length : {limit - 1, limit, limit + 1}) {
      SCOPED_TRACE(std::to_string(h.version) + " " + std::to_string(length));
      Bytes f = mon.LogHeaderBytes();
      const size_t prefix = h.prefix;
      const uint32_t pad = static_cast<uint32_t>(prefix + length - f.size());
      f.resize(f.size() + pad, 0);
      if (stream) {
        // The group grows by one child the converter passes over.
        const size_t child = f.size() - pad;
        const uint32_t childSize = pad - 8;
        const uint16_t blob[2] = {59, 999};
        std::memcpy(f.data() + child, &childSize, 4);
        std::memcpy(f.data() + child + 4, blob, 4);
        uint32_t groupSize;
        std::memcpy(&groupSize, f.data() + kLogPrefixSize, 4);
        Store32(&f, kLogPrefixSize, groupSize + pad);
      }
      Store32(&f, 4, length);
      Append(&f, mon.EventBytes(104, 1));
      const SourceRun run = ReadOneFile(f);
      const std::vector<std::string> data = DataLines(run.lines);
      if (length > limit) {
        EXPECT_EQ(run.status, 4) << run.out;
        EXPECT_NE(run.out.find("has a log header length of " + std::to_string(length) + " bytes"),
                  std::string::npos)
            << run.out;
        EXPECT_TRUE(data.empty());
        continue;
      }
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
      ASSERT_EQ(data.size(), 2u) << run.out;
      EXPECT_EQ(LineType(data[0]), 114u);
      EXPECT_EQ(LineType(data[1]), 104u);
    }
  }
}

}  // namespace

namespace {

// Writes `bytes` into the FIFO the pipe source makes at `fifo` once it exists.
void WriteIntoFifo(const std::string& fifo, const Bytes& bytes) {
  struct stat st;
  for (int waited = 0; stat(fifo.c_str(), &st) != 0 && waited < 10000; waited += 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FILE* out = std::fopen(fifo.c_str(), "wb");
  if (out == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

// The value of column `name` of the first data line of record type `type`,
// by the heading line before it ("" when there is none).
std::string ColumnOf(const std::vector<std::string>& lines, unsigned type, const std::string& name) {
  std::vector<std::string> heading;
  for (const std::string& l : lines) {
    if (!l.empty() && l[0] == '"') {
      heading = perftest::Columns(l);
      continue;
    }
    if (LineType(l) != type) continue;
    const std::vector<std::string> cols = perftest::Columns(l);
    for (size_t i = 0; i < heading.size() && i < cols.size(); ++i) {
      if (heading[i] == "\"" + name + "\"") return cols[i];
    }
  }
  return "";
}

uint32_t InOrder(uint32_t v, bool big) { return big ? __builtin_bswap32(v) : v; }

class EvtPrefix : public EvtRun {
 protected:
  // Reads `f` from the pipe source, written by a thread of this process.
  SourceRun ReadThroughPipe(const Bytes& f) {
    const std::string fifo = dir().file("evpipe");
    std::thread writer([&] { WriteIntoFifo(fifo, f); });
    const SourceRun run = Read(fifo, SRC_EVENT_PIPE);
    writer.join();
    return run;
  }
};

}  // namespace

// DB2 writes a dummy (200) into the log prefix's length word of a stream
// log: whatever it holds (200, 0, more than the whole file, the group's real
// length), the same records are read, in both byte orders, from a file and
// from the pipe.
TEST_F(EvtPrefix, LengthWordOfTheLogPrefixIsNotUsed) {
  for (int big = 0; big < 2; ++big) {
    SimEvmonOptions o;
    o.bigEndian = big != 0;
    const SimEventMonitor mon(o);
    Bytes f = mon.LogHeaderBytes();
    uint32_t word;
    std::memcpy(&word, f.data() + 4, 4);
    EXPECT_EQ(InOrder(word, big != 0), 200u) << "the simulated monitor writes DB2's dummy";
    const uint32_t real = static_cast<uint32_t>(f.size() - kLogPrefixSize);
    Append(&f, mon.EventBytes(104, 1));
    Append(&f, mon.EventBytes(102, 2));
    for (uint32_t length : {200u, 0u, 0xFFFFFFF0u, real}) {
      Store32(&f, 4, InOrder(length, big != 0));
      for (bool pipe : {false, true}) {
        SCOPED_TRACE(std::to_string(length) + (big ? " big" : " little") + (pipe ? " pipe" : " file"));
        const SourceRun run = pipe ? ReadThroughPipe(f) : ReadOneFile(f);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
        const std::vector<std::string> data = DataLines(run.lines);
        ASSERT_EQ(data.size(), 3u) << run.out;
        EXPECT_EQ(LineType(data[0]), 114u);
        EXPECT_EQ(LineType(data[1]), 104u);
        EXPECT_EQ(LineType(data[2]), 102u);
      }
    }
  }
}

// An event file written byte by byte from DB2's documentation of the event
// monitor data stream (not by the simulated monitor): the 12-byte stream
// header (byte order, the dummy 200, SQLM_DBMON_VERSION9 = 8), the log
// header group (SQLM_TYPE_HEADER = 1, event_log_header = 114) holding
// byte_order (u32bit = 56, element 520) and codepage_id (u16bit = 54,
// element 311) = 850, then a database event (event_db = 100) holding
// lock_waits (element 420) = 2. Read in both byte orders, with no warning;
// the same file of a later version (9) is read with the warning.
TEST_F(EvtPrefix, HandWrittenDb2EventFileInBothByteOrders) {
  for (const uint32_t version : {8u, 9u})
  for (const bool big : {false, true}) {
    SCOPED_TRACE(std::to_string(version) + (big ? " big-endian" : " little-endian"));
    Bytes f;
    auto u32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
    };
    auto u16 = [&](uint16_t v) {
      f.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
      f.push_back(static_cast<uint8_t>(big ? v : v >> 8));
    };
    auto header = [&](uint32_t size, uint16_t type, uint16_t element) {
      u32(size);
      u16(type);
      u16(element);
    };
    u32(big ? 0xFFFFFFFFu : 0u);  // byte order: 0 little-endian, -1 big-endian
    u32(200);                     // "not used (for compatibility with previous releases)"
    u32(version);                 // SQLM_DBMON_VERSION9 = 8
    header(8 + 4 + 8 + 2, 1, 114);
    header(4, 56, 520);
    u32(big ? 0xFFFFFFFFu : 0u);
    header(2, 54, 311);
    u16(850);
    header(8 + 4, 1, 100);
    header(4, 56, 420);
    u32(2);
    for (bool pipe : {false, true}) {
      SCOPED_TRACE(pipe ? "pipe" : "file");
      const SourceRun run = pipe ? ReadThroughPipe(f) : ReadOneFile(f);
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("Later version of Event Log") != std::string::npos, version > 8)
          << run.out;
      ASSERT_EQ(DataLines(run.lines).size(), 2u) << run.out;
      EXPECT_EQ(ColumnOf(run.lines, 114, "codepage_id"), "850");
      EXPECT_EQ(ColumnOf(run.lines, 114, "version"), std::to_string(version));
      EXPECT_EQ(ColumnOf(run.lines, 100, "lock_waits"), "2");
    }
  }
}
