// The command-line host: hands its argument vector to the library's dbprobe
// entry point and exits with the status it returns. It links the library's
// static form, so it can watch every error the library posts and show it on
// standard error as it happens; "--help" and "--version" are its own.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/diag.h"
#include "base/call_guard.h"
#include "base/status.h"
#include "cli/rounds.h"
#include "io/file_access.h"
#include "output/jsonl_sink.h"
#include "output/text_sink.h"
#include "acquire/server/db2_check.h"
#include "platform/db2/db2_client.h"
#include "run/arg_check.h"
#include "run/mainline.h"
#include "stream/record_sink.h"

extern "C" int dbprobe(int count, char** args);

namespace {

const char* const kUsage =
    "Usage: dbprobe REQUEST [OPTION...]\n"
    "       dbprobe --check [-NODE NAME -USER NAME -PW PASSWORD] [-DB NAME]...\n"
    "       dbprobe --help | --version\n"
    "       (any form may add --db2-client PATH: the DB2 client library to load)\n"
    "\n"
    "Collects DB2 monitoring data and writes it to dxcsv.del in the current directory.\n"
    "\n"
    "Requests (one per run; keywords are case-insensitive, spelt in full):\n"
    "  -SNAPSHOT applications|database|bufferpools|tablespaces|tables|locks|db2|dbm|\n"
    "            dcsdatabase|dcsapplications|remote_database|remote_applications|\n"
    "            reset|initialise|terminate\n"
    "                         DB2 snapshot; with -CFG FILE read back from a snapshot file\n"
    "  -MONITOR uow|statement|table|bufferpool|lock|sort|timestamp|all\n"
    "                         switch DB2 monitor switches on\n"
    "  -HEALTH db2|dbm|database|tablespaces      health snapshot\n"
    "  -CONFIGURATION db2|dbm|database|dbdirectory\n"
    "  -ALERT db2|dbm|database|tablespace|container\n"
    "  -PERFMON                 performance counters\n"
    "  -PATH DIR                event monitor files in DIR\n"
    "\n"
    "Options accepted by default:\n"
    "  -DB NAME  -NODE NAME  -USER NAME  -PW PASSWORD   database, node, credentials\n"
    "  -CFG FILE                input file (a saved snapshot file for -SNAPSHOT)\n"
    "  -M KB                    snapshot buffer size in kilobytes\n"
    "  -Dn                      debug level n (0-9): trace on standard output\n"
    "  -P                       print the run options      -V  echo the parameters\n"
    "  -O FILE  -E  -SORT  -SERVER  -IDVER TEXT\n"
    "\n"
    "Options of this program:\n"
    "  --format text            also print each record as a labelled block on standard output\n"
    "  --jsonl FILE             also write each record as one JSON object per line to FILE\n"
    "  --interval SECONDS       repeat the request in this process every SECONDS, with a\n"
    "                           one-line summary per round on standard error, until\n"
    "                           SIGINT or SIGTERM (or --count N rounds)\n"
    "  --sqlite DB              with --interval: append each round to the SQLite database DB\n"
    "                           (as dbprobe-tables --sqlite does)\n"
    "\n"
    "Output (current directory):\n"
    "  dxcsv.del                every record as one delimited line, a heading line\n"
    "                           before each change of record type\n"
    "  dx.INSTANCE.snp          every snapshot taken, as DB2 returned it\n"
    "  seterror.txt             the errors posted by the call\n"
    "  Errors, notes and traces go to standard error; standard output holds only\n"
    "  what --format text asks for.\n"
    "\n"
    "Exit status:\n"
    "  0   the run completed\n"
    "  1   the source could not be opened or failed while being read\n"
    "  2-6 parameter error (unknown option or a request option given twice,\n"
    "      invalid value, missing value, bare parameter, value too long), said in\n"
    "      one line on standard error\n"
    "  9   no request given\n"
    "  10-14 unknown keyword for -SNAPSHOT, -MONITOR, -CONFIGURATION, -HEALTH, -ALERT\n"
    "  15  an output (dxcsv.del, --jsonl) could not be opened or written, or a\n"
    "      round was not stored in the --sqlite database\n";

// Shows one posted error (and every parameter error) on standard error,
// prefixed with the program name unless the text already carries it, without
// the text's trailing newlines; control characters a value brought along are
// shown escaped, never sent raw to the terminal.
void ShowPostedError(int /*level*/, const char* text) {
  const char* prog = ProgramName();
  const size_t progLen = std::strlen(prog);
  std::string line(text);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  const bool named = std::strncmp(text, prog, progLen) == 0 && text[progLen] == ':';
  if (!named) std::fprintf(stderr, "%s: ", prog);
  WriteShown(stderr, line.c_str());
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The host's own options, taken out of the argument vector before the rest
// goes to the library.
struct HostOptions {
  std::string format = "del";  // --format: "del" (dxcsv.del only) or "text" (also on standard output)
  std::string jsonl;           // --jsonl FILE
  std::string sqlite;          // --sqlite DB (interval mode)
  double interval = 0;         // --interval SECONDS (0: one run)
  long count = 0;              // --count N (0: until stopped)
};

// Takes the host's options out of `args`; "" or what is wrong.
std::string TakeHostOptions(std::vector<char*>* args, HostOptions* o) {
  std::vector<char*> rest;
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string a = (*args)[i];
    const bool valued = a == "--format" || a == "--jsonl" || a == "--sqlite" || a == "--interval" ||
                        a == "--count";
    if (!valued) {
      rest.push_back((*args)[i]);
      continue;
    }
    if (i + 1 >= args->size()) return a + ": missing value";
    const std::string v = (*args)[++i];
    char* end = nullptr;
    if (a == "--format") {
      if (v != "text" && v != "del") return "--format: unknown format '" + v + "' (text or del)";
      o->format = v;
    } else if (a == "--jsonl") {
      o->jsonl = v;
    } else if (a == "--sqlite") {
      o->sqlite = v;
    } else if (a == "--interval") {
      o->interval = std::strtod(v.c_str(), &end);
      if (end == v.c_str() || *end != '\0' || !(o->interval > 0) || o->interval > 86400) {
        return "--interval: invalid value '" + v + "' (seconds, more than 0, at most 86400)";
      }
    } else {
      errno = 0;
      o->count = std::strtol(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != '\0' || errno == ERANGE || o->count < 1) {
        return "--count: invalid value '" + v + "' (a number of rounds, at least 1)";
      }
    }
  }
  if (o->count != 0 && o->interval == 0) return "--count: needs --interval";
  if (!o->sqlite.empty() && o->interval == 0) return "--sqlite: needs --interval";
  *args = rest;
  return "";
}

// Counts the records of a round.
class CountingSink : public RecordSink {
 public:
  bool Take(const RecordDesc&, RecordView, const RecordPlace&) override {
    ++records;
    return true;
  }
  long records = 0;
};

int UsageError(const std::string& what) {
  std::fprintf(stderr, "dbprobe: %s\nTry 'dbprobe --help' for more information.\n", what.c_str());
  return kParseIllegalOpt;
}

// Takes "--db2-client PATH" out of argv: the path, "" when not given, "-"
// when the value is missing.
std::string TakeDb2ClientOption(int* argc, char** argv) {
  std::string path;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp(argv[i], "--db2-client") != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    if (i + 1 >= *argc || argv[i + 1][0] == '\0') return "-";
    path = argv[++i];
  }
  argv[kept] = nullptr;
  *argc = kept;
  return path;
}

