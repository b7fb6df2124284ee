#include "output/out_file.h"

#include <cerrno>
#include <cstdio>

#include "acquire/mon_info.h"
#include "output/file_access.h"
#include "output/file_errors.h"
#include "output/line_printer.h"
#include "base/diag.h"
#include "run/parms.h"

OutputState g_output;

int openOutFile(Parms* parms) {
  RoutineTrace rt("openOutFile");
  if (!g_output.open) g_output.failed = false;  // a new run starts sound
  if (parms->outputFile[0] == '\0') {
    // No name: the lines go to standard output (shown as "(stdout)" by the
    // options print-out); it is never closed by us.
    if (!g_output.open) {
      g_monInfo.outFile = stdout;
      std::snprintf(g_output.name, sizeof g_output.name, "%s", "(stdout)");
    }
    return rt.Exit(0);
  }
  TraceF(1, "openOutFile", "\"output file detected:%s\"", parms->outputFile);
  if (g_output.open) return rt.Exit(0);
  TraceF(1, "openOutFile", "\"Open output file:%s\"", parms->outputFile);
  std::snprintf(g_output.name, sizeof g_output.name, "%s", parms->outputFile);
  FILE* stream = FileOpenMode(parms->outputFile, "w");
  if (stream == nullptr) {
    IoError(parms->outputFile, "open");
    g_monInfo.outFile = nullptr;
    g_output.failed = true;
    return rt.Exit(kOutputFailedStatus);
  }
  g_monInfo.outFile = stream;
  g_output.open = 1;
  // The file starts empty: its first record follows no other, so it gets its
  // heading even when the previous run of the process ended with its type.
  g_linePrinter.lastType = 0;
  return rt.Exit(0);
}

int closeOutFile(Parms* parms) {
  RoutineTrace rt("closeOutFile");
  if (parms->outputFile[0] == '\0' || !g_output.open) {
    if (g_monInfo.outFile == stdout && std::fflush(stdout) != 0) NoteOutputFailure(stdout, errno);
    return rt.Exit(g_output.failed ? kOutputFailedStatus : 0);
  }
  TraceF(4, "closeOutFile", "\"Close output file:%s\"", parms->outputFile);
  FILE* stream = g_monInfo.outFile;
  g_monInfo.outFile = nullptr;  // no stale stream survives the run
  g_output.open = 0;
  errno = 0;
  if (FileClose(stream) != 0) NoteOutputFailure(nullptr, errno);
  return rt.Exit(g_output.failed ? kOutputFailedStatus : 0);
}

bool OutputFailed() { return g_output.failed; }

void NoteOutputFailure(FILE* stream, int err) {
  if (stream != nullptr) std::clearerr(stream);
  if (g_output.failed) return;
  g_output.failed = true;
  FileError(g_output.name[0] ? g_output.name : "(output)", "writing", err != 0 ? err : EIO);
}
