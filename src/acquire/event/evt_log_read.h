// Reading the event source, file or pipe, by exact lengths.
#pragma once
#include <cstddef>
#include <cstdint>

#include "acquire/event/evt_state.h"

// Builds the name of event file `number` of directory `path` into `dest`
// (`size` bytes): the path, a '/' unless it already ends in '/' or '\', and
// the number as 8 digits with ".evt". False (dest empty) when it does not fit.
bool BuildEvmFileName(const char* path, uint32_t number, char* dest, size_t size);

// Reads exactly `length` bytes of the source into `dest`: 0 when they all
// arrived; -1 at the end of the data (run->endOfData set) or after a
// reported read error.
int LogRead(EvtReader* run, void* dest, size_t length);

// Skips `length` bytes of the source: 0, or -1 when the source ended first or failed.
int LogSkip(EvtReader* run, uint64_t length);

// Event files only, with a file window: makes the next `length` bytes of the
// file lie in the window in one piece, directly after the `behind` bytes
// consumed last (kept in place, e.g. a record's header), and returns where
// they start. nullptr at the end of the data (run->endOfData set) or after
// a reported read error. Nothing is consumed: LogConsume does that.
uint8_t* LogPeek(EvtReader* run, size_t length, size_t behind);

// Consumes `length` bytes that LogPeek made available.
void LogConsume(EvtReader* run, size_t length);

// Event files only: true when the current file holds at least `end` bytes
// (run->fileSize refreshed). When it does not and it is the last file of
// the sequence (no next numbered file: the one DB2 is still writing), its
// size is polled every kEvtGrowPollMs for up to EvtGrowWaitMs() first.
constexpr int kEvtGrowPollMs = 20;
bool AwaitFileBytes(EvtReader* run, uint64_t end);

// How long the rest of a record cut short at the end of the last event file
// is waited for: the environment variable DBPROBE_EVENT_WAIT_MS (0 to
// 60000; 0: not waited for), else kEvtGrowWaitMs.
constexpr int kEvtGrowWaitMs = 1000;
constexpr const char* kEvtGrowWaitEnv = "DBPROBE_EVENT_WAIT_MS";
int EvtGrowWaitMs();

// True when event file records are read through the file window.
bool LogWindowed(const EvtReader* run);
