// The exposition encoder: label escaping, family headers and sample lines in
// the Prometheus text format and OpenMetrics, and the choice between them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "output/expo_encoder.h"

namespace {

// Each row pairs raw input bytes with the exact bytes expected back. The expected outputs show
// that every byte of a rejected sequence gets its own replacement, so a rejected three-byte
// surrogate becomes three replacements. They also show that only quote, backslash and line feed
// are escaped; carriage return, tab and an embedded NUL pass through unchanged.
TEST(ExpoEncoder, LabelValuesAreEscapedAndKeptValidUtf8) {
  struct Row {
    const char* name;
    std::string in;
    std::string out;
  };
  // The rows cluster at each boundary: the smallest valid form of each length sits beside its
  // overlong form, and code points on either side of the surrogate range and at the top of the
  // range are checked. An off-by-one in any range check therefore fails at least one named row.
  const Row rows[] = {
      {"plain", "SAMPLE", "SAMPLE"},
      {"quote", "say \"hi\"", "say \\\"hi\\\""},
      {"backslash", "C:\\db2\\NODE0000", "C:\\\\db2\\\\NODE0000"},
      {"line feed", "two\nlines", "two\\nlines"},
      {"carriage return and tab pass", "a\r\tb", "a\r\tb"},
      {"UTF-8 kept", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"Latin-1 byte replaced", "Z\xFCrich", "Z\xEF\xBF\xBDrich"},
      {"cut sequence at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong form replaced", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"smallest two-byte form kept", "\xC2\x80", "\xC2\x80"},
      {"two-byte overlong replaced", "\xC1\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"three-byte overlong replaced", "\xE0\x9F\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"smallest three-byte form kept", "\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"four-byte overlong replaced", "\xF0\x8F\xBF\xBF",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"smallest four-byte form kept", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"largest code point kept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"surrogate replaced", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"last surrogate replaced", "\xED\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"last code point before the surrogates kept", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"first code point after the surrogates kept", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"past U+10FFFF replaced", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"NUL kept inside", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Row& r : rows) {
    std::string out;
    // AppendLabelValue appends rather than overwrites, so each row starts from a fresh empty
    // string and the comparison sees only that row's output.
    AppendLabelValue(r.in, &out);
    // The streamed row name is the only way to tell which row failed, since the loop has no other
    // label.
    EXPECT_EQ(out, r.out) << r.name;
  }
}

// Both calls get the same input and differ only in double quotes: the Prometheus form keeps them
// raw, while OpenMetrics escapes them. Both formats escape backslash and line feed.
TEST(ExpoEncoder, HelpEscapesQuotesOnlyInOpenMetrics) {
  std::string prom, om;
  AppendHelp("a \"b\" \\ c\nd", ExpoFormat::kPrometheus, &prom);
  AppendHelp("a \"b\" \\ c\nd", ExpoFormat::kOpenMetrics, &om);
  EXPECT_EQ(prom, "a \"b\" \\\\ c\\nd");
  EXPECT_EQ(om, "a \\\"b\\\" \\\\ c\\nd");
}

// Integers print as full decimals with no exponent, even at the int64 maximum. Reals print as the
// shortest text that reads back as the same value, switching to exponent form by 1e21. NaN and
// both infinities print as NaN, +Inf and -Inf.
TEST(ExpoEncoder, Values) {
  struct Row {
    SampleValue v;
    const char* out;
  };
  const Row rows[] = {
      {SampleValue::Int(0), "0"},
      {SampleValue::Int(-7), "-7"},
      {SampleValue::Int(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
      {SampleValue::Real(0.5), "0.5"},
      {SampleValue::Real(0.001), "0.001"},
      {SampleValue::Real(1e21), "1e+21"},
      {SampleValue::Real(0.1 + 0.2), "0.30000000000000004"},
      // The shortest text that reads back as the same number: 8 and 16 digits.
      {SampleValue::Real(1234567.1), "1234567.1"},
      {SampleValue::Real(0.1 + 0.7), "0.7999999999999999"},
      {SampleValue::Real(std::nan("")), "NaN"},
      {SampleValue::Real(std::numeric_limits<double>::infinity()), "+Inf"},
      {SampleValue::Real(-std::numeric_limits<double>::infinity()), "-Inf"},
  };
  for (const Row& r : rows) {
    std::string out;
    AppendValue(r.v, &out);
    EXPECT_EQ(out, r.out);
  }
}

// One counter with a unit, one gauge, one info and one family without samples.
MetricSet SmallSet() {
  MetricSet set;
  // Family returns the index that Add takes later. The unit given here appears only in OpenMetrics
  // output, as a UNIT line.
  const size_t waits = set.Family("db2_database_lock_wait_seconds", FamilyKind::kCounter, "seconds",
                                  "Time agents waited for locks.");
  const size_t conns = set.Family("db2_database_applications_connected", FamilyKind::kGauge, "",
                                  "Applications connected now.");
  // This family never gets a sample, and neither expected body has HELP or TYPE lines for it, so
  // families without samples are left out of the output.
  set.Family("db2_unused", FamilyKind::kGauge, "", "Never given a sample.");
  const size_t info = set.Family("db2_instance", FamilyKind::kInfo, "", "The instance.");
  const uint32_t sample = set.AddLabels({{"db", "SAMPLE"}});
  // The quote inside this label value checks escaping within a full sample line, not just in
  // AppendLabelValue alone.
  const uint32_t tools = set.AddLabels({{"db", "TOOLS\"DB"}});
  set.Add(waits, sample, SampleValue::Real(1.5));
  set.Add(waits, tools, SampleValue::Int(0));
  set.Add(conns, sample, SampleValue::Int(4));
  // The expected info line lists these labels in the order given here, separated by commas.
  set.Add(info, set.AddLabels({{"product_name", "DB2 v9.1"}, {"service_level", "s070210"}}),
          SampleValue::Int(1));
  return set;
}

// In the Prometheus text, a counter's _total suffix appears in HELP and TYPE as well as on
// samples. An info family is typed as a gauge under the _info name, and no EOF line ends the body.
TEST(ExpoEncoder, PrometheusTextFormat) {
  EXPECT_EQ(Encode(SmallSet(), ExpoFormat::kPrometheus),
            "# HELP db2_database_lock_wait_seconds_total Time agents waited for locks.\n"
            "# TYPE db2_database_lock_wait_seconds_total counter\n"
            "db2_database_lock_wait_seconds_total{db=\"SAMPLE\"} 1.5\n"
            "db2_database_lock_wait_seconds_total{db=\"TOOLS\\\"DB\"} 0\n"
            "# HELP db2_database_applications_connected Applications connected now.\n"
            "# TYPE db2_database_applications_connected gauge\n"
            "db2_database_applications_connected{db=\"SAMPLE\"} 4\n"
            "# HELP db2_instance_info The instance.\n"
            "# TYPE db2_instance_info gauge\n"
            "db2_instance_info{product_name=\"DB2 v9.1\",service_level=\"s070210\"} 1\n");
}

// OpenMetrics keeps the bare family name in HELP, TYPE and UNIT and adds suffixes only on sample
// lines. Info keeps its own type, and the body ends with an EOF line.
TEST(ExpoEncoder, OpenMetricsText) {
  EXPECT_EQ(Encode(SmallSet(), ExpoFormat::kOpenMetrics),
            "# HELP db2_database_lock_wait_seconds Time agents waited for locks.\n"
            "# TYPE db2_database_lock_wait_seconds counter\n"
            "# UNIT db2_database_lock_wait_seconds seconds\n"
            "db2_database_lock_wait_seconds_total{db=\"SAMPLE\"} 1.5\n"
            "db2_database_lock_wait_seconds_total{db=\"TOOLS\\\"DB\"} 0\n"
            "# HELP db2_database_applications_connected Applications connected now.\n"
            "# TYPE db2_database_applications_connected gauge\n"
            "db2_database_applications_connected{db=\"SAMPLE\"} 4\n"
            "# HELP db2_instance The instance.\n"
            "# TYPE db2_instance info\n"
            "db2_instance_info{product_name=\"DB2 v9.1\",service_level=\"s070210\"} 1\n"
            "# EOF\n");
}

// Even with no families at all, OpenMetrics output still carries its EOF terminator.
TEST(ExpoEncoder, AnEmptySetIsAnEmptyBodyOrJustEof) {
  EXPECT_EQ(Encode(MetricSet(), ExpoFormat::kPrometheus), "");
  EXPECT_EQ(Encode(MetricSet(), ExpoFormat::kOpenMetrics), "# EOF\n");
}

TEST(ExpoEncoder, MergeJoinsFamiliesByNameAndKeepsLabels) {
  MetricSet a = SmallSet();
  MetricSet b;
  b.Add(b.Family("db2_database_applications_connected", FamilyKind::kGauge, "", "x"),
        b.AddLabels({{"db", "TOOLSDB"}}), SampleValue::Int(2));
  // b declares the same gauge name again with different help text. After Merge, b's sample
  // directly follows a's existing sample with no header between them, so families are joined by
  // name rather than emitted twice.
  a.Merge(b);
  const std::string text = Encode(a, ExpoFormat::kPrometheus);
  EXPECT_NE(text.find("db2_database_applications_connected{db=\"SAMPLE\"} 4\n"
                      "db2_database_applications_connected{db=\"TOOLSDB\"} 2\n"),
            std::string::npos)
      << text;
}

TEST(ExpoEncoder, AcceptHeaderChoosesTheFormat) {
  struct Row {
    const char* accept;
    ExpoFormat format;
  };
  // An empty header, or one offering only text/plain and a wildcard, yields Prometheus. A header
  // whose first and highest-weighted entry is openmetrics-text yields OpenMetrics.
  const Row rows[] = {
      {"", ExpoFormat::kPrometheus},
      {"text/plain;version=0.0.4;q=0.5,*/*;q=0.1", ExpoFormat::kPrometheus},
      {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;q=0.75,"
       "text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
       ExpoFormat::kOpenMetrics},
  };
  for (const Row& r : rows) EXPECT_EQ(FormatForAccept(r.accept), r.format) << r.accept;
}

}  // namespace
