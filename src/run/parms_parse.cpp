// The parameter parser: keyword and single-letter options with the prefix
// '-' or '/', their values, limits and error codes.
#include <cctype>
#include <climits>
#include <cstring>

#include "base/diag.h"
#include "base/status.h"
#include "run/parms.h"
#include "run/request_check.h"

namespace {

// Size of the token buffer (a token is cut to 79 characters).
constexpr size_t kTokenSize = 80;
// The echo of the parameters stays below this many characters.
constexpr size_t kEchoLimit = 239;

// A text field of the record and its size including the NUL.
struct TextRef {
  char* data;
  size_t size;
};

// How an option takes its value.
enum class ValueKind : uint8_t {
  kNone,       // a switch
  kText,       // the next argument, at most maxLen characters
  kTextExact,  // the next argument, exactly maxLen characters
  kSpecial,    // handled by the option's own code
};

// One keyword option.
struct OptionDef {
  const char* name;
  ParmOpt opt;
  ValueKind kind;
  size_t maxLen;
  TextRef (*text)(Parms*);  // for kText/kTextExact
};

#define TEXT_FIELD(member) [](Parms* p) { return TextRef{p->member, sizeof p->member}; }

// Keyword options (exact match after upper-casing).
const OptionDef kKeywords[] = {
    {"ALERT", kOptALERT, ValueKind::kText, 33, TEXT_FIELD(alert)},
    {"CATALOG", kOptCATALOG, ValueKind::kNone, 0, nullptr},
    {"CFG", kOptCFG, ValueKind::kText, 255, TEXT_FIELD(cfgFile)},
    {"CHG", kOptCHG, ValueKind::kSpecial, 255, nullptr},
    {"CONFIGURATION", kOptCONFIGURATION, ValueKind::kText, 33, TEXT_FIELD(configuration)},
    {"CSV", kOptCSV, ValueKind::kNone, 0, nullptr},
    {"DB", kOptDB, ValueKind::kText, 8, TEXT_FIELD(dbName)},
    {"DEL", kOptDEL, ValueKind::kNone, 0, nullptr},
    {"DETAIL", kOptDETAIL, ValueKind::kNone, 0, nullptr},
    {"DUMP", kOptDUMP, ValueKind::kNone, 0, nullptr},
    {"FILE", kOptFILE, ValueKind::kText, 256, TEXT_FIELD(inputFile)},
    {"FORMAT", kOptFORMAT, ValueKind::kSpecial, 256, nullptr},
    {"HEALTH", kOptHEALTH, ValueKind::kText, 33, TEXT_FIELD(health)},
    {"IDVER", kOptIDVER, ValueKind::kText, 33, TEXT_FIELD(idVersion)},
    {"LIST", kOptLIST, ValueKind::kText, 33, TEXT_FIELD(list)},
    {"LSN1", kOptLSN1, ValueKind::kTextExact, 12, TEXT_FIELD(startLsn)},
    {"LSN2", kOptLSN2, ValueKind::kTextExact, 12, TEXT_FIELD(endLsn)},
    {"MONITOR", kOptMONITOR, ValueKind::kText, 32, TEXT_FIELD(monitor)},
    {"NAME1", kOptNAME1, ValueKind::kText, 32, TEXT_FIELD(monitorName)},
    {"NAME2", kOptNAME2, ValueKind::kText, 8, TEXT_FIELD(instanceName)},
    {"NAME3", kOptNAME3, ValueKind::kText, 8, TEXT_FIELD(dbName)},
    {"NODE", kOptNODE, ValueKind::kText, 8, TEXT_FIELD(nodeName)},
    {"NOHDR", kOptNOHDR, ValueKind::kNone, 0, nullptr},
    {"OSUM", kOptOSUM, ValueKind::kText, 255, TEXT_FIELD(outputSummaryFile)},
    {"PATH", kOptPATH, ValueKind::kText, 255, TEXT_FIELD(path)},
    {"PERFMON", kOptPERFMON, ValueKind::kNone, 0, nullptr},
    {"PORT", kOptPORT, ValueKind::kText, 32, TEXT_FIELD(port)},
    {"PW", kOptPW, ValueKind::kText, 128, TEXT_FIELD(password)},
    {"SCHEMA", kOptSCHEMA, ValueKind::kText, 128, TEXT_FIELD(schemaName)},
    {"SERVER", kOptSERVER, ValueKind::kNone, 0, nullptr},
    {"SLEEP", kOptSLEEP, ValueKind::kSpecial, 0, nullptr},
    {"SNAPSHOT", kOptSNAPSHOT, ValueKind::kText, 33, TEXT_FIELD(snapshot)},
    {"SORT", kOptSORT, ValueKind::kNone, 0, nullptr},
    {"SORTFN", kOptSORTFN, ValueKind::kNone, 0, nullptr},
    {"SQL", kOptSQL, ValueKind::kSpecial, 0, nullptr},
    {"SUMMARY", kOptSUMMARY, ValueKind::kNone, 0, nullptr},
    {"TABLE", kOptTABLE, ValueKind::kText, 128, TEXT_FIELD(tableName)},
    {"TS1", kOptTS1, ValueKind::kText, 26, TEXT_FIELD(startTs)},
    {"TS2", kOptTS2, ValueKind::kText, 26, TEXT_FIELD(endTs)},
    {"TYPE", kOptTYPE, ValueKind::kSpecial, 0, nullptr},
    {"USER", kOptUSER, ValueKind::kText, 128, TEXT_FIELD(userName)},
    {"VERSION", kOptVERSION, ValueKind::kSpecial, 0, nullptr},
};

// Single-letter options (the whole token is one letter).
const OptionDef kLetters[] = {
    {"C", kOptC, ValueKind::kNone, 0, nullptr},
    {"E", kOptE, ValueKind::kNone, 0, nullptr},
    {"I", kOptI, ValueKind::kText, 255, TEXT_FIELD(inputFile)},
    {"M", kOptM, ValueKind::kSpecial, 0, nullptr},
    {"O", kOptO, ValueKind::kText, 255, TEXT_FIELD(outputFile)},
    {"P", kOptP, ValueKind::kNone, 0, nullptr},
    {"S", kOptS, ValueKind::kNone, 0, nullptr},
    {"V", kOptV, ValueKind::kNone, 0, nullptr},
    {"X", kOptX, ValueKind::kSpecial, 0, nullptr},
};

#undef TEXT_FIELD

// Work state of one parse.
struct Parser {
  int count;
  char** args;
  Parms* p;
  int index;              // current argument
  char token[kTokenSize]; // upper-cased option name, prefix dropped
  char echo[kEchoLimit + 1];
  ParseReport* report;    // a host's quiet check: nothing printed, posted or set
};

// Reports a parser error: printed when -P was already given, and always
// handed to a host that watches errors (the command-line host shows it on
// standard error). The value from the arguments is shown with its control
// characters escaped.
void ParseError(const Parser& ps, const char* fmt, const char* arg) {
  if (ps.report != nullptr) return;
  const Parms* p = ps.p;
  char shown[kMsgBufSize];
  EscapeControls(arg != nullptr ? arg : "", shown, sizeof shown);
  char text[kMsgBufSize];
  if (arg != nullptr) {
    FormatChecked(text, sizeof text, fmt, shown);
  } else {
    FormatChecked(text, sizeof text, "%s", fmt);
  }
  if (p->printParms != 0) ReportError(text, "parms");
  ObserveError(text);
}

// Appends a blank and `text` (control characters escaped) to the echo while
// it stays below its limit.
void EchoAppend(Parser& ps, const char* raw) {
  char text[kEchoLimit + 1];
  EscapeControls(raw, text, sizeof text);
  size_t have = std::strlen(ps.echo);
  size_t add = std::strlen(text);
  if (have + 1 + add < kEchoLimit) {
    ps.echo[have] = ' ';
    std::memcpy(ps.echo + have + 1, text, add + 1);
  }
}

// Sets a switch option on.
void SetSwitch(Parms* p, ParmOpt opt) {
  switch (opt) {
    case kOptCATALOG: p->catalog = 1; break;
    case kOptCSV: p->csvFormat = 1; break;
    case kOptDEL: p->delFormat = 1; break;
    case kOptDETAIL: p->printDetail = 1; break;
    case kOptDUMP: p->printInput = 1; break;
    case kOptNOHDR: p->noHeadings = 1; break;
    case kOptPERFMON: p->systemPerf = 1; break;
    case kOptSERVER: p->serverTerminate = 1; break;
    case kOptSORT: p->sortSql = 1; break;
    case kOptSORTFN: p->sortByOperation = 1; break;
    case kOptSUMMARY: p->summary = 1; break;
    case kOptC: p->collapseSql = 1; break;
    case kOptE: p->connSummary = 1; break;
    case kOptP: p->printParms = 1; break;
    case kOptS: p->statsByHour = 1; break;
    case kOptV: p->verbose = 1; break;
    default: break;
  }
}

// Takes the next argument, unchanged and even when empty, as the option's
// value; nullptr when there is none (code 4 reported). The value is echoed
// (the password as "****").
const char* TakeValue(Parser& ps, ParmOpt opt, int16_t* code) {
  if (ps.index + 1 >= ps.count || ps.args[ps.index + 1] == nullptr) {
    ParseError(ps, "missing value for option <%s>", ps.token);
    *code = kParseMissing;
    return nullptr;
  }
  ps.index += 1;
  const char* value = ps.args[ps.index];
  EchoAppend(ps, opt == kOptPW ? "****" : value);
  return value;
}

// Takes the option's value and checks its length against the option's
// maximum (exactly the maximum for fixed-length values); nullptr with the
// code set when it is missing or too long.
const char* TakeTextValue(Parser& ps, const OptionDef& def, int16_t* code) {
  const char* value = TakeValue(ps, def.opt, code);
  if (value == nullptr) return nullptr;
  size_t len = std::strlen(value);
  bool bad = def.kind == ValueKind::kTextExact ? len != def.maxLen : len > def.maxLen;
  if (bad) {
    if (ps.report != nullptr) {
      ps.report->length = len;
      ps.report->limit = def.maxLen;
      ps.report->exact = def.kind == ValueKind::kTextExact;
    }
    char what[kMsgBufSize];
    std::snprintf(what, sizeof what, "parameter value too long for option <%s> (%s %zu characters)",
                  ps.token, def.kind == ValueKind::kTextExact ? "exactly" : "at most", def.maxLen);
    ParseError(ps, what, nullptr);
    *code = kParseTooLong;
    return nullptr;
  }
  return value;
}

// Copies a checked value into its field.
void StoreText(TextRef field, const char* value) {
  size_t len = std::strlen(value);
  if (len >= field.size) len = field.size - 1;
  std::memcpy(field.data, value, len);
  field.data[len] = '\0';
}

// Whether `text` is one or more decimal digits.
bool AllDigits(const char* text) {
  if (*text == '\0') return false;
  for (const char* c = text; *c != '\0'; ++c) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  }
  return true;
}

