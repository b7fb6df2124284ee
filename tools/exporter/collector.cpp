// The exporter's collection through the library's own sources: each request
// runs in-process with its records going to a metrics sink.
#include "exporter/collector.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "base/diag.h"
#include "output/metrics_sink.h"
#include "run/mainline.h"

namespace exporter {

namespace {

// Errors the library posts during the collection in progress (collections
// never overlap: Collector::Get lets one run at a time).
std::string* g_collectionErrors = nullptr;

void CollectErrors(int /*level*/, const char* text) {
  if (g_collectionErrors == nullptr || g_collectionErrors->size() > 4096) return;
  size_t len = std::strlen(text);
  while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == ' ')) --len;
  if (!g_collectionErrors->empty()) *g_collectionErrors += "; ";
  // One log line per state: the message's own line breaks become blanks.
  for (size_t i = 0; i < len; ++i) *g_collectionErrors += text[i] == '\n' ? ' ' : text[i];
}

// Runs one request; its status.
int RunRequest(const ExporterConfig& c, MetricsSink* sink, const std::vector<std::string>& request,
               const std::string& db) {
  std::vector<std::string> args = {"dbprobe-exporter"};
  args.insert(args.end(), request.begin(), request.end());
  if (!db.empty()) args.insert(args.end(), {"-DB", db});
  if (!c.node.empty()) args.insert(args.end(), {"-NODE", c.node});
  if (!c.user.empty()) args.insert(args.end(), {"-USER", c.user});
  if (!c.password.empty()) args.insert(args.end(), {"-PW", c.password});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  sink->BeginRequest(db);
  return RunRequestToSink(static_cast<int>(args.size()), argv.data(), sink);
}

// The version number inside the banner "dbprobe (v4.2.1), ...".
std::string BannerVersion() {
  const char* v = std::strstr(kBannerText, "(v");
  if (v == nullptr) return "unknown";
  const char* end = std::strchr(v, ')');
  return end == nullptr ? std::string("unknown") : std::string(v + 2, end);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

const char* ExporterVersion() {
  static const std::string version = BannerVersion();
  return version.c_str();
}

const std::string& Collection::Text(ExpoFormat format) const {
  const int i = format == ExpoFormat::kOpenMetrics ? 1 : 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!done_[i]) {
    text_[i] = Encode(metrics, format);
    done_[i] = true;
  }
  return text_[i];
}

Collector::Collector(ExporterConfig config) : config_(std::move(config)) {}

uint64_t Collector::collections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return collections_;
}

std::shared_ptr<const Collection> Collector::Get() {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (last_ != nullptr && !running_ && now - last_->finished < config_.minInterval) return last_;
  if (running_) {
    done_.wait(lock, [this] { return !running_; });
    return last_;
  }
  running_ = true;
  lock.unlock();
  std::shared_ptr<Collection> fresh;
  try {
    fresh = Collect();
  } catch (...) {
    lock.lock();
    running_ = false;
    done_.notify_all();
    throw;
  }
  lock.lock();
  last_ = fresh;
  running_ = false;
  done_.notify_all();
  return last_;
}

