// Conversion of raw configuration records.
#include "stream/cfg_convert.h"

#include "base/diag.h"
#include "stream/raw_config.h"
#include "stream/record_init.h"

int16_t ConvertRawCfg(void* record, const unsigned char* raw, size_t length) {
  (void)record;
  (void)raw;
  (void)length;
  ReportErrorF("ConvertRawCfg", "not yet");
  return 1;
}
