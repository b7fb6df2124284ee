// Writer of the Prometheus text format 0.0.4 and of OpenMetrics 1.0 text.
#include "output/expo_encoder.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

const char* const kPrometheusContentType = "text/plain; version=0.0.4; charset=utf-8";
const char* const kOpenMetricsContentType =
    "application/openmetrics-text; version=1.0.0; charset=utf-8";

ExpoFormat FormatForAccept(const std::string& accept) {
  return accept.find("application/openmetrics-text") != std::string::npos ? ExpoFormat::kOpenMetrics
                                                                           : ExpoFormat::kPrometheus;
}

// Index 0 is the empty label set, so samples with labelSet 0 render no label part, and AddLabels
// can return 0 for empty pairs without storing them.
MetricSet::MetricSet() { labelSets_.emplace_back(); }

size_t MetricSet::Family(const std::string& name, FamilyKind kind, const std::string& unit,
                         const std::string& help) {
  // Searches from the newest family backwards; for a name already present it returns that index,
  // and the kind, unit and help passed now are ignored.
  for (size_t i = families_.size(); i-- > 0;) {
    if (families_[i].name == name) return i;
  }
  MetricFamily f;
  f.name = name;
  f.kind = kind;
  f.unit = unit;
  f.help = help;
  families_.push_back(std::move(f));
  return families_.size() - 1;
}

uint32_t MetricSet::AddLabels(const LabelPairs& labels) {
  // Empty pairs share the reserved set 0; any other set is appended even when equal to a stored
  // one, so each non-empty call adds an index.
  if (labels.empty()) return 0;
  labelSets_.push_back(labels);
  return static_cast<uint32_t>(labelSets_.size() - 1);
}

void MetricSet::Add(size_t family, uint32_t labelSet, SampleValue value) {
  if (family < families_.size()) families_[family].samples.push_back(Sample{labelSet, value});
}

void MetricSet::Merge(const MetricSet& other) {
  // setMap turns other's label set indices into this set's: entry 0 stays 0, and each later set is
  // copied in under a new index.
  std::vector<uint32_t> setMap(other.labelSets_.size(), 0);
  for (size_t i = 1; i < other.labelSets_.size(); ++i) setMap[i] = AddLabels(other.labelSets_[i]);
  for (const MetricFamily& f : other.families_) {
    size_t to = Family(f.name, f.kind, f.unit, f.help);
    for (const Sample& s : f.samples) Add(to, setMap[s.labelSet], s.value);
  }
}

size_t MetricSet::SampleCount() const {
  size_t n = 0;
  for (const MetricFamily& f : families_) n += f.samples.size();
  return n;
}

namespace {

// Length of the valid UTF-8 sequence at s[i..n), or 0 when it is not one.
size_t Utf8Length(const unsigned char* s, size_t i, size_t n) {
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF never start a valid sequence; 0xC0 and 0xC1 could
    // only begin overlong two-byte forms.
    return 0;
  }
  // Catches a sequence cut off by the end of the text: 0xE2 as the last byte gives n - i = 1, less
  // than 3.
  if (n - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    // Example: E2 82 AC builds cp 0x2, then 0x82, then 0x20AC, which passes the checks below as a
    // three-byte value of at least 0x800.
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return len;
}

// Appends `text` with the escapes `quote` asks for; invalid UTF-8 bytes
// become U+FFFD.
void AppendEscaped(const std::string& text, bool quote, std::string* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c == '\\') {
      out->append("\\\\");
    } else if (c == '\n') {
      out->append("\\n");
    } else if (c == '"' && quote) {
      out->append("\\\"");
    } else {
      size_t len = Utf8Length(s, i, n);
      if (len == 0) {
        // Only the one bad byte is replaced, and scanning resumes at the next, so a truncated
        // sequence such as E2 82 at the end yields two U+FFFD.
        out->append("\xEF\xBF\xBD");
        ++i;
        continue;
      }
      out->append(text, i, len);
      i += len;
      continue;
    }
    ++i;
  }
}

