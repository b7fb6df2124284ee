// convertV5Rec: version 5 event records and raw configuration records through
// their raw layouts.
#include "stream/v5in.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/diag.h"
#include "base/hex_dump.h"
#include "stream/raw_layout.h"
#include "stream/stream_trace.h"


namespace {
// Bytes of an input dumped when its type has no converter.
constexpr size_t kUnknownDumpBytes = 256;
// Length of the input prefix: length word and input type word.
constexpr size_t kV5PrefixSize = 8;
}  // namespace

uint32_t V5ToRecordType(uint32_t inputType) {
  const RawLayout* layout = FindRawLayout(inputType);
  return layout != nullptr ? layout->recordType : inputType;
}

uint32_t V5InputType(const uint8_t* input) {
  uint32_t words[2];
  // Copying into a word array reads both prefix words whatever the input's alignment.
  std::memcpy(words, input, sizeof words);
  return (words[0] == 0 || words[0] == 0xFFFFFFFFu) ? 16u : words[1];
}

int16_t convertV5Rec(RecordSpan record, const void* input, size_t length, uint32_t dataVersion) {
  StreamTrace rt("convertV5Rec");
  const auto* in = static_cast<const uint8_t*>(input);
  // A null input or one shorter than the 8-byte prefix is refused before any word is read, so
  // V5InputType below always has its eight bytes.
  if (in == nullptr || length < kV5PrefixSize) return rt.Exit<int16_t>(kV5Short);
  uint32_t declared;
  // The declared length is only traced; the conversion is bounded by the caller's `length`, not by
  // this word.
  std::memcpy(&declared, in, sizeof declared);
  const uint32_t inputType = V5InputType(in);
  if (g_diag.debugLevel >= 4) {
    TraceF(4, "convertV5Rec", "Type:%d, length:%d", static_cast<int>(inputType),
           static_cast<int>(declared));
  }
  const RawLayout* layout = FindRawLayout(inputType);
  if (layout == nullptr) {
    ReportUnknownType("convertV5Rec", "convertV5Rec", inputType);
    // The dump stops at the input's end when it is shorter than 256 bytes, e.g. 40 bytes dumps 40.
    HexDump(stdout, in, std::min(length, kUnknownDumpBytes));
    return rt.Exit<int16_t>(1);
  }
  const RawOutcome outcome = ConvertRawRecord(*layout, record, in, length, dataVersion);
  // The raw layout's outcome is mapped onto this routine's result codes.
  switch (outcome.result) {
    case RawResult::kConverted: return rt.Exit<int16_t>(0);
    case RawResult::kTextOutside: return rt.Exit(kV5TextOutside);
    case RawResult::kShort: return rt.Exit(kV5Short);
    // Any other outcome of ConvertRawRecord is reported as kV5NoRoom.
    default: return rt.Exit(kV5NoRoom);
  }
}