// Reads a decimal number of at most `limit`; false when malformed or larger.
bool ParseNumber(const char* begin, const char* end, long limit, long* out) {
  if (begin == end) return false;
  long v = 0;
  for (const char* c = begin; c != end; ++c) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    v = v * 10 + (*c - '0');
    if (v > limit) return false;
  }
  *out = v;
  return true;
}

// -M: the memory size in kilobytes.
int16_t ParseMemory(Parser& ps, const char* value) {
  long kb = 0;
  if (!AllDigits(value) || !ParseNumber(value, value + std::strlen(value), INT32_MAX / 1024, &kb)) {
    ParseError(ps, "invalid value for option <%s>", ps.token);
    return kParseBadValue;
  }
  ps.p->memorySize = static_cast<int32_t>(kb * 1024);
  return kParseOk;
}

// -X: record types to exclude, numbers separated by commas.
int16_t ParseExclusions(Parser& ps, const char* list) {
  const char* item = list;
  while (*item != '\0') {
    const char* end = std::strchr(item, ',');
    bool last = end == nullptr;
    if (last) end = item + std::strlen(item);
    long n = 0;
    bool ok = ParseNumber(item, end, 1000000, &n);
    if (!ok || (last && n >= kTypeMarks)) {
      ParseError(ps, "invalid value for option <%s>", ps.token);
      return kParseBadValue;
    }
    if (n < kTypeMarks) ps.p->typeMarks[n] = 0;
    item = last ? end : end + 1;
  }
  return kParseOk;
}

