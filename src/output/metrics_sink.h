// The metrics sink: turns the records of one or more runs into metric
// samples as the metric table says (metric_table.def), with the labels each
// record's scope gives. Applications are held back until the collection ends
// and capped, busiest first: only the busiest `maxApplications` are held at
// any time, so a sink's memory does not grow with the applications listed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "output/expo_encoder.h"
#include "stream/record_sink.h"

class MetricsSink : public RecordSink {
 public:
  // `maxApplications`: how many applications keep their series.
  explicit MetricsSink(size_t maxApplications);
  ~MetricsSink() override;

  // Starts the records of one request; `db` is the database it names ("" for
  // the instance or every database).
  void BeginRequest(const std::string& db);

  bool Take(const RecordDesc& desc, RecordView record, const RecordPlace& place) override;

  // Ends the collection: adds the applications kept by the cap and hands
  // over every sample. The sink is empty afterwards.
  MetricSet Finish();

  // The databases the records so far named (database and lock records), in
  // order of appearance.
  const std::vector<std::string>& databasesSeen() const { return databases_; }

  // Applications seen and dropped by the cap in the last Finish.
  size_t applicationsSeen() const { return lastSeen_; }
  size_t applicationsDropped() const { return lastDropped_; }

  // Every family the table can give, in table order (for documentation and tests).
  static std::vector<MetricFamily> TableFamilies();

  // An application's samples until the cap decides on it.
  struct PendingApp;

 private:
  uint32_t Labels(const LabelPairs& labels);
  void AddSample(size_t family, uint32_t labelSet, SampleValue value);
  void EndApplication();

  size_t maxApplications_;
  MetricSet set_;
  std::unordered_map<std::string, uint32_t> labelIndex_;
  std::unordered_set<uint64_t> seriesSeen_;  // family << 32 | label set, of every sample given
  std::string requestDb_;
  std::string db_;
  std::string tablespace_;
  std::unique_ptr<PendingApp> app_;
  std::vector<PendingApp> apps_;
  std::vector<std::string> databases_;
  size_t seen_ = 0;      // applications of the collection so far
  size_t dropped_ = 0;   // of them, dropped by the cap
  size_t lastSeen_ = 0;  // the same of the last Finish
  size_t lastDropped_ = 0;
};
