// The exporter's collection through the library's own sources: each request
// runs in-process with its records going to a metrics sink.
#include "exporter/collector.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "base/diag.h"
#include "output/metrics_sink.h"
#include "platform/db2/db2_client.h"
#include "run/mainline.h"

namespace exporter {

namespace {

// Errors the library posts during the collection in progress (collections
// never overlap: they all run on the collector's one thread).
std::string* g_collectionErrors = nullptr;

// Error observer installed by ErrorCapture: appends the library's message to the running
// collection's error text, ignores the level, does nothing when no collection is capturing, and
// stops adding once the text passes 4096 characters.
void CollectErrors(int /*level*/, const char* text) {
  if (g_collectionErrors == nullptr || g_collectionErrors->size() > 4096) return;
  // Trailing newlines and blanks are dropped so that joined messages read "first; second" rather
  // than carrying line ends.
  size_t len = std::strlen(text);
  while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == ' ')) --len;
  if (!g_collectionErrors->empty()) *g_collectionErrors += "; ";
  // One log line per state: the message's own line breaks become blanks.
  for (size_t i = 0; i < len; ++i) *g_collectionErrors += text[i] == '\n' ? ' ' : text[i];
}

// Runs one request; its status.
int RunRequest(const TargetConfig& c, MetricsSink* sink, const std::vector<std::string>& request,
               const std::string& db) {
  // Builds a command line as dbprobe would parse it, adding each option only when configured; e.g.
  // request {"-SNAPSHOT","bufferpools"} with db "SAMPLE" and no node, user or password gives
  // "dbprobe-exporter -SNAPSHOT bufferpools -DB SAMPLE".
  std::vector<std::string> args = {"dbprobe-exporter"};
  args.insert(args.end(), request.begin(), request.end());
  if (!db.empty()) args.insert(args.end(), {"-DB", db});
  if (!c.node.empty()) args.insert(args.end(), {"-NODE", c.node});
  if (!c.user.empty()) args.insert(args.end(), {"-USER", c.user});
  if (!c.password.empty()) args.insert(args.end(), {"-PW", c.password});
  // argv points into the strings of args, so args must stay alive and unchanged until
  // RunRequestToSink returns; the trailing null follows the usual argv convention.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  // The sink is told the database before the request runs, so its records are filed under that
  // database ("" for instance-wide requests).
  sink->BeginRequest(db);
  return RunRequestToSink(static_cast<int>(args.size()), argv.data(), sink);
}

// The version number inside the banner "dbprobe (v4.2.1), ...".
std::string BannerVersion() {
  // Takes the text between "(v" and the next ")": "dbprobe (v4.2.1), ..." gives "4.2.1"; if either
  // mark is missing the result is "unknown".
  const char* v = std::strstr(kBannerText, "(v");
  if (v == nullptr) return "unknown";
  const char* end = std::strchr(v, ')');
  return end == nullptr ? std::string("unknown") : std::string(v + 2, end);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// `text` with every occurrence of `secret` replaced, so that no password the
// library might echo reaches a log.
std::string Scrubbed(std::string text, const std::string& secret) {
  // An empty secret returns the text unchanged, because find("") would match at every position.
  if (secret.empty()) return text;
  // The search resumes at at + 3, just past the inserted "***", so a secret found inside the mask
  // is never matched again; e.g. "pw=abc;abc" with secret "abc" becomes "pw=***;***".
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

// Removes the error observer however the collection ends.
struct ErrorCapture {
  // Points the global at the outcome's error text and installs the observer; the destructor undoes
  // both even when Collect throws, and copying is forbidden so the undo happens exactly once.
  explicit ErrorCapture(std::string* errors) {
    g_collectionErrors = errors;
    InstallErrorObserver(CollectErrors);
  }
  ~ErrorCapture() {
    InstallErrorObserver(nullptr);
    g_collectionErrors = nullptr;
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
};

}  // namespace

const char* ExporterVersion() {
  // Computed on the first call only; the static string keeps the returned pointer valid for the
  // rest of the program.
  static const std::string version = BannerVersion();
  return version.c_str();
}

const std::string& Collection::Text(ExpoFormat format) const {
  // OpenMetrics text is cached in slot 1 and every other format in slot 0; under the mutex,
  // concurrent scrapes encode each slot once, and the returned reference stays valid because a
  // slot is never rewritten once it is marked done.
  const int i = format == ExpoFormat::kOpenMetrics ? 1 : 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!done_[i]) {
    text_[i] = Encode(metrics, format);
    done_[i] = true;
  }
  return text_[i];
}

// Accepts a number followed by "ms", "s" or "m"; a bare number only when it is 0. Negatives, NaN
// (which fails v >= 0), range errors and anything over 24 hours are rejected. "1.5s" gives 1500
// ms, "2m" gives 120000 ms, "5" is refused, and "0.5ms" truncates to 0.
bool ParseDuration(const std::string& text, std::chrono::milliseconds* out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno != 0 || !(v >= 0)) return false;
  const std::string unit(end);
  double ms;
  if (unit == "ms") {
    ms = v;
  } else if (unit == "s" || (unit.empty() && v == 0)) {
    ms = v * 1000;
  } else if (unit == "m") {
    ms = v * 60000;
  } else {
    return false;
  }
  if (ms > 86400000.0) return false;
  *out = std::chrono::milliseconds(static_cast<int64_t>(ms));
  return true;
}

