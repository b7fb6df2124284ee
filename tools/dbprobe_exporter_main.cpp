// dbprobe-exporter: serves DB2 and host monitoring data to Prometheus. Each
// scrape of /metrics collects in-process through the library's sources into a
// metrics sink (scrapes close together share one collection). Logs go to
// standard error; the library's notes on standard output are discarded.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "exporter/collector.h"
#include "base/call_guard.h"
#include "acquire/server/db2_check.h"
#include "exporter/http_server.h"
#include "exporter/targets.h"
#include "exporter/web_config.h"
#include "platform/db2/db2_client.h"

namespace {

const char* const kUsage =
    "Usage: dbprobe-exporter [--listen HOST:PORT] [--db NAME]... [--node N --user U --password-file F]\n"
    "                        [--max-applications N] [--min-interval DURATION]\n"
    "                        [--targets FILE] [--web.config.file FILE]\n"
    "       dbprobe-exporter --help | --version\n"
    "\n"
    "Serves DB2 and host monitoring data for Prometheus:\n"
    "  GET /metrics     Prometheus text format 0.0.4, or OpenMetrics 1.0 when the\n"
    "                   scraper's Accept header asks for application/openmetrics-text\n"
    "  GET /probe?target=NAME  the same for a target of the targets file\n"
    "  GET /            a short page linking to /metrics\n"
    "  GET /-/healthy   200 while the exporter runs\n"
    "\n"
    "Options:\n"
    "  --listen HOST:PORT       address to listen on (default 127.0.0.1:9464; port 0: any free port)\n"
    "  --db NAME                a database to watch (repeatable; default: every database DB2 lists)\n"
    "  --node N                 node to attach to, with --user and --password-file\n"
    "  --user U                 user of the attach\n"
    "  --password-file F        file whose first line is the password\n"
    "  --max-applications N     applications that keep their series, busiest first (default 100)\n"
    "  --min-interval D         scrapes within D of the last collection share it (default 5s;\n"
    "                           e.g. 0, 500ms, 10s, 1m)\n"
    "  --targets FILE           DB2 instances to watch, one a line:\n"
    "                           NAME [node=N] [user=U password_file=F] [db=A,B]\n"
    "                           [max_applications=N] [min_interval=D] [scenario=F]\n"
    "  --web.config.file FILE   TLS (tls_server_config: cert_file, key_file) and basic\n"
    "                           authentication (basic_auth_users: USER: BCRYPT-HASH)\n"
    "  --db2-client PATH        the DB2 client library to load (default: the instance's\n"
    "                           sqllib/lib64/libdb2.so, else the stand-in simulated instance)\n"
    "\n"
    "At start it logs the DB2 set-up check (as dbprobe --check does). With the stand-in,\n"
    "DBPROBE_DB2_SCENARIO names a scenario file for it. Stops on SIGTERM or SIGINT once the\n"
    "scrape in progress is answered.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "dbprobe-exporter: %s\n(see dbprobe-exporter --help)\n", message.c_str());
  return 2;
}

}  // namespace

