// Interval mode: rounds, the wait between them, and the stop signals.
#include "cli/rounds.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#ifdef DBPROBE_WITH_SQLITE
#include "tables/load_del_file.h"
#include "tables/table_catalog.h"
#include "tables/table_sink.h"
#endif

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

// Waits `seconds`, or less when a stop signal comes.
void Wait(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (g_stop == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Appends dxcsv.del to the history database: "" or what went wrong.
std::string AppendToHistory(const std::string& db, size_t* rows) {
#ifdef DBPROBE_WITH_SQLITE
  const TableCatalog catalog;
  std::unique_ptr<TableSink> sink = OpenSqliteSink(db);
  if (!sink) return "cannot open " + db;
  const LoadResult r = LoadDelFile("dxcsv.del", catalog, sink.get());
  *rows = r.rows;
  return r.loaded ? "" : "dxcsv.del not loaded into " + db;
#else
  (void)rows;
  return "this build has no SQLite; " + db + " not written";
#endif
}

}  // namespace

int RunRounds(int count, char** args, const RunSinks& sinks, double interval, long rounds,
              const std::string& sqlite, const std::function<long()>& records) {
  struct sigaction action {};
  action.sa_handler = Stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  int status = 0;
  for (long round = 1; g_stop == 0 && (rounds == 0 || round <= rounds); ++round) {
    if (round > 1) Wait(interval);
    if (g_stop != 0) break;
    const long before = records();
    const auto start = std::chrono::steady_clock::now();
    const std::time_t now = std::time(nullptr);
    status = RunRequestWithSinks(count, args, sinks) & 0xff;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char when[32];
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::string history;
    if (!sqlite.empty() && status == 0) {
      size_t rows = 0;
      const std::string err = AppendToHistory(sqlite, &rows);
      history = err.empty() ? ", " + std::to_string(rows) + " rows into " + sqlite : "; " + err;
    }
    std::fprintf(stderr, "dbprobe: round %ld at %s: %ld records, status %d (%.2f s)%s\n", round, when,
                 records() - before, status, took, history.c_str());
    std::fflush(stderr);
  }
  if (g_stop != 0) std::fprintf(stderr, "dbprobe: stopped\n");
  return status;
}