std::string UseTargetScenarios(const std::vector<TargetConfig>& targets) {
  const Db2Client& client = TheDb2Client();
  for (const TargetConfig& t : targets) {
    if (t.scenario.empty()) continue;
    if (!client.ok() || !client.isStandIn()) {
      return "target " + t.name + " names a scenario file, which only the stand-in DB2 client reads (" +
             client.Describe() + ")";
    }
    const std::string command = "node-scenario " + t.node + " " + t.scenario;
    char answer[512] = "";
    if (client.standInControl()(command.c_str(), answer, sizeof answer) != 0) {
      return "target " + t.name + ": " + answer;
    }
  }
  return "";
}

// ---- The collector ----

struct Collector::Target {
  // The sink is created with the target's application cap and kept across collections.
  explicit Target(TargetConfig c) : config(std::move(c)), sink(config.maxApplications) {}
  const TargetConfig config;
  MetricsSink sink;  // used by the collection thread only; its buffers are reused
  // pending, stopAt, generation, last and the counters are guarded by the collector's mutex;
  // waiters detect a finished collection when generation changes.
  bool pending = false;                 // queued or being collected
  Clock::time_point stopAt = kNoDeadline;  // the collection starts no request after it
  uint64_t generation = 0;              // collections finished
  // Shared so that scrapes still holding the previous collection keep it alive after a newer one
  // replaces it.
  std::shared_ptr<const Collection> last;
  uint64_t collections = 0;
  uint64_t timeouts = 0;
  // An ordered map, so the error samples come out sorted by request name.
  std::map<std::string, uint64_t> errors;  // request -> failed collections
  std::string lastState;                   // what was last logged
};

// What one collection gave, before the bookkeeping.
struct Collector::Outcome {
  MetricSet metrics;
  bool up = false;
  bool timedOut = false;
  std::vector<std::string> ran, failed;
  std::string errors;
  size_t applicationsSeen = 0, applicationsDropped = 0;
  Clock::time_point start;
};

// The empty name is the default target, built from the configuration's own target fields; unnamed
// entries in the target list are skipped, and for duplicate names emplace keeps the first. The
// thread starts only after targets_ is complete.
Collector::Collector(ExporterConfig config) : config_(std::move(config)) {
  TargetConfig def = config_;  // the default target: the config's target part
  def.name.clear();
  targets_.emplace("", std::make_unique<Target>(def));
  for (const TargetConfig& t : config_.targets) {
    if (!t.name.empty()) targets_.emplace(t.name, std::make_unique<Target>(t));
  }
  thread_ = std::thread([this] { Loop(); });
}

// Setting stopping_ makes the loop exit, lets waiting scrapes return timed-out answers, and makes
// a running collection start no further requests; join then waits for that collection to end.
Collector::~Collector() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  done_.notify_all();
  thread_.join();
}

bool Collector::HasTarget(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return targets_.count(target) != 0;
}

uint64_t Collector::collections(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = targets_.find(target);
  // An unknown target reports 0 rather than failing.
  return it == targets_.end() ? 0 : it->second->collections;
}

std::shared_ptr<const Collection> Collector::Get() { return Get("", kNoDeadline); }

