// The snapshot save file: raw snapshots are appended to it when taken, and read
// back from it when a saved snapshot is the input. The name "-" (or an empty
// name) stands for standard output when writing and standard input when reading.
// Only the first save file written in a process starts empty; every later one
// is appended to. Results: 0, or 4 after the failure has been reported.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/context_slot.h"
#include "base/status.h"

// Status of a save-file routine that failed (already reported).
constexpr int kSaveFileFailed = kStatusSourceError;

// State of the save file, kept by the session from call to call.
struct SaveFileState {
  FILE* stream = nullptr;  // the save file in use (a file, stdout or stdin)
  uint16_t created = 0;    // 1 once a save file was opened for writing in this process
};
// The save file state of the session (bound by the session object; a standby
// instance when none is bound, see base/context_slot.h).
inline SaveFileState& SessionSaveFile() { return ContextSlot<SaveFileState>::Get(); }

// Opens the save file for writing: "wb" the first time in the process, "ab" after.
int SnapFileOpenWrite(const char* name);

// Opens the save file for reading ("rb").
int SnapFileOpenRead(const char* name);

// Writes `length` bytes of `buffer` to the save file.
int SnapFileWrite(const char* name, const void* buffer, size_t length);

// Closes the save file (an empty name does nothing); the result of FileClose.
// A standard stream that "-" stood for is flushed, not closed.
int SnapFileClose(const char* name);

// The save file stream in use (for FileRead of a saved snapshot), or nullptr.
FILE* SnapFileStream();
