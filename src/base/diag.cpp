// Diagnostics destinations, reporters, PostError and fixed-level trace lines.
#include "base/diag.h"

#include "base/status.h"

#include <cstdarg>
#include <cstring>

DiagState g_diag;

int DebugLevel() { return g_diag.debugLevel; }

void SetDebugLevel(int level) { g_diag.debugLevel = static_cast<int16_t>(level); }

const char* ProgramName() { return g_diag.programName; }

const int16_t* SetPostingSwitch(const int16_t* postErrors) {
  const int16_t* previous = g_diag.postErrors;
  g_diag.postErrors = postErrors;
  return previous;
}

void InstallDiagHooks(const char* programName, const int16_t* postErrors, ErrorSink sink) {
  g_diag.programName = programName != nullptr ? programName : "dbprobe";
  g_diag.postErrors = postErrors;
  g_diag.errorSink = sink;
}

void InstallErrorObserver(ErrorSink observer) { g_diag.errorObserver = observer; }

void ObserveError(const char* text) {
  if (g_diag.errorObserver != nullptr && text != nullptr) g_diag.errorObserver(2, text);
}

// A byte a terminal would act on rather than show.
static bool IsControl(unsigned char c) { return c < 32 || c == 127; }

void EscapeControls(const char* text, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  size_t n = 0;
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!IsControl(c)) {
      if (n + 1 >= size) break;
      out[n++] = static_cast<char>(c);
      continue;
    }
    if (n + 4 >= size) break;
    std::snprintf(out + n, 5, "\\x%02x", c);
    n += 4;
  }
  out[n] = '\0';
}

void WriteShown(FILE* out, const char* text) {
  const char* run = text;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!IsControl(c) || c == '\n' || c == '\t') continue;
    std::fwrite(run, 1, static_cast<size_t>(p - run), out);
    std::fprintf(out, "\\x%02x", c);
    run = p + 1;
  }
  std::fputs(run, out);
}

// Whether reports go through PostError (once the parameters are parsed).
static bool Posting() { return g_diag.postErrors != nullptr && *g_diag.postErrors != 0; }

void JoinSystemReasons(bool on) { g_diag.reasonsJoined = on; }

bool SystemReasonsJoined() { return g_diag.reasonsJoined; }

void SetDiagDest(const char* name) {
  std::snprintf(g_diag.destName, sizeof g_diag.destName, "%s", name);
  g_diag.resolved = 0;
}

// Resolves the destination name to a stream: the standard streams by their
// names, any other name a file opened for writing. A file that cannot be
// opened is reported on standard error and diagnostics go to standard output.
static FILE* ResolveDest() {
  if (g_diag.resolved != 0 && g_diag.dest != nullptr) return g_diag.dest;
  if (g_diag.destOwned && g_diag.dest != nullptr) std::fclose(g_diag.dest);
  g_diag.destOwned = false;
  const char* name = g_diag.destName;
  if (std::strcmp(name, "stdout") == 0 || std::strcmp(name, "-") == 0 ||
      std::strcmp(name, "1") == 0) {
    g_diag.dest = stdout;
  } else if (std::strcmp(name, "stderr") == 0 || std::strcmp(name, "2") == 0) {
    g_diag.dest = stderr;
  } else {
    g_diag.dest = std::fopen(name, "w");
    if (g_diag.dest != nullptr) {
      g_diag.destOwned = true;
    } else {
      std::fprintf(stderr, "%s: *** Error. cannot open diagnostics file %s; using stdout\n",
                   ProgramName(), name);
      g_diag.dest = stdout;
    }
  }
  g_diag.resolved = 1;
  return g_diag.dest;
}

// Writes `format` to `out` with `text` in place of its first "%s"; "%%"
// stands for one percent sign. A format without "%s" is followed by the text.
static void WriteSubstituted(FILE* out, const char* format, const char* text) {
  bool substituted = false;
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      std::fputc('%', out);
      ++p;
    } else if (!substituted && p[0] == '%' && p[1] == 's') {
      WriteShown(out, text);
      substituted = true;
      ++p;
    } else {
      std::fputc(*p, out);
    }
  }
  if (!substituted) WriteShown(out, text);
}

void WriteDiag(const char* format, const char* text) {
  FILE* out = ResolveDest();
  WriteSubstituted(out, format, text);
  std::fputc('\n', out);
  std::fflush(out);
}

void WriteTrace(const char* line) { WriteDiag("%s", line); }

void ReportNote(const char* text, const char* /*routine*/) {
  if (!Posting()) {
    WriteDiag("%s", text);
  } else {
    PostError(0, text);
  }
}

void ReportWarning(const char* text, const char* /*routine*/) {
  if (!Posting()) {
    WriteDiag("** Warning. %s", text);
  } else {
    PostError(1, text);
  }
}

// Keeps `text` as the last error reported.
static void KeepLastError(const char* text) {
  std::snprintf(g_diag.lastError, sizeof g_diag.lastError, "%s", text != nullptr ? text : "");
}

const char* LastReportedError() { return g_diag.lastError; }

