// Snapshot files: every snapshot taken is saved to "dx.[node.]instance.snp";
// a saved file is read back snapshot by snapshot as input (the Configuration
// File option). A file holds snapshots exactly as DB2 returned them: the first
// element header (32-bit size, 16-bit type, 16-bit element id, little-endian)
// and the size bytes that follow, one snapshot after another.
#pragma once
#include "acquire/server/snap_state.h"
#include <cstddef>
#include <cstdint>

// Builds the save file name into `out` (`size` bytes): "dx.", the node name and
// "." when one is given, the instance name (its first 8 characters, cut at the
// first blank from the second on), ".snp".
void SnapFileName(char* out, size_t size, const char* node, const char* instanceField);

// Saves the snapshot at the start of the buffer (its first word + 8 bytes) to
// the save file of this instance: emptied by the first save of the process,
// appended to after. 0, or the failure status of a snapshot that does not fit
// the buffer (the run ends with it). A save file that cannot be written is
// reported and leaves its status in the monitor context's deferred failure: the snapshot's
// records are still delivered.
int SaveSnapshot(const SnapContext& cx, const unsigned char* buffer, uint32_t capacity);

// Reads the next snapshot (or saved block) of file `name` into `buffer`
// (`capacity` bytes), opening the file on first use: 0 it is in the buffer
// (its length in SnapState::file.lastLength); -1 the file has ended (it is
// closed); 2 the buffer is too small (grow it to SnapState::file.need and
// call again); any other value a failure that ends the run (reported). A
// regular file is read snapshot by snapshot at its offset (pread), so a file
// cut short meanwhile, even by another process, is a reported short read; it
// is refused at open when larger than SnapFileLimit().
int InputSnap(const SnapContext& cx, const char* name, unsigned char* buffer, uint32_t capacity);

// One snapshot from the open file: 0, -1 end of file, 2 buffer too small, 4 a
// read failure or a bad file (reported).
int ReadSnapFile(const SnapContext& cx, const char* name, unsigned char* buffer, uint32_t capacity);

// Largest snapshot file read back: the environment variable
// DBPROBE_SNAPSHOT_FILE_LIMIT (bytes), else 4 GiB.
constexpr uint64_t kSnapFileLimitDefault = uint64_t{4} << 30;
constexpr const char* kSnapFileLimitEnv = "DBPROBE_SNAPSHOT_FILE_LIMIT";
uint64_t SnapFileLimit();

// Bytes of a saved file read at a time for a snapshot too large for the
// snapshot buffer: such a snapshot is handed out in pieces of whole groups of
// about this size (one group larger than it makes a piece of its own), so
// reading it takes memory independent of its size. The environment variable
// DBPROBE_SNAPSHOT_WINDOW (bytes), else 16 MiB.
constexpr uint64_t kSnapFileWindowDefault = uint64_t{16} << 20;
constexpr const char* kSnapFileWindowEnv = "DBPROBE_SNAPSHOT_WINDOW";
uint64_t SnapFileWindow();

// Closes a snapshot input file left open (by a run that ended early) so that
// the next run reads its file from the start.
void CloseSnapInput(const SnapContext& cx, const char* name);
