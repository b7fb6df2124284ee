// The command-line host: hands its argument vector to the library's dbprobe
// entry point and exits with the status it returns. It links the library's
// static form, so it can watch every error the library posts and show it on
// standard error as it happens; "--help" and "--version" are its own.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/diag.h"
#include "base/status.h"
#include "run/arg_check.h"
#include "run/mainline.h"

extern "C" int dbprobe(int count, char** args);

namespace {

const char* const kUsage =
    "Usage: dbprobe REQUEST [OPTION...]\n"
    "       dbprobe --help | --version\n"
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
    "Output (current directory):\n"
    "  dxcsv.del                every record as one delimited line, a heading line\n"
    "                           before each change of record type\n"
    "  dx.INSTANCE.snp          every snapshot taken, as DB2 returned it\n"
    "  seterror.txt             the last error posted\n"
    "  Errors are shown on standard error as they happen; notes and traces go to\n"
    "  standard output.\n"
    "\n"
    "Exit status:\n"
    "  0   the run completed\n"
    "  1   the source could not be opened or failed while being read\n"
    "  2-6 parameter error (unknown option, invalid value, missing value, bare\n"
    "      parameter, value too long), said on standard error\n"
    "  9   no request given\n"
    "  10-14 unknown keyword for -SNAPSHOT, -MONITOR, -CONFIGURATION, -HEALTH, -ALERT\n"
    "  15  the output file could not be opened or written\n";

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", kBannerText);
    return 0;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kParseIllegalOpt;
  }
  // A mistake in the arguments is said in one line naming the option, and
  // the library is not called: the output file of the last run stays as it is.
  const ArgCheck check = CheckArguments(argc, argv);
  if (check.status != 0) {
    std::fprintf(stderr, "dbprobe: %s\nTry 'dbprobe --help' for more information.\n",
                 check.message.c_str());
    return check.status;
  }
  InstallErrorObserver(ShowPostedError);
  UseCommandLineHost();
  return dbprobe(argc, argv) & 0xff;
}