// An option of --check: -NAME or /NAME, any case.
bool IsOption(const char* arg, const char* name) {
  return (arg[0] == '-' || arg[0] == '/') && strcasecmp(arg + 1, name) == 0;
}

// dbprobe --check: one line per finding on standard output; 0 only when a
// snapshot can be taken (of every database named).
int RunCheck(int count, char** args) {
  Db2CheckRequest request;
  for (int i = 0; i < count; ++i) {
    std::string* value = nullptr;
    if (IsOption(args[i], "NODE")) value = &request.node;
    if (IsOption(args[i], "USER")) value = &request.user;
    if (IsOption(args[i], "PW")) value = &request.password;
    if (IsOption(args[i], "DB")) {
      request.databases.emplace_back();
      value = &request.databases.back();
    }
    if (value == nullptr) return UsageError(std::string("--check: unknown option '") + args[i] + "'");
    if (i + 1 >= count) return UsageError(std::string("--check: ") + args[i] + ": missing value");
    *value = args[++i];
  }
  const Db2CheckResult result = CheckDb2Setup(request);
  for (const std::string& line : result.lines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (result.clientPath.empty()) return kRunNoDb2Client;
  return result.snapshotAllowed && result.databasesKnown ? 0 : kRunFailed;
}

}  // namespace

namespace {

// The program; main runs it inside the failure boundary.
int Main(int argc, char** argv) {
  // --db2-client PATH names the DB2 client library for every form.
  const std::string named = TakeDb2ClientOption(&argc, argv);
  if (named == "-") return UsageError("--db2-client: missing value");
  if (!named.empty()) ::setenv(kDb2ClientEnv, named.c_str(), 1);
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\nDB2 client library: %s\n", kBannerText, TheDb2Client().Describe().c_str());
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--check") == 0) return RunCheck(argc - 2, argv + 2);
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kParseIllegalOpt;
  }
  std::vector<char*> args(argv, argv + argc);
  HostOptions options;
  const std::string wrong = TakeHostOptions(&args, &options);
  if (!wrong.empty()) return UsageError(wrong);
  args.push_back(nullptr);
  const int count = static_cast<int>(args.size()) - 1;
  // A mistake in the arguments is said in one line naming the option, and
  // the library is not called: the output file of the last run stays as it is.
  const ArgCheck check = CheckArguments(count, args.data());
  if (check.status != 0) {
    std::fprintf(stderr, "dbprobe: %s\nTry 'dbprobe --help' for more information.\n",
                 check.message.c_str());
    return check.status;
  }
  // A write past a file size limit (ulimit -f) fails with EFBIG and is
  // reported, and the file cut back to its last whole line, instead of the
  // process ending silently with SIGXFSZ. The library leaves its host's
  // signal dispositions alone: this is the command-line host's choice.
  std::signal(SIGXFSZ, SIG_IGN);
  InstallErrorObserver(ShowPostedError);
  UseCommandLineHost();

