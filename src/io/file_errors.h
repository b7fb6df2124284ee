// Reports of failed file and platform operations, each with the system's text
// for the error (strerror of the error number).
#pragma once

// Reports "Error <action> file <name>: <text of errnum>" as one error; with
// an errnum of 0, "Error <action> file <name>" and the text of the current
// errno goes to standard error as ": : <text>".

// With system reasons joined (base/diag.h) the text of the current errno ends
// the one report instead: "Error <action> file <name>: <text>".
void FileError(const char* name, const char* action, int errnum);

// Reports "Error <action> file <name>" for a failure that has no system
// reason (a buffer too small): as FileError with an errnum of 0, except that
// with system reasons joined nothing follows it.
void FileNoteError(const char* name, const char* action);

// Reports "Error <action> using <name>", then writes " : <text of errno>" to
// standard error; with system reasons joined the text ends the one report.
void IoError(const char* name, const char* action);

// Reports a failed platform call on an object that is not a stream (a named
// pipe: kind "pipe"): "(<code>) executing <action> function to <kind> on <name>"
// and then the system's text for the current errno ("error code (<code>)" when
// the system has none). The third argument is kept for callers and not used.
void FileError1(const char* name, const char* action, int unused, const char* kind);