// A recent result is reused when no collection is pending, the last one did not time out, and it
// finished less than minInterval ago. Otherwise the target is queued, or an already pending
// collection is joined, and the caller waits for it.
std::shared_ptr<const Collection> Collector::Get(const std::string& target, Clock::time_point deadline) {
  const auto start = Clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  auto it = targets_.find(target);
  if (it == targets_.end()) return nullptr;
  Target* t = it->second.get();
  if (t->last != nullptr && !t->pending && !t->last->timedOut &&
      start - t->last->finished < t->config.minInterval) {
    return t->last;
  }
  // The collection stops starting requests with a fifth of the scrape's time
  // left, so that what it has still reaches the scrape in time.
  const Clock::time_point stopAt = deadline == kNoDeadline ? kNoDeadline : deadline - (deadline - start) / 5;
  if (!t->pending) {
    t->pending = true;
    t->stopAt = stopAt;
    queue_.push_back(t);
    work_.notify_one();
  } else if (stopAt > t->stopAt) {
    t->stopAt = stopAt;  // the most patient scrape sets the collection's time
  }
  const uint64_t generation = t->generation;
  auto finished = [&] { return t->generation != generation || stopping_; };
  bool done = true;
  if (deadline == kNoDeadline) {
    done_.wait(lock, finished);
  } else {
    done = done_.wait_until(lock, deadline, finished);
  }
  // Only a changed generation means a collection finished; a wakeup from stopping_ or a passed
  // deadline falls through.
  if (done && t->generation != generation) return t->last;
  // Too late (or stopping): the target's own metrics, DB2 not reached in time.
  auto c = std::make_shared<Collection>();
  c->up = false;
  c->timedOut = true;
  c->finished = Clock::now();
  c->durationSeconds = Seconds(c->finished - start);
  ++t->timeouts;
  AddOwnMetrics(*t, c.get());
  return c;
}

// Collections run one at a time in queue order; the mutex is released during Collect so scrapes
// can queue and wait.
void Collector::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // On stop, queued targets are dropped; their waiters are woken by the destructor and get
    // timed-out answers.
    if (stopping_) return;
    Target* t = queue_.front();
    queue_.pop_front();
    lock.unlock();
    Outcome o;
    // Set before Collect so that a thrown collection still measures its duration from here.
    o.start = Clock::now();
    try {
      o = Collect(t);
    } catch (...) {
      // Out of memory, most likely: the scrape still gets an answer.
      o.up = false;
      o.metrics = MetricSet();
      o.errors = "the collection failed (out of memory?)";
    }
    lock.lock();
    try {
      t->last = Finish(t, &o);
    } catch (...) {
      // If bookkeeping itself fails, waiters still get a non-null, empty collection.
      t->last = std::make_shared<Collection>();
    }
    t->pending = false;
    ++t->generation;
    done_.notify_all();
  }
}

