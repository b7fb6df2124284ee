// The exposition formats of Prometheus: the text format 0.0.4 and OpenMetrics
// 1.0 text. A metric set holds families (name, kind, unit, help) with samples;
// samples share label sets, which are escaped and written once per set.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class ExpoFormat : uint8_t { kPrometheus, kOpenMetrics };

// Content types of the two formats.
extern const char* const kPrometheusContentType;   // text/plain; version=0.0.4; charset=utf-8
extern const char* const kOpenMetricsContentType;  // application/openmetrics-text; version=1.0.0; charset=utf-8

// The format a scraper asks for in its Accept header: OpenMetrics when it
// names application/openmetrics-text, else the Prometheus text format.
ExpoFormat FormatForAccept(const std::string& accept);

// Family kinds. A counter family is named without its _total suffix, which
// its samples carry; an info family is named without _info, which its samples
// carry (the Prometheus text format shows it as a gauge named ..._info).
enum class FamilyKind : uint8_t { kCounter, kGauge, kInfo };

// A sample's value: an exact integer or a floating-point number.
struct SampleValue {
  bool integral = true;
  int64_t i = 0;
  double d = 0;
  static SampleValue Int(int64_t v) { return SampleValue{true, v, 0}; }
  static SampleValue Real(double v) { return SampleValue{false, 0, v}; }
};

struct Sample {
  uint32_t labelSet = 0;  // index into MetricSet::labelSets (0: no labels)
  SampleValue value;
};

struct MetricFamily {
  std::string name;
  FamilyKind kind = FamilyKind::kGauge;
  std::string unit;  // "" or the unit the name ends in
  std::string help;
  std::vector<Sample> samples;
};

using LabelPairs = std::vector<std::pair<std::string, std::string>>;

class MetricSet {
 public:
  MetricSet();
  // The family named `name`, added with its kind, unit and help when new.
  size_t Family(const std::string& name, FamilyKind kind, const std::string& unit,
                const std::string& help);
  // Adds a label set; its index for samples.
  uint32_t AddLabels(const LabelPairs& labels);
  void Add(size_t family, uint32_t labelSet, SampleValue value);
  // Appends every sample of `other` (its families merged by name).
  void Merge(const MetricSet& other);

  const std::vector<MetricFamily>& families() const { return families_; }
  const std::vector<LabelPairs>& labelSets() const { return labelSets_; }
  size_t SampleCount() const;

 private:
  std::vector<MetricFamily> families_;
  std::vector<LabelPairs> labelSets_;
};

// Appends the escaped form of a label value: backslash, double quote and
// line feed escaped; bytes that are not valid UTF-8 become U+FFFD.
void AppendLabelValue(const std::string& value, std::string* out);

// Appends the escaped form of a help text in `format`.
void AppendHelp(const std::string& help, ExpoFormat format, std::string* out);

// Appends a number as the formats write it ("NaN", "+Inf", "-Inf").
void AppendValue(const SampleValue& value, std::string* out);

// Writes the whole set in `format`; OpenMetrics ends with "# EOF".
std::string Encode(const MetricSet& set, ExpoFormat format);
