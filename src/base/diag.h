// Diagnostics: notes, warnings, errors, fixed-level trace lines and the
// routine entry/exit trace. Every subsystem reports through these routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Size of every message and trace buffer (511 characters and the NUL).
constexpr size_t kMsgBufSize = 512;
// Size of the save area that holds the names of the open routines.
constexpr size_t kTraceSaveSize = 8192;
// Number of entries of the depth table of the routine trace.
constexpr int kTraceDepthMax = 256;

// Where PostError hands errors (levels 2 and 3): the Java error posting, or a
// host's own report. Installed from above by the run control.
using ErrorSink = void (*)(int level, const char* text);

// Process-wide diagnostics state; none of it is reset between calls.
struct DiagState {
  const char* programName = "dbprobe";  // carried by every message line
  const int16_t* postErrors = nullptr;  // run option: reports go through PostError
  ErrorSink errorSink = nullptr;        // where PostError hands errors
  ErrorSink errorObserver = nullptr;    // also sees every error PostError takes
  bool reasonsJoined = false;           // a system reason goes into its error's report
  int16_t debugLevel = 0;           // 0..9, set by the debug option
  char destName[256] = "stdout";    // diagnostics destination name
  FILE* dest = nullptr;             // the stream it resolved to
  bool destOwned = false;           // dest is a file we opened
  int16_t resolved = 0;             // 1 once destName has been resolved
  int32_t postErrorGuard = 0;       // 1 while PostError runs
  char msg[kMsgBufSize] = {};       // general message buffer (the F reporters)
  char traceText[kMsgBufSize] = {}; // text part of a trace line
  char traceLine[kMsgBufSize] = {}; // whole trace line
  char unexpectedPrefix[64] = {};   // prefix of an unexpected-error line
  char lastError[kMsgBufSize] = {}; // text of the last error reported (printed or posted)
  int32_t depth = 0;                // routine nesting depth
  // The names of open routines take room in a save area of kTraceSaveSize
  // bytes, one after the other: only their offsets are kept.
  int32_t innermost = 0;                    // offset of innermost name (0: empty)
  int32_t depthTable[kTraceDepthMax] = {};  // name offset per depth
  bool depthSaved[kTraceDepthMax] = {};     // whether that depth's name was saved
  // Per depth, the routine name as given at its entry (an exit with the same
  // pointer needs no comparison of the texts).
  const char* depthRoutine[kTraceDepthMax] = {};
  int32_t innermostEnd = 0;                 // offset just past the innermost name's NUL
  int32_t depthEnd[kTraceDepthMax] = {};    // the same per depth, beside depthTable
};
extern DiagState g_diag;

// Current debug level (0 to 9).
int DebugLevel();
// Sets the debug level (the parser's debug option).
void SetDebugLevel(int level);
// The program name carried by every message line ("dbprobe").
const char* ProgramName();

// Names the diagnostics destination ("stdout", "-", "1", "stderr", "2" or a
// file name); it is resolved on the next output.
void SetDiagDest(const char* name);
// Writes `format` with `text` substituted for its one "%s", and a newline, to
// the diagnostics destination.
void WriteDiag(const char* format, const char* text);
// Writes a finished trace line to the diagnostics destination.
void WriteTrace(const char* line);

// Reports a note: printed directly before the parameters are parsed, posted after.
void ReportNote(const char* text, const char* routine);
// Reports a warning ("** Warning. " prefix when printed directly).
void ReportWarning(const char* text, const char* routine);
// Reports an error ("*** Error. " prefix when printed directly).
void ReportError(const char* text, const char* routine);
// Reports an unexpected error ("*** Unexpected Error in dbprobe.<routine>. ").
void ReportUnexpected(const char* text, const char* routine);

// The text of the last error (or unexpected error) reported, exactly as
// given to ReportError; "" before the first.
const char* LastReportedError();

