// The exporter's collections: each target (a DB2 instance to watch) is
// collected by one pass over the library's requests into that target's
// metrics sink, shared by the scrapes that arrive while it runs or within the
// target's minimum interval after it, with the exporter's own metrics beside
// it. Every collection runs on one thread, one at a time (the library takes
// one call at a time): its working set stays in one malloc arena, reused
// collection after collection, whichever HTTP worker asked.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output/expo_encoder.h"

namespace exporter {

using Clock = std::chrono::steady_clock;

// One DB2 instance to watch.
struct TargetConfig {
  std::string name;                    // "" for the default target of /metrics
  std::vector<std::string> databases;  // empty: every database the instance lists
  std::string node;
  std::string user;
  std::string password;
  size_t maxApplications = 100;
  std::chrono::milliseconds minInterval{5000};
  std::string scenario;  // with the stand-in client: the scenario file of `node`
};

// The exporter: its own settings, and (as its TargetConfig part, unnamed) the
// default target served on /metrics.
struct ExporterConfig : TargetConfig {
  std::string listen = "127.0.0.1:9464";
  // The targets of /probe?target=NAME (--targets FILE).
  std::vector<TargetConfig> targets;
  std::string clientPath;     // the DB2 client library loaded (its check at start)
  std::string clientRelease;  // and the release level it reported
};

// One finished collection, shared by every scrape it serves.
class Collection {
 public:
  MetricSet metrics;
  bool up = false;
  bool timedOut = false;  // stopped (or never started) for the scrape's timeout
  double durationSeconds = 0;
  Clock::time_point finished;
  // The exposition in `format`, written once per format.
  const std::string& Text(ExpoFormat format) const;

 private:
  mutable std::mutex mutex_;
  mutable std::string text_[2];
  mutable bool done_[2] = {false, false};
};

// No deadline: the scrape waits for its collection however long it takes.
constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

class Collector {
 public:
  explicit Collector(ExporterConfig config);
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // The default target's collection for a scrape now (see the other Get).
  std::shared_ptr<const Collection> Get();

  // The collection a scrape of `target` gets: the last one while it is
  // younger than the target's minimum interval, the one in progress or
  // queued when another scrape asked first, else a new one. A collection
  // still running at `deadline` stops starting requests; a scrape still
  // waiting at `deadline` gets the target's own metrics with dbprobe_up 0.
  // nullptr when there is no such target.
  std::shared_ptr<const Collection> Get(const std::string& target, Clock::time_point deadline);

  bool HasTarget(const std::string& target) const;

  // Collections made so far of `target` (the default one: "").
  uint64_t collections(const std::string& target = "") const;

 private:
  struct Target;
  struct Outcome;
  void Loop();
  Outcome Collect(Target* t);
  std::shared_ptr<Collection> Finish(Target* t, Outcome* o);
  void AddOwnMetrics(const Target& t, Collection* c) const;

  ExporterConfig config_;
  mutable std::mutex mutex_;
  std::condition_variable work_;  // the collection thread waits for a target
  std::condition_variable done_;  // scrapes wait for their target's collection
  std::map<std::string, std::unique_ptr<Target>> targets_;
  std::deque<Target*> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

// A duration such as 0, 500ms, 10s or 1m (at most a day); false when malformed.
bool ParseDuration(const std::string& text, std::chrono::milliseconds* out);

// With the stand-in DB2 client loaded, gives each target that names a
// scenario file its own simulated instance, chosen by its node at attach.
// "" or the error; without the stand-in a target naming a scenario is an error.
std::string UseTargetScenarios(const std::vector<TargetConfig>& targets);

// The version text of the exporter (the library's banner version).
const char* ExporterVersion();

}  // namespace exporter
