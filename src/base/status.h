// Status numbers: what the sources hand back to the dispatcher and what a call
// returns to its host. Every layer names them from here.
#pragma once
#include <cstdint>

// Results of the sources, readers and file routines.
constexpr int kStatusOk = 0;              // success
constexpr int kStatusEnd = -1;            // the source or file ended normally
constexpr int kStatusNotConverted = 1;    // a record could not be converted (and the run's generic failure)
constexpr int kStatusFileBufferSmall = 2; // a record or snapshot does not fit the buffer of a file source
constexpr int kStatusDb2BufferSmall = 3;  // DB2 answered that the snapshot buffer is too small
constexpr int kStatusSourceError = 4;     // DB2 or a file failed
constexpr int kStatusPlatform = 8;        // opening the source or a platform call failed
constexpr int kStatusNoMemory = 12;       // an allocation failed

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

// Statuses of a whole call beyond the parser's.
constexpr int kRunFailed = 1;  // the source could not be opened or failed while read
constexpr int kRunParmStringRejected = kParseTooLong;  // parameter string too long or too many parameters
constexpr int kRunNoRequest = 9;          // no request given
constexpr int kRunBadSnapshot = 10;       // unknown snapshot keyword
constexpr int kRunBadMonitor = 11;        // unknown monitor switch keyword
constexpr int kRunBadConfig = 12;         // unknown configuration keyword
constexpr int kRunBadHealth = 13;         // unknown health keyword
constexpr int kRunBadAlert = 14;          // unknown alert keyword
constexpr int kRunOutputFailed = 15;      // the output file could not be opened or written
constexpr int kRunReentered = 16;
constexpr int kRunNoDb2Client = kStatusPlatform;  // the DB2 client library could not be loaded         // a call made from inside a call on the same thread