// The label part of a sample line ("" or {a="b",...}).
std::string RenderLabels(const LabelPairs& labels) {
  if (labels.empty()) return std::string();
  std::string out = "{";
  bool first = true;
  for (const auto& l : labels) {
    if (!first) out += ',';
    first = false;
    out += l.first;
    out += "=\"";
    AppendLabelValue(l.second, &out);
    out += '"';
  }
  out += '}';
  return out;
}

}  // namespace

void AppendLabelValue(const std::string& value, std::string* out) { AppendEscaped(value, true, out); }

void AppendHelp(const std::string& help, ExpoFormat format, std::string* out) {
  AppendEscaped(help, format == ExpoFormat::kOpenMetrics, out);
}

void AppendValue(const SampleValue& value, std::string* out) {
  char buf[40];
  if (value.integral) {
    // An integral value prints i and ignores d.
    std::snprintf(buf, sizeof buf, "%" PRId64, value.i);
  } else if (std::isnan(value.d)) {
    std::snprintf(buf, sizeof buf, "NaN");
  } else if (std::isinf(value.d)) {
    std::snprintf(buf, sizeof buf, "%s", value.d > 0 ? "+Inf" : "-Inf");
  } else {
    std::snprintf(buf, sizeof buf, "%.17g", value.d);
    // Round trips with fewer digits read better and keep the exact value.
    for (int prec = 1; prec < 17; ++prec) {
      char shorter[40];
      std::snprintf(shorter, sizeof shorter, "%.*g", prec, value.d);
      // The first precision whose text reads back to the same double is kept: 0.1 stops at
      // precision 1, while a value needing all 17 digits keeps the %.17g text.
      if (std::strtod(shorter, nullptr) == value.d) {
        std::snprintf(buf, sizeof buf, "%s", shorter);
        break;
      }
    }
  }
  out->append(buf);
}

std::string Encode(const MetricSet& set, ExpoFormat format) {
  const bool om = format == ExpoFormat::kOpenMetrics;
  std::vector<std::string> rendered;
  rendered.reserve(set.labelSets().size());
  // Each label set is escaped once here and reused by every sample that refers to it.
  for (const LabelPairs& l : set.labelSets()) rendered.push_back(RenderLabels(l));

  std::string out;
  // A size guess of 64 bytes per sample and 128 per family; the string still grows past it when
  // needed.
  out.reserve(64 * set.SampleCount() + 128 * set.families().size());
  for (const MetricFamily& f : set.families()) {
    // A family without samples writes no HELP or TYPE lines at all.
    if (f.samples.empty()) continue;
    const char* suffix = f.kind == FamilyKind::kCounter ? "_total" : f.kind == FamilyKind::kInfo ? "_info" : "";
    // The Prometheus text format names a family as its samples are named.
    const std::string typeName = om ? f.name : f.name + suffix;
    const char* type = f.kind == FamilyKind::kCounter ? "counter"
                       : f.kind == FamilyKind::kInfo && om ? "info"
                                                            : "gauge";
    out += "# HELP ";
    out += typeName;
    out += ' ';
    AppendHelp(f.help, format, &out);
    out += "\n# TYPE ";
    out += typeName;
    out += ' ';
    out += type;
    out += '\n';
    if (om && !f.unit.empty()) {
      out += "# UNIT ";
      // UNIT names the family without any suffix and is written in OpenMetrics only, when a unit
      // is set.
      out += f.name;
      out += ' ';
      out += f.unit;
      out += '\n';
    }
    for (const Sample& s : f.samples) {
      out += f.name;
      out += suffix;
      // A label set index outside the set prints the sample with no label part.
      if (s.labelSet < rendered.size()) out += rendered[s.labelSet];
      out += ' ';
      AppendValue(s.value, &out);
      out += '\n';
    }
  }
  if (om) out += "# EOF\n";
  return out;
}