void ReportError(const char* text, const char* /*routine*/) {
  KeepLastError(text);
  if (!Posting()) {
    WriteDiag("*** Error. %s", text);
  } else {
    PostError(2, text);
  }
}

void ReportUnexpected(const char* text, const char* routine) {
  KeepLastError(text);
  if (!Posting()) {
    // A long routine name cuts the prefix; WriteDiag then appends the text.
    int n = std::snprintf(g_diag.unexpectedPrefix, sizeof g_diag.unexpectedPrefix,
                          "*** Unexpected Error in %s.%s. %%s", ProgramName(), routine);
    if (n < 0) g_diag.unexpectedPrefix[0] = '\0';
    WriteDiag(g_diag.unexpectedPrefix, text);
  } else {
    PostError(3, text);
  }
}

void dxprint_msg(size_t fullLength, size_t maximum) {
  // Own buffer: the caller's text is still in the message or trace buffers.
  char text[128];
  std::snprintf(text, sizeof text, "message string size (%zu) overflowed maximum (%zu)",
                fullLength, maximum);
  ReportUnexpected(text, "dxprint_msg");
}

// vsnprintf into `buf` with the overflow report; returns the full length.
static int FormatCheckedV(char* buf, size_t size, const char* fmt, va_list ap) {
  int n = std::vsnprintf(buf, size, fmt, ap);
  if (n < 0) {
    buf[0] = '\0';
    return 0;
  }
  if (static_cast<size_t>(n) >= size) dxprint_msg(static_cast<size_t>(n), size);
  return n;
}

int FormatChecked(char* buf, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = FormatCheckedV(buf, size, fmt, ap);
  va_end(ap);
  return n;
}

// Formats the reporters' text into a copy of the message buffer; the copy
// keeps the text intact if the report itself formats a message.
#define DIAG_REPORT_F(reporter)                                     \
  do {                                                              \
    char text[kMsgBufSize];                                         \
    va_list ap;                                                     \
    va_start(ap, fmt);                                              \
    FormatCheckedV(g_diag.msg, sizeof g_diag.msg, fmt, ap);         \
    va_end(ap);                                                     \
    std::memcpy(text, g_diag.msg, sizeof text);                     \
    reporter(text, routine);                                        \
  } while (0)

void ReportNoteF(const char* routine, const char* fmt, ...) { DIAG_REPORT_F(ReportNote); }

void ReportWarningF(const char* routine, const char* fmt, ...) { DIAG_REPORT_F(ReportWarning); }

void ReportErrorF(const char* routine, const char* fmt, ...) { DIAG_REPORT_F(ReportError); }

void ReportUnexpectedF(const char* routine, const char* fmt, ...) {
  DIAG_REPORT_F(ReportUnexpected);
}

#undef DIAG_REPORT_F

void TraceF(int level, const char* routine, const char* fmt, ...) {
  if (g_diag.debugLevel < level) return;
  char text[kMsgBufSize];
  va_list ap;
  va_start(ap, fmt);
  FormatCheckedV(g_diag.traceText, sizeof g_diag.traceText, fmt, ap);
  va_end(ap);
  std::memcpy(text, g_diag.traceText, sizeof text);
  FormatChecked(g_diag.traceLine, sizeof g_diag.traceLine, "(%d)%s.%s %s", level,
                ProgramName(), routine, text);
  char line[kMsgBufSize];
  std::memcpy(line, g_diag.traceLine, sizeof line);
  WriteTrace(line);
}

void NotePostedErrorPrinted() {
  std::fputs("PostError() msg aleady printed\n", stdout);
  std::fflush(stdout);
}

// Hands an error to the installed sink; without one it has been printed.
static void HandError(int level, const char* text) {
  if (g_diag.errorSink != nullptr) {
    g_diag.errorSink(level, text);
  } else {
    NotePostedErrorPrinted();
  }
}

void PostError(int level, const char* text) {
  if (g_diag.postErrorGuard != 0) {
    std::fprintf(stdout, "Recursive entry into %s Error routine", "PostError");
    std::fprintf(stdout, "Message: %s", text);
    std::fflush(stdout);
    return;
  }
  g_diag.postErrorGuard = 1;
  TraceF(2, "PostError", "\"Message:%s\"", text);
  if (level >= 2) {
    if (g_diag.errorObserver != nullptr) g_diag.errorObserver(level, text);
    HandError(level, text);
  } else if (g_diag.debugLevel < 2) {
    FILE* out = ResolveDest();
    std::fputs("PostError(not): ", out);
    WriteShown(out, text);
    std::fputc('\n', out);
    std::fflush(out);
  }
  g_diag.postErrorGuard = 0;
}

void ReportUnknownType(const char* traceRoutine, const char* dispatch, uint32_t type) {
  TraceF(2, traceRoutine, "No processing routine in %s for type (%d)", dispatch,
         static_cast<int>(type));
  std::fprintf(stderr, "%s: unknown type %d\n", " ", static_cast<int>(type));
  std::fflush(stderr);
}

int TerminalError(int code) {
  ReportErrorF("TerminalError", "%s: *** Error encountered (%d)", ProgramName(),
               HostStatus(RunStatusOfSourceFailure(ReadStatusOf(code))));
  return code;
}