  std::vector<RecordSink*> sinks;
  TextSink text(stdout);
  if (options.format == "text") sinks.push_back(&text);
  FILE* jsonl = nullptr;
  std::unique_ptr<JsonLinesSink> json;
  std::vector<HostOutput> hostOutputs;
  std::string jsonlOutput;  // the JSON lines file as other outputs' messages name it
  if (!options.jsonl.empty()) {
    OpenRefusal refusal = OpenRefusal::kNone;
    jsonl = FileOpenTruncated(options.jsonl.c_str(), &refusal);
    if (jsonl == nullptr) {
      std::fprintf(stderr, "dbprobe: --jsonl: cannot open %s: %s\n", options.jsonl.c_str(),
                   refusal != OpenRefusal::kNone ? RefusalText(refusal) : std::strerror(errno));
      return kRunOutputFailed;
    }
    json = std::make_unique<JsonLinesSink>(jsonl, options.jsonl.c_str());
    sinks.push_back(json.get());
    // No other output may write this file: not the history database opened
    // later (outside a call), nor the call's output or snapshot save file.
    jsonlOutput = "--jsonl " + options.jsonl;
    hostOutputs.push_back(HostOutput{::fileno(jsonl), jsonlOutput.c_str()});
    AddCallOutput(::fileno(jsonl), jsonlOutput.c_str());
  }
  CountingSink counter;
  sinks.push_back(&counter);
  RunSinks run;
  run.alongside = sinks.data();
  run.alongsideCount = sinks.size();
  run.hostOutputs = hostOutputs.data();
  run.hostOutputCount = hostOutputs.size();

  // Without a request the call reads event monitor files, which a user who
  // forgot the request would not expect: say so first.
  if (!check.eventFile.empty()) {
    std::fprintf(stderr,
                 "dbprobe: no request option (-SNAPSHOT, -MONITOR, -CONFIGURATION, -HEALTH, "
                 "-ALERT, -PERFMON): reading event monitor files in the current directory "
                 "(-PATH DIR for another)\n");
    std::fflush(stderr);
  }
  int status = 0;
  if (options.interval == 0) {
    status = RunRequestWithSinks(count, args.data(), run) & 0xff;
    // A request that writes no records says what it did.
    if (status == 0 && !check.done.empty()) std::fprintf(stderr, "dbprobe: %s\n", check.done.c_str());
  } else {
    // A round's text blocks reach standard output before its round line;
    // each round's JSON lines carry its number and time.
    status = RunRounds(count, args.data(), run, options.interval, options.count, options.sqlite,
                       [&counter, &text] {
                         text.Flush();
                         return counter.records;
                       },
                       [&json](long round, uint32_t seconds, int32_t microsec) {
                         if (json != nullptr) json->StartRound(round, seconds, microsec);
                       });
  }
  // The text blocks still waiting in their batch (a failure is reported).
  if (!text.Flush() && status == 0) status = kRunOutputFailed;
  if (status != 0 && !check.eventFile.empty() && ::access(check.eventFile.c_str(), F_OK) != 0) {
    std::string dir = ".";
    if (char* cwd = ::getcwd(nullptr, 0)) {
      dir = cwd;
      std::free(cwd);
    }
    const std::string line = "dbprobe: no event monitor files in " + dir + ": looked for " +
                             check.eventFile.substr(check.eventFile.rfind('/') + 1);
    WriteShown(stderr, line.c_str());
    std::fputc('\n', stderr);
  }
  // The lines still held are written before the file is closed (each run
  // has written its own already; this finds nothing to do, or a failure
  // that was reported).
  if (json != nullptr && !json->Finish() && status == 0) status = kRunOutputFailed;
  if (jsonl != nullptr && std::fclose(jsonl) != 0 && status == 0) {
    std::fprintf(stderr, "dbprobe: --jsonl: writing %s failed: %s\n", options.jsonl.c_str(),
                 std::strerror(errno));
    status = kRunOutputFailed;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return RunGuarded("main", [&] { return Main(argc, argv); });
}
