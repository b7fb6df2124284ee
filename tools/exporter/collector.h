// The exporter's collection: one pass over the library's requests into a
// metrics sink, shared by the scrapes that arrive while it runs or within the
// minimum interval after it, with the exporter's own metrics beside it.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "output/expo_encoder.h"

namespace exporter {

struct ExporterConfig {
  std::string listen = "127.0.0.1:9464";
  std::vector<std::string> databases;  // empty: every database the instance lists
  std::string node;
  std::string user;
  std::string password;
  size_t maxApplications = 100;
  std::chrono::milliseconds minInterval{5000};
  std::string clientPath;     // the DB2 client library loaded (its check at start)
  std::string clientRelease;  // and the release level it reported
};

// One finished collection, shared by every scrape it serves.
class Collection {
 public:
  MetricSet metrics;
  bool up = false;
  double durationSeconds = 0;
  std::chrono::steady_clock::time_point finished;
  // The exposition in `format`, written once per format.
  const std::string& Text(ExpoFormat format) const;

 private:
  mutable std::mutex mutex_;
  mutable std::string text_[2];
  mutable bool done_[2] = {false, false};
};

class Collector {
 public:
  explicit Collector(ExporterConfig config);

  // The collection a scrape gets now: the last one while it is younger than
  // the minimum interval, the one in progress when another scrape started
  // it, else a new one made by this call.
  std::shared_ptr<const Collection> Get();

  // Collections made so far.
  uint64_t collections() const;

 private:
  std::shared_ptr<Collection> Collect();

  ExporterConfig config_;
  mutable std::mutex mutex_;
  std::condition_variable done_;
  bool running_ = false;
  std::shared_ptr<const Collection> last_;
  uint64_t collections_ = 0;
  std::map<std::string, uint64_t> errors_;  // request -> failed collections
  std::string lastState_;                   // what was last logged
};

// The version text of the exporter (the library's banner version).
const char* ExporterVersion();

}  // namespace exporter
