// The output file of the line printer ("dxcsv.del" in every main run) and the
// state that says whether writing to it still works.
//
// Contract with the main run:
//   openOutFile(&g_parms) returns 0 when the output is ready (the stream is in
//     g_monInfo.outFile) and kOutputFailedStatus when it cannot be opened; the
//     failure is already reported, and the main run must then end with that
//     status WITHOUT opening or reading the source, so nothing is consumed and lost.
//   After every LinePrtEventRec the main run checks OutputFailed(); once true
//     (a write or flush failed, e.g. a full disk; reported once) it stops reading
//     the source, calls closeOutFile and ends with kOutputFailedStatus.
//   closeOutFile(&g_parms) returns kOutputFailedStatus when the output failed at
//     any point of the run (the final close included), else 0.
// An empty Output File name writes to standard output, which is flushed, not closed.
#pragma once
#include <cstdint>
#include <cstdio>

struct Parms;

// Status with which a run ends when its output file cannot be opened or written.
constexpr int kOutputFailedStatus = 15;

// Process-wide state of the output file.
struct OutputState {
  uint16_t open = 0;       // 1 while the output file is open
  bool failed = false;     // opening, writing or flushing failed in this run (reported)
  char name[256] = {};     // name of the output in use, for messages
};
extern OutputState g_output;

// Opens the run options' Output File (mode "w") and stores its stream in the
// monitor context; 0 or kOutputFailedStatus (see above).
int openOutFile(Parms* parms);

// Closes the output file opened by openOutFile; 0 or kOutputFailedStatus.
int closeOutFile(Parms* parms);

// True once opening, writing or flushing the output failed in this run.
bool OutputFailed();

// Records a failed write or flush of `stream` with error number `err`: reported
// once per run, then OutputFailed() is true.
void NoteOutputFailure(FILE* stream, int err);
