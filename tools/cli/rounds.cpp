// Interval mode: rounds, the wait between them, the stop signals, and each
// round's records stored in the history database.
#include "cli/rounds.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "base/status.h"
#include "cli/round_schedule.h"
#include "stream/record_sink.h"
#ifdef DBPROBE_WITH_SQLITE
#include "output/del_lines_sink.h"
#include "output/output_options.h"
#include "tables/load_del_file.h"
#include "tables/table_catalog.h"
#include "tables/table_sink.h"
#endif

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

// The monotonic clock in nanoseconds.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits until `until` (NowNs), or less when a stop signal comes: in steps of
// at most 50 ms, the last one ending on time.
void WaitUntil(int64_t until) {
  constexpr int64_t kStep = 50 * 1000 * 1000;
  for (int64_t now = NowNs(); g_stop == 0 && now < until; now = NowNs()) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(until - now < kStep ? until - now : kStep));
  }
}

#ifdef DBPROBE_WITH_SQLITE
// The records of one round into the history database, in one transaction
// opened before the round starts: the round's lines, made from its own
// records, go through the table tool's loader.
class RoundHistory : public DelLinesSink {
 public:
  RoundHistory(const TableCatalog& catalog, std::unique_ptr<TableSink> sink)
      : sink_(std::move(sink)), loader_("dxcsv.del", catalog, sink_.get()) {
    if (!loader_.Begin()) Fail();
  }

  // The history database's descriptor, for the call's outputs.
  int Descriptor() const { return sink_->Descriptor(); }

  // Ends the round with its `status`: its records and status are kept in one
  // commit, or nothing is. True when kept; `*rows` the rows stored.
  bool Store(int status, size_t* rows) {
    sink_->SetRunStatus(status);
    const LoadResult r = loader_.Finish(!Failed());
    *rows = r.rows;
    return !Failed() && r.loaded;
  }

 protected:
  bool Line(std::string_view line) override { return loader_.Line(line); }

 private:
  std::unique_ptr<TableSink> sink_;
  DelLoader loader_;
};
#endif

}  // namespace

int RunRounds(int count, char** args, const RunSinks& sinks, double interval, long rounds,
              const std::string& sqlite, const std::function<long()>& records,
              const std::function<void(long round, uint32_t seconds, int32_t microsec)>& startRound) {
  struct sigaction action {};
  action.sa_handler = Stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  int status = 0;
  long unstored = 0;
#ifdef DBPROBE_WITH_SQLITE
  const TableCatalog catalog;
#else
  if (!sqlite.empty()) {
    std::fprintf(stderr, "dbprobe: this build has no SQLite; %s is not written\n", sqlite.c_str());
    return kRunOutputFailed;
  }
#endif
  const int64_t intervalNs = static_cast<int64_t>(interval * 1e9 + 0.5);
  RoundSchedule schedule(NowNs(), intervalNs);
  double took = 0;
  for (long round = 1; g_stop == 0 && (rounds == 0 || round <= rounds); ++round) {
    if (round > 1) {
      const RoundSchedule::Next next = schedule.After(NowNs());
      if (next.skipped > 0) {
        std::fprintf(stderr,
                     "dbprobe: round %ld took %.2f s, longer than the interval of %g s; round %ld "
                     "starts at the next tick (%lld skipped)\n",
                     round - 1, took, interval, round, static_cast<long long>(next.skipped));
        std::fflush(stderr);
      }
      WaitUntil(next.at);
    }
    if (g_stop != 0) break;
    RunSinks roundSinks = sinks;
    std::vector<RecordSink*> alongside(sinks.alongside, sinks.alongside + sinks.alongsideCount);
    std::vector<HostOutput> outputs(sinks.hostOutputs, sinks.hostOutputs + sinks.hostOutputCount);
#ifdef DBPROBE_WITH_SQLITE
    std::unique_ptr<RoundHistory> history;
    if (!sqlite.empty()) {
      // The round's transaction is begun (another process's lock waited for
      // within the output lock wait) before the round, so the round is
      // stored whole or, reported, not at all.
      std::unique_ptr<TableSink> sink = OpenSqliteSink(sqlite, OutputLockWaitMs());
      if (sink != nullptr) history = std::make_unique<RoundHistory>(catalog, std::move(sink));
      if (history != nullptr && !history->Failed()) {
        alongside.push_back(history.get());
        outputs.push_back(HostOutput{history->Descriptor(), sqlite.c_str()});
      } else {
        history.reset();
      }
    }
#endif
    roundSinks.alongside = alongside.data();
    roundSinks.alongsideCount = alongside.size();
    roundSinks.hostOutputs = outputs.data();
    roundSinks.hostOutputCount = outputs.size();
    const long before = records();
    const int64_t start = NowNs();
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const std::time_t now = wall.tv_sec;
    if (startRound) {
      startRound(round, static_cast<uint32_t>(wall.tv_sec), static_cast<int32_t>(wall.tv_nsec / 1000));
    }
    status = RunRequestWithSinks(count, args, roundSinks) & 0xff;
    took = static_cast<double>(NowNs() - start) / 1e9;
    char when[32];
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::string stored;
    if (!sqlite.empty()) {
      size_t rows = 0;
      bool kept = false;
#ifdef DBPROBE_WITH_SQLITE
      kept = history != nullptr && history->Store(status, &rows);
      history.reset();
#endif
      if (kept) {
        stored = ", " + std::to_string(rows) + " rows into " + sqlite;
      } else {
        stored = "; not stored in " + sqlite + " (reported above)";
        ++unstored;
      }
    }
    std::fprintf(stderr, "dbprobe: round %ld at %s: %ld records, status %d (%.2f s)%s\n", round, when,
                 records() - before, status, took, stored.c_str());
    std::fflush(stderr);
  }
  if (g_stop != 0) std::fprintf(stderr, "dbprobe: stopped\n");
  if (unstored != 0) {
    std::fprintf(stderr, "dbprobe: %ld round%s not stored in %s\n", unstored, unstored == 1 ? "" : "s",
                 sqlite.c_str());
    if (status == 0) status = kRunOutputFailed;
  }
  return status;
}
