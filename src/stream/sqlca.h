// DB2's published SQL communication area, as the client API fills it.
#pragma once
#include <cstdint>

extern "C" {

// Result of every DB2 client call: sqlcode 0 or 100 is success, negative an
// error, positive a warning; sqlerrmc holds the error tokens separated by 0xFF.
struct sqlca {
  char sqlcaid[8];       // "SQLCA   "
  int32_t sqlcabc;       // length of the structure (136)
  int32_t sqlcode;       // SQL return code
  int16_t sqlerrml;      // length of sqlerrmc's tokens
  char sqlerrmc[70];     // error tokens, separated by 0xFF
  char sqlerrp[8];       // diagnostic: product signature and routine
  int32_t sqlerrd[6];    // diagnostic counters
  char sqlwarn[11];      // warning flags
  char sqlstate[5];      // SQLSTATE (not terminated)
};

}  // extern "C"

static_assert(sizeof(sqlca) == 136, "sqlca has DB2's published size");
