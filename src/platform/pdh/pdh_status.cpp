// Texts of the status codes.
#include "platform/pdh/pdh.h"

namespace {
// Pairs a status code with its text; kTexts is searched in order.
struct StatusText {
  PDH_STATUS status;
  const char* text;
};
const StatusText kTexts[] = {
    {PDH_MORE_DATA,
     "There is more data to return than would fit in the supplied buffer. Allocate a larger "
     "buffer and call the function again."},
    {PDH_NO_DATA, "No data to return."},
    {PDH_CALC_NEGATIVE_DENOMINATOR, "A counter with a negative denominator value was detected."},
    {PDH_CSTATUS_NO_COUNTER, "The specified counter could not be found."},
    {PDH_INVALID_HANDLE, "The handle is not a valid PDH object."},
    {PDH_INVALID_ARGUMENT, "A required argument is missing or incorrect."},
    {PDH_CSTATUS_BAD_COUNTERNAME,
     "Unable to parse the counter path. Check the format and syntax of the specified path."},
    {PDH_INVALID_PATH, "The specified counter path could not be interpreted."},
    {PDH_MEMORY_ALLOCATION_FAILURE, "Unable to allocate memory required to complete the function."},
};
}  // namespace

// Returns the text of the first entry whose code matches. A code that kTexts does not hold gives
// an empty string, never nullptr, so the result can be printed directly.
const char* PdhStatusText(PDH_STATUS status) {
  for (const StatusText& t : kTexts) {
    if (t.status == status) return t.text;
  }
  return "";
}