namespace {

// The program; main runs it inside the failure boundary.
int Main(int argc, char** argv) {
  exporter::ExporterConfig config;
  bool passwordFile = false;
  exporter::WebConfig web;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("dbprobe-exporter %s\n", exporter::ExporterVersion());
      return 0;
    }
    if (i + 1 >= argc) return Fail("unknown option or missing value: " + a);
    const std::string v = argv[++i];
    if (a == "--listen") {
      config.listen = v;
    } else if (a == "--db") {
      if (v.empty() || v.size() > 8) return Fail("--db takes a database alias of 1 to 8 characters");
      config.databases.push_back(v);
    } else if (a == "--node") {
      config.node = v;
    } else if (a == "--user") {
      config.user = v;
    } else if (a == "--password-file") {
      std::ifstream f(v);
      if (!f) return Fail("cannot read the password file " + v);
      passwordFile = true;
      std::getline(f, config.password);
      if (!config.password.empty() && config.password.back() == '\r') config.password.pop_back();
    } else if (a == "--max-applications") {
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (*end != '\0' || n < 0 || n > 1000000) return Fail("--max-applications takes 0 to 1000000");
      config.maxApplications = static_cast<size_t>(n);
    } else if (a == "--db2-client") {
      if (v.empty()) return Fail("--db2-client takes the path of a DB2 client library");
      ::setenv(kDb2ClientEnv, v.c_str(), 1);
    } else if (a == "--min-interval") {
      if (!exporter::ParseDuration(v, &config.minInterval)) {
        return Fail("--min-interval takes a duration such as 5s");
      }
    } else if (a == "--targets") {
      const std::string err = exporter::ReadTargetsFile(v, &config.targets);
      if (!err.empty()) return Fail("--targets: " + err);
    } else if (a == "--web.config.file") {
      const std::string err = exporter::ReadWebConfig(v, &web);
      if (!err.empty()) return Fail("--web.config.file: " + err);
    } else {
      return Fail("unknown option " + a);
    }
  }
  // An attach user without a password would be tried with an empty one.
  if (!config.user.empty() && !passwordFile) {
    return Fail("--user needs --password-file (the file whose first line is the password)");
  }
  std::string host;
  int port = 0;
  if (!exporter::SplitListen(config.listen, &host, &port)) return Fail("--listen takes HOST:PORT");

  // A write past a file size limit fails with EFBIG and is reported instead
  // of ending the process with SIGXFSZ (the library leaves signals to its host).
  signal(SIGXFSZ, SIG_IGN);

  // The library writes notes to standard output; the exporter's output is
  // its HTTP answers and its log on standard error.
  const int devnull = open("/dev/null", O_WRONLY);
  if (devnull >= 0) {
    std::fflush(stdout);
    dup2(devnull, STDOUT_FILENO);
    close(devnull);
  }

  // SIGTERM and SIGINT are taken by one thread with sigwait; every thread
  // started after this inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // The DB2 set-up, logged once: which client answers, and whether it lets
  // this user take snapshots.
  Db2CheckRequest check;
  check.node = config.node;
  check.user = config.user;
  check.password = config.password;
  check.databases = config.databases;
  const Db2CheckResult checked = CheckDb2Setup(check);
  for (const std::string& line : checked.lines) std::fprintf(stderr, "dbprobe-exporter: %s\n", line.c_str());
  std::fflush(stderr);
  config.clientPath = checked.clientPath;
  config.clientRelease = checked.clientRelease;

  // With the stand-in client, targets that name a scenario get their own
  // simulated instance.
  const std::string scenarios = exporter::UseTargetScenarios(config.targets);
  if (!scenarios.empty()) return Fail("--targets: " + scenarios);

  exporter::Collector collector(config);
  exporter::HttpServer server(&collector, exporter::kRequestReadTimeout, web);
  std::string error;
  if (!server.ok(&error)) return Fail("--web.config.file: " + error);
  if (!server.Bind(host, port, &error)) {
    std::fprintf(stderr, "dbprobe-exporter: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "dbprobe-exporter %s: listening on %s:%d%s, %zu target%s besides the default\n",
               exporter::ExporterVersion(),
               host.find(':') != std::string::npos ? ("[" + host + "]").c_str() : host.c_str(), server.port(),
               web.certFile.empty() ? "" : " (TLS)", config.targets.size(), config.targets.size() == 1 ? "" : "s");
  std::fflush(stderr);

  std::thread signals([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    if (sig == SIGTERM || sig == SIGINT) {
      std::fprintf(stderr, "dbprobe-exporter: %s received, stopping after the scrape in progress\n",
                   sig == SIGTERM ? "SIGTERM" : "SIGINT");
      std::fflush(stderr);
    }
    server.Stop();
  });
  server.Serve();
  // Serve also returns when the listening socket fails: wake the signal thread.
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  std::fprintf(stderr, "dbprobe-exporter: stopped\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return RunGuarded("main", [&] { return Main(argc, argv); });
}