// printf-style reporters: format into the message buffer (checked for
// overflow and cut to fit), then report as above.
void ReportNoteF(const char* routine, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// printf-style ReportWarning.
void ReportWarningF(const char* routine, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// printf-style ReportError.
void ReportErrorF(const char* routine, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// printf-style ReportUnexpected.
void ReportUnexpectedF(const char* routine, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Writes the trace line "(level)dbprobe.routine text" when the debug level is
// at least `level`; formats nothing below it.
void TraceF(int level, const char* routine, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Formats into `buf` of `size` bytes; a text that does not fit is reported
// through dxprint_msg and cut. Returns the full length of the formatted text.
int FormatChecked(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Reports a formatted text of `fullLength` characters that did not fit its
// buffer of `maximum` bytes (an unexpected error of routine dxprint_msg).
void dxprint_msg(size_t fullLength, size_t maximum);

// The error routine: level 0 note, 1 warning, 2 error, 3 unexpected error.
void PostError(int level, const char* text);
// Installs what the diagnostics take from the run control: the program name,
// the switch that sends reports through PostError once the parameters are
// parsed, and the sink for posted errors (null: errors have been printed).
void InstallDiagHooks(const char* programName, const int16_t* postErrors, ErrorSink sink);
// Points the diagnostics at another posting switch (reports go through
// PostError while it is non-zero; null: never); returns the previous one.
const int16_t* SetPostingSwitch(const int16_t* postErrors);
// Installs an observer that sees every error PostError takes (levels 2 and
// 3), in order, before the sink handles it; null removes it. The command-line
// host shows them on standard error with it. It must not report anything.
void InstallErrorObserver(ErrorSink observer);
// Hands an error that is printed only on request (a parameter error without
// the print option) to the observer installed with InstallErrorObserver, so a
// host watching errors still sees it; nothing else happens.
void ObserveError(const char* text);

// Whether the system's reason for a failed file operation is part of the
// error's one report (the command-line host, which shows each report as one
// line) rather than a line of its own on standard error after it.
void JoinSystemReasons(bool on);
bool SystemReasonsJoined();

// Copies `text` into `out` (`size` bytes, always terminated, cut to fit) with
// every control character (below 32, and 127) written as \xNN: a value a
// user gave is shown, never sent raw to a terminal.
void EscapeControls(const char* text, char* out, size_t size);
// Writes `text` to `out` as a message line's text: line feeds and tabs as
// they are, every other control character as \xNN.
void WriteShown(FILE* out, const char* text);

// Says on standard output that a posted error goes nowhere else (it has been
// printed): what PostError does for an error when no sink takes it.
void NotePostedErrorPrinted();

// A type dispatch (`dispatch`, e.g. "v6in") met a record type it has no
// routine for: the trace line "No processing routine in <dispatch> for type
// (<type>)" of `traceRoutine` at level 2, and "  : unknown type <type>" on
// standard error.
void ReportUnknownType(const char* traceRoutine, const char* dispatch, uint32_t type);

// Records the entry of `routine` in the routine trace.
void rtnentry1(int level, const char* routine, const char* args);
// Records the exit of `routine` with its result.
void rtnexit1(int level, const char* routine, int32_t result);

// Reports the closing error of a source that fails the run with reader status
// `code`: "*** Error encountered (N)", N the status the call then returns
// (RunStatusOfSourceFailure). Returns `code`. It never ends the process.
int TerminalError(int code);

// Entry/exit pair of the routine trace for one routine activation:
//   RoutineTrace rt("OpenMon"); ... return rt.Exit(rc);
// The destructor records an exit with result 0 when Exit was not called.
// A pair is recorded only when the debug level is above 0 at its entry: at
// level 0 no entry or exit line can print, so the entry and the exit are one
// test of the level each and the depth is left alone. The level changes only
// when the parameters are parsed, which happens outside every routine, so
// each open routine was recorded exactly when the level it prints under says.
class RoutineTrace {
 public:
  explicit RoutineTrace(const char* routine, const char* args = "")
      : routine_(routine), on_(g_diag.debugLevel != 0) {
    if (__builtin_expect(on_, false)) rtnentry1(g_diag.debugLevel, routine, args);
  }
  ~RoutineTrace() {
    if (__builtin_expect(on_, false)) Done(0);
  }
  RoutineTrace(const RoutineTrace&) = delete;
  RoutineTrace& operator=(const RoutineTrace&) = delete;

  // Records the exit with `result` and hands it back.
  template <typename T>
  T Exit(T result) {
    if (__builtin_expect(on_, false)) Done(static_cast<int32_t>(result));
    return result;
  }
  // Records the exit with `traced` as result and hands back `value` (for
  // routines that return a pointer).
  template <typename T>
  T* ExitPtr(T* value, int32_t traced) {
    if (__builtin_expect(on_, false)) Done(traced);
    return value;
  }

 private:
  // Records the exit of a recorded entry (once).
  void Done(int32_t result);
  const char* routine_;
  bool on_;  // the entry was recorded and its exit is not yet
};
