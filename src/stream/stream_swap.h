// Byte-order conversion of a self-describing monitor stream written by a
// machine of the other byte order: element headers, and numbers by their
// data type; texts and opaque bytes are left as they are.
#pragma once
#include <cstddef>
#include <cstdint>

// Converts the elements lying in [stream, stream + length) in place, in one
// pass from the first header on (a group's children follow its header). An
// element whose data pass the end is left with its header converted and its
// data as they are; bytes too few for a header are left alone. `fromNative`:
// false when the stream was written in the other byte order (reading it),
// true when it is in this machine's order (writing it for the other order).
void SwapStream(uint8_t* stream, size_t length, bool fromNative = false);