// SLEEP: "n" or "n,m".
int16_t ParseSleep(Parser& ps, const char* value) {
  const char* comma = std::strchr(value, ',');
  const char* end = comma != nullptr ? comma : value + std::strlen(value);
  long seconds = 0, count = 0;
  bool ok = ParseNumber(value, end, INT32_MAX, &seconds);
  if (ok && comma != nullptr) ok = ParseNumber(comma + 1, comma + std::strlen(comma), INT32_MAX, &count);
  if (!ok) {
    ParseError(ps, "parameter value too long", nullptr);
    return kParseTooLong;
  }
  ps.p->sleepSeconds = static_cast<int32_t>(seconds);
  ps.p->sleepCount = static_cast<int32_t>(count);
  return kParseOk;
}

// Upper-cases a copy of `text` into `out` of `size` bytes.
void UpperCopy(char* out, size_t size, const char* text) {
  size_t n = 0;
  for (; n + 1 < size && text[n] != '\0'; ++n) {
    out[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
  }
  out[n] = '\0';
}

// Options that take a value handled by their own code.
int16_t ApplySpecial(Parser& ps, const OptionDef& def) {
  Parms* p = ps.p;
  int16_t code = kParseOk;
  switch (def.opt) {
    case kOptSQL: {
      // An optional next argument: EXPLAIN (any case) selects the explain output.
      const char* next = ps.index + 1 < ps.count ? ps.args[ps.index + 1] : nullptr;
      char upper[16];
      if (next != nullptr) UpperCopy(upper, sizeof upper, next);
      if (next != nullptr && std::strcmp(upper, "EXPLAIN") == 0 && std::strlen(next) == 7) {
        ps.index += 1;
        EchoAppend(ps, next);
        p->sqlExplain = 1;
      } else {
        p->sqlOnly = 1;
      }
      return kParseOk;
    }
    case kOptM: {
      const char* value = TakeValue(ps, def.opt, &code);
      return value == nullptr ? code : ParseMemory(ps, value);
    }
    case kOptX: {
      // The list may be absent: a following option or no argument at all.
      const char* next = ps.index + 1 < ps.count ? ps.args[ps.index + 1] : nullptr;
      if (next == nullptr || next[0] == '-' || next[0] == '/') return kParseOk;
      const char* value = TakeValue(ps, def.opt, &code);
      return ParseExclusions(ps, value);
    }
    case kOptSLEEP: {
      const char* value = TakeValue(ps, def.opt, &code);
      return value == nullptr ? code : ParseSleep(ps, value);
    }
    case kOptTYPE: {
      const char* value = TakeValue(ps, def.opt, &code);
      if (value == nullptr) return code;
      char upper[8];
      UpperCopy(upper, sizeof upper, value);
      if (std::strlen(value) == 4 && std::strcmp(upper, "PIPE") == 0) {
        p->type = 0;
      } else if (std::strlen(value) == 4 && std::strcmp(upper, "FILE") == 0) {
        p->type = 1;
      } else {
        ParseError(ps, "invalid value for option <%s>", ps.token);
        return kParseBadValue;
      }
      return kParseOk;
    }
    case kOptVERSION: {
      const char* value = TakeValue(ps, def.opt, &code);
      if (value == nullptr) return code;
      if (!(std::isdigit(static_cast<unsigned char>(value[0])) && value[1] == '\0')) {
        ParseError(ps, "parameter value too long", nullptr);
        return kParseTooLong;
      }
      p->version = static_cast<int16_t>(value[0] - '0');
      return kParseOk;
    }
    case kOptFORMAT: {
      const char* value = TakeTextValue(ps, def, &code);
      if (value == nullptr) return code;
      StoreText({p->formatValue, sizeof p->formatValue}, value);
      if (std::strcmp(value, "sql") == 0) p->printFormat = 1;
      if (std::strcmp(value, "html") == 0) p->printFormat = 2;
      return kParseOk;
    }
    case kOptCHG: {
      const char* value = TakeTextValue(ps, def, &code);
      if (value == nullptr) return code;
      StoreText({p->formatValue, sizeof p->formatValue}, value);
      StoreText({p->editText, sizeof p->editText}, value);
      return kParseOk;
    }
    default:
      return kParseOk;
  }
}

// Applies a matched option: takes and checks its value, sets its status.
int16_t ApplyOption(Parser& ps, const OptionDef& def) {
  int16_t code = kParseOk;
  switch (def.kind) {
    case ValueKind::kNone:
      SetSwitch(ps.p, def.opt);
      break;
    case ValueKind::kText:
    case ValueKind::kTextExact: {
      const char* value = TakeTextValue(ps, def, &code);
      if (value == nullptr) return code;
      // A host's own check refuses a request option given twice: the call
      // would silently take the second in place of the first.
      if (ps.report != nullptr && ps.p->status[def.opt] == kParmGiven &&
          RequestOptionName(def.opt)[0] != '\0') {
        ps.report->repeated = true;
        std::snprintf(ps.report->earlier, sizeof ps.report->earlier, "%.79s", def.text(ps.p).data);
        return kParseIllegalOpt;
      }
      StoreText(def.text(ps.p), value);
      break;
    }
    case ValueKind::kSpecial:
      code = ApplySpecial(ps, def);
      if (code != kParseOk) return code;
      break;
  }
  ps.p->status[def.opt] = kParmGiven;
  return kParseOk;
}

// Finds the option named `name` in `table`; nullptr when none.
template <size_t N>
const OptionDef* FindOption(const OptionDef (&table)[N], const char* name) {
  for (const OptionDef& def : table) {
    if (std::strcmp(def.name, name) == 0) return &def;
  }
  return nullptr;
}

// The debug option "-Dn": n is the digit right after the D.
int16_t ApplyDebug(Parser& ps) {
  if (ps.p->status[kOptD] == kParmRejected) {
    ParseError(ps, "illegal option <%s>", ps.token);
    return kParseIllegalOpt;
  }
  // Exactly one digit: "-D10" is not level 1.
  char digit = ps.token[1];
  if (!std::isdigit(static_cast<unsigned char>(digit)) || ps.token[2] != '\0') {
    ParseError(ps, "invalid value for option <%s>", ps.token);
    return kParseBadValue;
  }
  if (ps.report == nullptr) SetDebugLevel(digit - '0');
  ps.p->debugLevel = digit - '0';
  ps.p->status[kOptD] = kParmGiven;
  return kParseOk;
}

// Parses one option argument (prefix already checked).
int16_t ParseOption(Parser& ps, const char* arg) {
  UpperCopy(ps.token, sizeof ps.token, arg + 1);
  Parms* p = ps.p;
  if (ps.token[0] == '\0') {
    ParseError(ps, "illegal option <%s>", ps.token);
    return kParseIllegalOpt;
  }
  const OptionDef* def = FindOption(kKeywords, ps.token);
  if (def != nullptr && p->status[def->opt] != kParmRejected) return ApplyOption(ps, *def);
  // CHARDEL carries its character in the same token.
  if (std::strncmp(ps.token, "CHARDEL", 7) == 0 && p->status[kOptCHARDEL] != kParmRejected) {
    size_t len = std::strlen(arg + 1);
    if (len < 8) {
      ParseError(ps, "missing value for option <%s>", ps.token);
      return kParseMissing;
    }
    p->charDel = arg[8];
    p->status[kOptCHARDEL] = kParmGiven;
    return kParseOk;
  }
  // D followed by anything but DB, DEL, DETAIL or DUMP is the debug option.
  if (ps.token[0] == 'D' && def == nullptr) return ApplyDebug(ps);
  if (ps.token[1] == '\0') {
    const OptionDef* letter = FindOption(kLetters, ps.token);
    if (letter != nullptr && p->status[letter->opt] != kParmRejected) return ApplyOption(ps, *letter);
  }
  ParseError(ps, "illegal option <%s>", ps.token);
  return kParseIllegalOpt;
}

// Records the first mistake of a quiet parse.
void NoteMistake(ParseReport* report, int16_t code, const char* option, const char* value) {
  if (report->code != 0) return;
  report->code = code;
  std::snprintf(report->option, sizeof report->option, "%.79s", option);
  std::snprintf(report->value, sizeof report->value, "%.79s", value != nullptr ? value : "");
}

}  // namespace

