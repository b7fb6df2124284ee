#include "output/out_file.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/file_access.h"
#include "io/file_errors.h"
#include "output/line_printer.h"
#include "output/output_options.h"
#include "base/diag.h"


int OutputLockWaitMs() {
  const char* text = std::getenv("DBPROBE_OUTPUT_LOCK_WAIT_MS");
  if (text == nullptr || *text == '\0') return kOutputLockWaitMs;
  char* end = nullptr;
  long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 3600 * 1000) return kOutputLockWaitMs;
  return static_cast<int>(ms);
}

bool LineFlushWanted() {
  const char* text = std::getenv("DBPROBE_LINE_FLUSH");
  return text != nullptr && std::strcmp(text, "1") == 0;
}

void FlushPendingLines() {
  if (!CurrentOutput().batch.Active() || CurrentOutput().failed) return;
  if (!CurrentOutput().batch.Flush()) NoteOutputFailure(nullptr, CurrentOutput().batch.Error());
}

int openOutFile(const OutputOptions& opts) {
  OutputState& output = CurrentOutput();
  RoutineTrace rt("openOutFile");
  if (!output.open) output.failed = false;  // a new run starts sound
  if (opts.outputFile[0] == '\0') {
    // No name: the lines go to standard output (shown as "(stdout)" by the
    // options print-out); it is never closed by us.
    if (!output.open) {
      output.stream = stdout;
      std::snprintf(output.name, sizeof output.name, "%s", "(stdout)");
    }
    return rt.Exit(0);
  }
  TraceF(1, "openOutFile", "\"output file detected:%s\"", opts.outputFile);
  if (output.open) return rt.Exit(0);
  TraceF(1, "openOutFile", "\"Open output file:%s\"", opts.outputFile);
  std::snprintf(output.name, sizeof output.name, "%s", opts.outputFile);
  OpenRefusal refusal = OpenRefusal::kNone;
  FILE* stream = FileOpenLocked(opts.outputFile, OutputLockWaitMs(), &refusal);
  if (stream == nullptr && refusal != OpenRefusal::kNone) {
    ReportErrorF("openOutFile", "Output file %s is %s%s; nothing is written to it", opts.outputFile,
                 RefusalText(refusal), SameFileNote());
    output.stream = nullptr;
    output.failed = true;
    return rt.Exit(kRunOutputFailed);
  }
  if (stream == nullptr && errno == EWOULDBLOCK) {
    ReportErrorF("openOutFile",
                 "Output file %s is locked by another process; gave up after %d ms",
                 opts.outputFile, OutputLockWaitMs());
    output.stream = nullptr;
    output.failed = true;
    return rt.Exit(kRunOutputFailed);
  }
  if (stream == nullptr) {
    IoError(opts.outputFile, "open");
    output.stream = nullptr;
    output.failed = true;
    return rt.Exit(kRunOutputFailed);
  }
  // No other output of the call may write this file (the snapshot save file,
  // a host's outputs opened after it).
  AddCallOutput(::fileno(stream), opts.outputFile);
  output.stream = stream;
  output.open = 1;
  output.written = 0;
  output.whole = 0;
  // Lines go out in whole-line batches, each one write call on the file
  // descriptor; the stream is left unused (its buffer empty) until the close.
  // Without a batch buffer the line printer writes each line itself.
  // Writing on a thread of its own did not pay once lines were batched: it
  // cost more CPU and, on a busy two-core machine, more wall time too.
  output.batch.Start(::fileno(stream), LineFlushWanted());
  // The file starts empty: its first record follows no other, so it gets its
  // heading even when the previous run of the process ended with its type.
  LinePrinter().lastType = 0;
  return rt.Exit(0);
}

int closeOutFile(const OutputOptions& opts) {
  OutputState& output = CurrentOutput();
  RoutineTrace rt("closeOutFile");
  if (opts.outputFile[0] == '\0' || !output.open) {
    if (output.stream == stdout && std::fflush(stdout) != 0) NoteOutputFailure(stdout, errno);
    return rt.Exit(output.failed ? kRunOutputFailed : 0);
  }
  TraceF(4, "closeOutFile", "\"Close output file:%s\"", opts.outputFile);
  FILE* stream = output.stream;
  const bool batched = output.batch.Active();
  FlushPendingLines();
  output.batch.Stop();
  // The last buffered bytes go out here, while a failure can still be cut back.
  errno = 0;
  if (!output.failed && std::fflush(stream) != 0) NoteOutputFailure(stream, errno);
  if (output.failed) {
    CutToWholeLines(stream, batched ? output.batch.Whole() : output.whole);
  }
  RemoveCallOutput(::fileno(stream));
  output.stream = nullptr;  // no stale stream survives the run
  output.open = 0;
  errno = 0;
  if (FileClose(stream) != 0) NoteOutputFailure(nullptr, errno);
  return rt.Exit(output.failed ? kRunOutputFailed : 0);
}

void CutToWholeLines(FILE* stream, uint64_t whole) {
  const int err = CutBack(stream, whole);
  if (err > 0) {
    FileError(CurrentOutput().name, "cutting back to its last whole line", err);
  } else if (err == 0) {
    TraceF(1, "closeOutFile", "\"%s cut back to its last whole line at %llu bytes\"", CurrentOutput().name,
           static_cast<unsigned long long>(whole));
  }
}

bool OutputFailed() { return CurrentOutput().failed; }

void NoteOutputFailure(FILE* stream, int err) {
  if (stream != nullptr) std::clearerr(stream);
  if (CurrentOutput().failed) return;
  CurrentOutput().failed = true;
  FileError(CurrentOutput().name[0] ? CurrentOutput().name : "(output)", "writing", err != 0 ? err : EIO);
}