// Requests run in a fixed order: the instance snapshot first, and only when it succeeds the
// database snapshots and health checks; perfmon always runs.
Collector::Outcome Collector::Collect(Target* t) {
  const TargetConfig& config = t->config;
  Outcome o;
  o.start = Clock::now();
  ErrorCapture capture(&o.errors);
  MetricsSink& sink = t->sink;
  sink.BeginRequest("");
  // Reads stopAt under the mutex because a later scrape in Get may raise it while the collection
  // runs.
  auto timeUp = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return Clock::now() >= t->stopAt || stopping_;
  };
  auto run = [&](const char* name, std::vector<std::string> request, const std::string& db) {
    // After the first timeout every later request is skipped with -1 and is not recorded in ran.
    if (o.timedOut || timeUp()) {
      o.timedOut = true;
      return -1;
    }
    const int rc = RunRequest(config, &sink, request, db);
    o.ran.push_back(name);
    if (rc != 0) o.failed.push_back(name);
    return rc;
  };

  // The instance snapshot tells whether DB2 answers at all; without it the
  // other requests would only repeat the same error.
  const bool reached = run("snapshot_dbm", {"-SNAPSHOT", "dbm"}, "") == 0;
  if (reached) {
    std::vector<std::string> dbs = config.databases;
    if (dbs.empty()) {
      run("snapshot_database", {"-SNAPSHOT", "database"}, "");
      run("snapshot_bufferpools", {"-SNAPSHOT", "bufferpools"}, "");
      run("snapshot_tablespaces", {"-SNAPSHOT", "tablespaces"}, "");
      run("snapshot_applications", {"-SNAPSHOT", "applications"}, "");
      run("snapshot_locks", {"-SNAPSHOT", "locks"}, "");
      // Without configured databases the health checks cover the databases the snapshots reported.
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
  if (o.timedOut) {
    if (!o.errors.empty()) o.errors += "; ";
    o.errors += "the scrape's timeout came before the collection ended";
  }
  // A failed request other than the instance snapshot leaves up true; it shows in failed and in
  // the error counters instead.
  o.up = reached && !o.timedOut;
  o.metrics = sink.Finish();
  o.applicationsSeen = sink.applicationsSeen();
  o.applicationsDropped = sink.applicationsDropped();
  return o;
}

// Runs with the collector's mutex held by Loop, so it may update the target's counters and state.
std::shared_ptr<Collection> Collector::Finish(Target* t, Outcome* o) {
  auto c = std::make_shared<Collection>();
  c->metrics = std::move(o->metrics);
  c->up = o->up;
  c->timedOut = o->timedOut;
  c->finished = Clock::now();
  c->durationSeconds = Seconds(c->finished - o->start);

  ++t->collections;
  if (o->timedOut) ++t->timeouts;
  // Every request made has its error counter from its first collection on,
  // so increase() sees its first error.
  for (const std::string& r : o->ran) t->errors.emplace(r, 0);
  for (const std::string& f : o->failed) ++t->errors[f];

  // The error on standard error once per change of state; never a password.
  const std::string errors = Scrubbed(o->errors, t->config.password);
  const bool ok = o->up && o->failed.empty();
  // The state includes the error text, so a changed error message is logged again. Because
  // lastState starts empty, the first collection is always logged, and a later recovery reads
  // "collection ok again".
  const std::string state = ok ? "ok" : (o->up ? "failed: " : "down: ") + errors;
  if (state != t->lastState) {
    const std::string who = t->config.name.empty() ? "" : "target " + t->config.name + ": ";
    if (ok) {
      std::fprintf(stderr, "dbprobe-exporter: %scollection ok%s\n", who.c_str(), t->lastState.empty() ? "" : " again");
    } else if (!o->up) {
      std::fprintf(stderr, "dbprobe-exporter: %sDB2 cannot be reached: %s\n", who.c_str(), errors.c_str());
    } else {
      std::string names;
      for (const std::string& f : o->failed) names += (names.empty() ? "" : ", ") + f;
      std::fprintf(stderr, "dbprobe-exporter: %srequests failed (%s): %s\n", who.c_str(), names.c_str(),
                   errors.c_str());
    }
    std::fflush(stderr);
    t->lastState = state;
  }
  AddOwnMetrics(*t, c.get());
  MetricSet& m = c->metrics;
  m.Add(m.Family("dbprobe_applications_seen", FamilyKind::kGauge, "",
                 "Applications listed by DB2 in the last collection."),
        0, SampleValue::Int(static_cast<int64_t>(o->applicationsSeen)));
  m.Add(m.Family("dbprobe_applications_dropped", FamilyKind::kGauge, "",
                 "Applications left out by the application cap in the last collection (least busy first)."),
        0, SampleValue::Int(static_cast<int64_t>(o->applicationsDropped)));
  return c;
}

// Both callers hold the collector's mutex, so the target's counters read here are consistent; the
// client family is added only when a client path is configured.
void Collector::AddOwnMetrics(const Target& t, Collection* c) const {
  MetricSet& m = c->metrics;
  m.Add(m.Family("dbprobe_up", FamilyKind::kGauge, "",
                 "1 when the last collection reached DB2 within the scrape's time."),
        0, SampleValue::Int(c->up ? 1 : 0));
  m.Add(m.Family("dbprobe_scrape_duration_seconds", FamilyKind::kGauge, "seconds",
                 "Time the collection serving this scrape took."),
        0, SampleValue::Real(c->durationSeconds));
  m.Add(m.Family("dbprobe_collections", FamilyKind::kCounter, "", "Collections made."), 0,
        SampleValue::Int(static_cast<int64_t>(t.collections)));
  m.Add(m.Family("dbprobe_scrape_timeouts", FamilyKind::kCounter, "",
                 "Scrapes or collections cut short by the scrape's timeout."),
        0, SampleValue::Int(static_cast<int64_t>(t.timeouts)));
  const size_t errFamily = m.Family("dbprobe_collection_errors", FamilyKind::kCounter, "",
                                    "Collections in which a request failed, by request.");
  for (const auto& e : t.errors) {
    m.Add(errFamily, m.AddLabels({{"request", e.first}}), SampleValue::Int(static_cast<int64_t>(e.second)));
  }
  m.Add(m.Family("dbprobe_build", FamilyKind::kInfo, "", "The exporter's version."),
        m.AddLabels({{"version", ExporterVersion()}}), SampleValue::Int(1));
  if (!config_.clientPath.empty()) {
    m.Add(m.Family("dbprobe_db2_client", FamilyKind::kInfo, "",
                   "The DB2 client library the exporter loaded, with its release level."),
          m.AddLabels({{"path", config_.clientPath}, {"release", config_.clientRelease}}),
          SampleValue::Int(1));
  }
}

}  // namespace exporter
