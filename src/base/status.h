// Status numbers: what the sources hand back to the dispatcher and what a call
// returns to its host. Every layer names them from here.
//
// There are three spaces of numbers, each with its own type: what a source,
// reader or file routine answers (ReadStatus), what the parameter parser
// answers (ParseCode), and what a whole call returns to its host (RunStatus).
// The same number means different things in different spaces (12 is "no
// memory" from a reader, "unknown configuration keyword" from a call), so a
// status passes from one space to another only through the conversions below.
#pragma once
#include <cstdint>

// Results of the sources, readers and file routines. Most readers still
// answer a plain int with these values; ReadStatusOf types it where it leaves
// the reader.
constexpr int kStatusOk = 0;              // success
constexpr int kStatusEnd = -1;            // the source or file ended normally
constexpr int kStatusNotConverted = 1;    // a record could not be converted (and the run's generic failure)
constexpr int kStatusFileBufferSmall = 2; // a record or snapshot does not fit the buffer of a file source
constexpr int kStatusDb2BufferSmall = 3;  // DB2 answered that the snapshot buffer is too small
constexpr int kStatusSourceError = 4;     // DB2 or a file failed
constexpr int kStatusPlatform = 8;        // opening the source or a platform call failed
constexpr int kStatusNoMemory = 12;       // an allocation failed

enum class ReadStatus : int {
  kOk = kStatusOk,
  kEnd = kStatusEnd,
  kNotConverted = kStatusNotConverted,
  kFileBufferSmall = kStatusFileBufferSmall,
  kDb2BufferSmall = kStatusDb2BufferSmall,
  kSourceError = kStatusSourceError,
  kPlatform = kStatusPlatform,
  kNoMemory = kStatusNoMemory,
};

// A reader's plain answer as a ReadStatus (the same number).
constexpr ReadStatus ReadStatusOf(int code) { return static_cast<ReadStatus>(code); }
// The reader's number of `status`.
constexpr int ReadCode(ReadStatus status) { return static_cast<int>(status); }

// Results of the parameter parser; a call whose parameters fail ends with the
// highest one met.
enum ParseCode : int16_t {
  kParseOk = 0,
  kParseQuery = 1,        // a bare parameter beginning with '?'
  kParseIllegalOpt = 2,   // unknown or not accepted option
  kParseBadValue = 3,     // bad debug digit, memory size, type list, ...
  kParseMissing = 4,      // the option's value is missing
  kParseIllegalParm = 5,  // a bare parameter
  kParseTooLong = 6,      // value too long or malformed
};

// Statuses of a whole call: the numbers a host sees (README "Status codes").
enum class RunStatus : int16_t {
  kOk = 0,
  kFailed = 1,             // the source could not be opened or failed while read; or a bare '?'
  kIllegalOption = 2,      // the parser's statuses, 2 to 6
  kBadValue = 3,
  kMissingValue = 4,
  kBareParameter = 5,
  kTooLong = 6,            // also the parameter string too long or too many parameters
  kNoDb2Client = 8,        // the DB2 client library could not be loaded
  kNoRequest = 9,          // no request given
  kBadSnapshot = 10,       // unknown snapshot keyword
  kBadMonitor = 11,        // unknown monitor switch keyword
  kBadConfig = 12,         // unknown configuration keyword
  kBadHealth = 13,         // unknown health keyword
  kBadAlert = 14,          // unknown alert keyword
  kOutputFailed = 15,      // the output file could not be opened or written
  kReentered = 16,         // a call made from inside a call on the same thread
  kNoMemory = 17,          // memory ran out ("malloc(N) failed")
  kInternalError = 18,     // an unexpected failure inside the library (its text is reported)
};

// The number a host sees for `status`.
constexpr int HostStatus(RunStatus status) { return static_cast<int>(status); }

// A call's status for a parser result: the same number (a bare '?' is 1).
constexpr RunStatus RunStatusOfParse(ParseCode code) { return static_cast<RunStatus>(code); }

// A call's status for a source that failed with `status` (not kOk, not kEnd):
// no memory stays no memory, every other failure is the run's failure.
constexpr RunStatus RunStatusOfSourceFailure(ReadStatus status) {
  return status == ReadStatus::kNoMemory ? RunStatus::kNoMemory : RunStatus::kFailed;
}

// The same numbers as plain ints, for code and tests that compare a host's
// result.
constexpr int kRunFailed = HostStatus(RunStatus::kFailed);
constexpr int kRunParmStringRejected = HostStatus(RunStatus::kTooLong);
constexpr int kRunNoRequest = HostStatus(RunStatus::kNoRequest);
constexpr int kRunBadSnapshot = HostStatus(RunStatus::kBadSnapshot);
constexpr int kRunBadMonitor = HostStatus(RunStatus::kBadMonitor);
constexpr int kRunBadConfig = HostStatus(RunStatus::kBadConfig);
constexpr int kRunBadHealth = HostStatus(RunStatus::kBadHealth);
constexpr int kRunBadAlert = HostStatus(RunStatus::kBadAlert);
constexpr int kRunOutputFailed = HostStatus(RunStatus::kOutputFailed);
constexpr int kRunReentered = HostStatus(RunStatus::kReentered);
constexpr int kRunNoDb2Client = HostStatus(RunStatus::kNoDb2Client);
constexpr int kRunNoMemory = HostStatus(RunStatus::kNoMemory);
constexpr int kRunInternalError = HostStatus(RunStatus::kInternalError);