std::shared_ptr<Collection> Collector::Collect() {
  const auto start = std::chrono::steady_clock::now();
  std::string errors;
  g_collectionErrors = &errors;
  InstallErrorObserver(CollectErrors);

  MetricsSink sink(config_.maxApplications);
  std::vector<std::string> failed;
  std::vector<std::string> ran;
  auto run = [&](const char* name, std::vector<std::string> request, const std::string& db) {
    const int rc = RunRequest(config_, &sink, request, db);
    ran.push_back(name);
    if (rc != 0) failed.push_back(name);
    return rc;
  };

  // The instance snapshot tells whether DB2 answers at all; without it the
  // other requests would only repeat the same error.
  const bool up = run("snapshot_dbm", {"-SNAPSHOT", "dbm"}, "") == 0;
  if (up) {
    std::vector<std::string> dbs = config_.databases;
    if (dbs.empty()) {
      run("snapshot_database", {"-SNAPSHOT", "database"}, "");
      run("snapshot_bufferpools", {"-SNAPSHOT", "bufferpools"}, "");
      run("snapshot_tablespaces", {"-SNAPSHOT", "tablespaces"}, "");
      run("snapshot_applications", {"-SNAPSHOT", "applications"}, "");
      run("snapshot_locks", {"-SNAPSHOT", "locks"}, "");
      dbs = sink.databasesSeen();
    } else {
      for (const std::string& db : dbs) {
        run("snapshot_database", {"-SNAPSHOT", "database"}, db);
        run("snapshot_bufferpools", {"-SNAPSHOT", "bufferpools"}, db);
        run("snapshot_tablespaces", {"-SNAPSHOT", "tablespaces"}, db);
        run("snapshot_applications", {"-SNAPSHOT", "applications"}, db);
        run("snapshot_locks", {"-SNAPSHOT", "locks"}, db);
      }
    }
    run("health_dbm", {"-HEALTH", "dbm"}, "");
    for (const std::string& db : dbs) run("health_database", {"-HEALTH", "database"}, db);
  }
  run("perfmon", {"-PERFMON"}, "");

  InstallErrorObserver(nullptr);
  g_collectionErrors = nullptr;

  auto c = std::make_shared<Collection>();
  c->metrics = sink.Finish();
  c->up = up;
  c->finished = std::chrono::steady_clock::now();
  c->durationSeconds = Seconds(c->finished - start);

  std::lock_guard<std::mutex> lock(mutex_);
  ++collections_;
  // Every request made has its error counter from its first collection on,
  // so increase() sees its first error.
  for (const std::string& r : ran) errors_.emplace(r, 0);
  for (const std::string& f : failed) ++errors_[f];

  // The error on standard error once per change of state.
  std::string state = up ? (failed.empty() ? "ok" : "failed: " + errors) : "down: " + errors;
  if (state != lastState_) {
    if (up && failed.empty()) {
      std::fprintf(stderr, "dbprobe-exporter: collection ok%s\n", lastState_.empty() ? "" : " again");
    } else if (!up) {
      std::fprintf(stderr, "dbprobe-exporter: DB2 cannot be reached: %s\n", errors.c_str());
    } else {
      std::string names;
      for (const std::string& f : failed) names += (names.empty() ? "" : ", ") + f;
      std::fprintf(stderr, "dbprobe-exporter: requests failed (%s): %s\n", names.c_str(), errors.c_str());
    }
    std::fflush(stderr);
    lastState_ = state;
  }

  // The exporter's own metrics.
  MetricSet& m = c->metrics;
  m.Add(m.Family("dbprobe_up", FamilyKind::kGauge, "", "1 when the last collection reached DB2."), 0,
        SampleValue::Int(up ? 1 : 0));
  m.Add(m.Family("dbprobe_scrape_duration_seconds", FamilyKind::kGauge, "seconds",
                 "Time the collection serving this scrape took."),
        0, SampleValue::Real(c->durationSeconds));
  m.Add(m.Family("dbprobe_collections", FamilyKind::kCounter, "", "Collections made."), 0,
        SampleValue::Int(static_cast<int64_t>(collections_)));
  const size_t errFamily = m.Family("dbprobe_collection_errors", FamilyKind::kCounter, "",
                                    "Collections in which a request failed, by request.");
  for (const auto& e : errors_) {
    m.Add(errFamily, m.AddLabels({{"request", e.first}}), SampleValue::Int(static_cast<int64_t>(e.second)));
  }
  m.Add(m.Family("dbprobe_applications_seen", FamilyKind::kGauge, "",
                 "Applications listed by DB2 in the last collection."),
        0, SampleValue::Int(static_cast<int64_t>(sink.applicationsSeen())));
  m.Add(m.Family("dbprobe_applications_dropped", FamilyKind::kGauge, "",
                 "Applications left out by the application cap in the last collection (least busy first)."),
        0, SampleValue::Int(static_cast<int64_t>(sink.applicationsDropped())));
  m.Add(m.Family("dbprobe_build", FamilyKind::kInfo, "", "The exporter's version."),
        m.AddLabels({{"version", ExporterVersion()}}), SampleValue::Int(1));
  if (!config_.clientPath.empty()) {
    m.Add(m.Family("dbprobe_db2_client", FamilyKind::kInfo, "",
                   "The DB2 client library the exporter loaded, with its release level."),
          m.AddLabels({{"path", config_.clientPath}, {"release", config_.clientRelease}}),
          SampleValue::Int(1));
  }
  return c;
}

}  // namespace exporter