int16_t parms(int count, char** args, Parms* p) { return parms(count, args, p, nullptr); }

int16_t parms(int count, char** args, Parms* p, ParseReport* report) {
  Parser ps{};
  ps.count = count;
  ps.args = args;
  ps.p = p;
  ps.report = report;
  std::snprintf(ps.echo, sizeof ps.echo, "%s", p->programName);
  int16_t result = kParseOk;
  for (ps.index = 1; ps.index < count; ++ps.index) {
    const char* arg = args[ps.index];
    const int start = ps.index;
    if (arg == nullptr) break;
    char token[kTokenSize];
    std::snprintf(token, sizeof token, "%.79s", arg);
    EchoAppend(ps, token);
    if (arg[0] == '\0') continue;
    int16_t code = kParseOk;
    if (arg[0] != '-' && arg[0] != '/') {
      if (arg[0] == '?') {
        code = kParseQuery;
      } else {
        ParseError(ps, "illegal parameter <%s>", token);
        code = kParseIllegalParm;
      }
    } else {
      code = ParseOption(ps, arg);
    }
    if (code > result) result = code;
    if (code != kParseOk) {
      if (report != nullptr) NoteMistake(report, code, arg, ps.index > start ? args[ps.index] : "");
      break;
    }
  }
  if (report == nullptr && p->verbose != 0) ReportNote(ps.echo, "parms");
  if (report == nullptr && p->status[kOptP] == kParmGiven) {
    ReportNoteF("parms", "Program Run Options: %s", "yes");
    PrintParms(p);
  }
  if (std::strcmp(p->outputFile, "-") == 0) p->outputFile[0] = '\0';
  if (p->path[0] != '\0' && std::strcmp(p->path, p->outputFile) == 0) {
    if (report != nullptr) {
      NoteMistake(report, kParseTooLong, "-O", p->outputFile);
    } else {
      ReportError("same input and output file not allowed", "parms");
      ObserveError("same input and output file not allowed");
    }
    return kParseTooLong;
  }
  return result;
}
