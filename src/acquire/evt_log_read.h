// Reading the event source, file or pipe, by exact lengths.
#pragma once
#include <cstddef>
#include <cstdint>

#include "acquire/mon_info.h"

// Builds the name of event file `number` of directory `path` into `dest`
// (`size` bytes): the path, a '/' unless it already ends in '/' or '\', and
// the number as 8 digits with ".evt". False (dest empty) when it does not fit.
bool BuildEvmFileName(const char* path, uint32_t number, char* dest, size_t size);

// Reads exactly `length` bytes of the source into `dest`: 0 when they all
// arrived; -1 at the end of the data (g_evt.endOfData set) or after a
// reported read error.
int LogRead(MonInfo* info, void* dest, size_t length);

// Skips `length` bytes of the source: 0, or -1 when the source ended first or failed.
int LogSkip(MonInfo* info, uint64_t length);
