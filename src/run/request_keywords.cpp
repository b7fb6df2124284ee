// Request keyword tables: the request texts of the five request options and
// their numeric codes.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "run/parms.h"

namespace {

// One keyword and its code.
struct Keyword {
  const char* text;
  int16_t code;
};

// Codes start at 1 in every table, so a lookup result of 0 always means the text is unknown. "db2"
// and "dbm" share code 8, so either word makes the same request.
constexpr Keyword kSnapshotKeywords[] = {
    {"terminate", 1},     {"reset", 2},           {"database", 3},       {"bufferpools", 4},
    {"tablespaces", 5},   {"tables", 6},          {"locks", 7},          {"db2", 8},
    {"dbm", 8},           {"applications", 9},    {"initialise", 10},    {"dcsdatabase", 11},
    {"dcsapplications", 12}, {"remote_database", 13}, {"remote_applications", 14},
};
constexpr Keyword kMonitorKeywords[] = {
    {"uow", 1}, {"statement", 2}, {"table", 3},     {"bufferpool", 4},
    {"lock", 5}, {"sort", 6},     {"timestamp", 7}, {"all", 8},
};
constexpr Keyword kConfigKeywords[] = {
    {"db2", 1}, {"dbm", 1}, {"database", 2}, {"dbdirectory", 3},
};
// The health codes equal the snapshot codes for the same words (db2 8, database 3, tablespaces 5).
constexpr Keyword kHealthKeywords[] = {
    {"db2", 8}, {"dbm", 8}, {"database", 3}, {"tablespaces", 5},
};
// Singular and plural forms share one code, so "container" and "containers" both give 7.
constexpr Keyword kAlertKeywords[] = {
    {"db2", 4},        {"dbm", 4},         {"database", 5},  {"databases", 5},
    {"tablespace", 6}, {"tablespaces", 6}, {"container", 7}, {"containers", 7},
};

// Only this many leading characters of a request text take part.
constexpr size_t kKeywordChars = 20;

// Looks the lower-cased first 20 characters of `text` up in `table`.
template <size_t N>
int16_t Lookup(const Keyword (&table)[N], const char* text) {
  // A null text counts as unknown and returns 0, the same as an unmatched one.
  if (text == nullptr) return 0;
  char lower[kKeywordChars + 1];
  size_t n = 0;
  // At most 20 characters are kept. The longest keyword has 19, so any text of 20 or more
  // characters can never match.
  for (; n < kKeywordChars && text[n] != '\0'; ++n) {
    // The cast to unsigned char keeps tolower defined for bytes above 127. Matching ignores case:
    // "LOCKS" becomes "locks" and gives 7.
    lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[n])));
  }
  lower[n] = '\0';
  for (const Keyword& k : table) {
    if (std::strcmp(lower, k.text) == 0) return k.code;
  }
  return 0;
}

// Edits (insertions, deletions, replacements) from `a` to `b`, both at most
// kKeywordChars long.
size_t EditDistance(const char* a, const char* b) {
  // Only two rows of the distance table are kept. Their size holds because `b` is a keyword of at
  // most 19 characters.
  size_t prev[kKeywordChars + 1], cur[kKeywordChars + 1];
  const size_t m = std::strlen(b);
  // The first row is the cost of building each prefix of `b` from an empty string: j insertions.
  for (size_t j = 0; j <= m; ++j) prev[j] = j;
  for (size_t i = 1; a[i - 1] != '\0'; ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= m; ++j) {
      const size_t replace = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      // The cheapest of deleting from `a`, inserting into `b`, or replacing or keeping the current
      // character.
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, replace});
    }
    std::memcpy(prev, cur, sizeof prev);
  }
  // If `a` is empty the loop never runs and the result is strlen(b). "lok" against "lock" gives 1.
  return prev[m];
}

template <size_t N>
const char* Nearest(const Keyword (&table)[N], const char* text) {
  if (text == nullptr) return nullptr;
  char lower[kKeywordChars + 1];
  size_t n = 0;
  for (; n < kKeywordChars && text[n] != '\0'; ++n) {
    lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[n])));
  }
  lower[n] = '\0';
  const char* best = nullptr;
  // The strict comparison keeps the first keyword in table order on a tie, and distances of 3 or
  // more yield null. "tabel" reaches "table" in 2 edits.
  size_t bestDistance = 3;  // at most two edits
  for (const Keyword& k : table) {
    const size_t d = EditDistance(lower, k.text);
    if (d < bestDistance) {
      best = k.text;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

// Only the five request options have tables; any other option gives null, as does a null text.
const char* NearestKeyword(ParmOpt opt, const char* text) {
  switch (opt) {
    case kOptSNAPSHOT: return Nearest(kSnapshotKeywords, text);
    case kOptMONITOR: return Nearest(kMonitorKeywords, text);
    case kOptCONFIGURATION: return Nearest(kConfigKeywords, text);
    case kOptHEALTH: return Nearest(kHealthKeywords, text);
    case kOptALERT: return Nearest(kAlertKeywords, text);
    default: return nullptr;
  }
}

// Monitor codes are unique, so at most one keyword matches; an unknown code gives an empty string.
const char* MonitorKeywordText(int16_t code) {
  for (const Keyword& k : kMonitorKeywords) {
    if (k.code == code) return k.text;
  }
  return "";
}

int16_t LookupSnapshotType(const char* text) { return Lookup(kSnapshotKeywords, text); }

int16_t LookupMonitorType(const char* text) { return Lookup(kMonitorKeywords, text); }

int16_t LookupConfigType(const char* text) { return Lookup(kConfigKeywords, text); }

int16_t LookupHealthType(const char* text) { return Lookup(kHealthKeywords, text); }

int16_t LookupAlertType(const char* text) { return Lookup(kAlertKeywords, text); }
