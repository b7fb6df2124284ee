// Conversion of raw configuration records through their raw layouts.
#include "stream/cfg_convert.h"

#include <cstring>

#include "base/diag.h"
#include "stream/raw_config.h"
#include "stream/raw_layout.h"
#include "stream/record_init.h"
#include "stream/v5in.h"

int16_t ConvertRawCfg(RecordSpan record, const unsigned char* raw, size_t length) {
  uint32_t words[2] = {0, 0};
  if (raw != nullptr && length >= sizeof words) std::memcpy(words, raw, sizeof words);
  const RawCfgKind* kind = FindRawCfgKind(words[1]);
  if (kind == nullptr || words[0] != kind->length || length < kind->length) {
    ReportErrorF("ConvertRawCfg",
                 "raw configuration record of type %u and length %u (%zu bytes readable) is "
                 "not whole; not converted",
                 words[1], words[0], length);
    return 1;
  }
  // A record that could not be initialised (its room is below the type's
  // fixed part and empty text) is not converted: the layout writes into an
  // initialised record only.
  if (InitRecord(record, kind->type) != 0) {
    ReportErrorF("ConvertRawCfg", "raw configuration record of type %u not converted: no room",
                 kind->type);
    return 1;
  }
  const int16_t rc = convertV5Rec(record, raw, kind->length, kRawAllVersions);
  if (rc != 0) {
    ReportErrorF("ConvertRawCfg", "raw configuration record of type %u not converted (%d)",
                 kind->type, static_cast<int>(rc));
  }
  return rc == 0 ? 0 : 1;
}
