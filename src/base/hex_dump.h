// Classic hexadecimal dump: sixteen bytes per line, in hexadecimal and as characters.
#pragma once
#include <cstddef>
#include <cstdio>

// Writes `length` bytes from `data` to `out`, 16 per line: the bytes as two
// lower-case hex digits each with a blank after every fourth position (a short
// last row padded to the same width), one blank, then the bytes as characters
// ('.' for bytes outside 32..126). Nothing is written for a length of 0, a null
// stream or null data.
void HexDump(FILE* out, const void* data, size_t length);

// Formats one row of at most 16 bytes (the line HexDump writes, with its
// newline) into `line`, which must hold kHexDumpLineMax bytes; returns its length.
size_t FormatHexDumpRow(char* line, const unsigned char* row, size_t count);

// Longest row text: 16 * 2 digits + 4 blanks + 1 blank + 16 characters + newline + NUL.
constexpr size_t kHexDumpLineMax = 16 * 2 + 4 + 1 + 16 + 1 + 1;
