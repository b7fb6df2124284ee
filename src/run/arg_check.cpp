// The host's argument check: the parser's quiet run and the request keyword
// lookup, with each mistake put in words that name the option.
#include "run/arg_check.h"

#include <cstring>

#include "acquire/config/cfg_state.h"
#include "acquire/event/evt_log_read.h"
#include "base/diag.h"
#include "base/status.h"
#include "run/parms.h"
#include "run/request_check.h"

namespace {

// `text` with its control characters shown escaped, in single quotes.
std::string Quoted(const char* text) {
  char shown[kMsgBufSize];
  EscapeControls(text, shown, sizeof shown);
  return "'" + std::string(shown) + "'";
}

std::string Escaped(const char* text) {
  char shown[kMsgBufSize];
  EscapeControls(text, shown, sizeof shown);
  return shown;
}

// The parser's first mistake in words.
std::string ParseMistakeText(const ParseReport& r) {
  const std::string option = Escaped(r.option);
  switch (r.code) {
    case kParseIllegalOpt:
      if (r.repeated) {
        return option + ": given twice (" + Quoted(r.earlier) + ", then " + Quoted(r.value) +
               "); one request per run";
      }
      return option + ": unknown option";
    case kParseBadValue:
      if (r.value[0] == '\0' && (r.option[1] == 'D' || r.option[1] == 'd')) {
        return option + ": invalid debug level (one digit, 0 to 9)";
      }
      return option + ": invalid value " + Quoted(r.value);
    case kParseMissing:
      return option + ": missing value";
    case kParseIllegalParm:
      return Quoted(r.option) + ": not an option (options start with - or /)";
    case kParseTooLong:
      if (r.limit != 0) {
        return option + ": value too long (" + std::to_string(r.length) + " characters, " +
               (r.exact ? "exactly " : "at most ") + std::to_string(r.limit) + ")";
      }
      if (std::strcmp(r.option, "-O") == 0) return "-O: the output file may not be the input path";
      return option + ": invalid value " + Quoted(r.value);
    default:
      return option + ": invalid";
  }
}

// The monitor switches code `code` turns on, by name ("all": every one).
std::string SwitchNames(int16_t code) {
  const int16_t kAll = LookupMonitorType("all");
  if (code != kAll) return MonitorKeywordText(code);
  std::string names;
  for (int16_t c = 1; c < kAll; ++c) names += std::string(names.empty() ? "" : ", ") + MonitorKeywordText(c);
  return names;
}

// What a completed call of `p` did when its request writes no records:
// monitor switches turned on (-MONITOR alone or before a reset) and counters
// reset (-SNAPSHOT reset); "" otherwise.
std::string DoneText(const Parms& p, const RequestKeywords& k) {
  const bool reset = k.deciding == kOptSNAPSHOT && p.cfgFile[0] == '\0' &&
                     LookupSnapshotType(p.snapshot) == LookupSnapshotType("reset");
  if (k.deciding != kOptMONITOR && !reset) return "";
  std::string done;
  const int16_t switches = LookupMonitorType(p.monitor);
  if (switches != 0) done = "monitor switches turned on: " + SwitchNames(switches);
  if (reset) {
    if (!done.empty()) done += "; ";
    done += "monitor counters reset for ";
    done += p.dbName[0] != '\0' ? "database " + Escaped(p.dbName) : std::string("all databases");
  }
  return done;
}

// A request that asks DB2 about one database needs its name: the request
// as typed and what it needs, or "" when nothing is missing.
std::string MissingDatabase(const Parms& p, const RequestKeywords& k) {
  if (p.dbName[0] != '\0' || p.cfgFile[0] != '\0') return "";
  const char* keyword = nullptr;
  int16_t code = 0;
  if (k.deciding == kOptCONFIGURATION) {
    keyword = p.configuration;
    code = LookupConfigType(keyword);
  } else if (k.deciding == kOptALERT) {
    keyword = p.alert;
    code = LookupAlertType(keyword);
  }
  if (keyword == nullptr || !CfgRequestNeedsDatabase(code)) return "";
  return std::string(RequestOptionName(k.deciding)) + " " + Escaped(keyword) +
         ": needs a database name (-DB NAME)";
}

}  // namespace

ArgCheck CheckArguments(int count, char** args) {
  ArgCheck check;
  Parms p;
  ResetParmsDefault(&p);
  ParseReport report;
  const int16_t rc = parms(count, args, &p, &report);
  if (rc > kParseQuery) {
    check.status = rc;
    check.message = ParseMistakeText(report);
    return check;
  }
  if (rc != kParseOk) return check;  // '?': the call answers it
  const RequestKeywords k = CheckRequestKeywords(p);
  if (k.status != 0) {
    check.status = k.status;
    check.message = std::string(RequestOptionName(k.badOption)) + ": unknown keyword " +
                    Quoted(k.badText);
    if (const char* near = NearestKeyword(k.badOption, k.badText)) {
      check.message += " (did you mean '" + std::string(near) + "'?)";
    }
    return check;
  }
  // What the call would find missing only once it asks DB2: it would fail
  // with its status after emptying the output of the last run.
  check.message = MissingDatabase(p, k);
  if (!check.message.empty()) {
    check.status = kRunFailed;
    return check;
  }
  check.done = DoneText(p, k);
  char first[sizeof p.path + 16];
  if (k.deciding == kOptCount && p.systemPerf == 0 && p.status[kOptPATH] != kParmGiven &&
      p.type == 1 && BuildEvmFileName(p.path, 0, first, sizeof first)) {
    check.eventFile = first;
  }
  return check;
}
