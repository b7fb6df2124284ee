// PrintParms: one note per option that was given, in a fixed order.
#include "base/diag.h"
#include "run/parms.h"

namespace {

// Any nonzero value reads as "yes", so a flag holding 2 prints "yes" as well.
const char* YesNo(int value) { return value != 0 ? "yes" : "no"; }

// An empty name stands for standard output. `name` is read at index 0, so it must point at a
// string, even an empty one.
const char* OrStdout(const char* name) { return name[0] != '\0' ? name : "(stdout)"; }

// One note whose value came from the arguments: its control characters are
// shown escaped.
void NoteValue(const char* routine, const char* fmt, const char* value) {
  // The escaped text is written into this message-sized buffer, bounded by sizeof shown.
  char shown[kMsgBufSize];
  EscapeControls(value, shown, sizeof shown);
  ReportNoteF(routine, fmt, shown);
}

// Maps print format codes 0 to 4 onto the table; 2 gives "HTML", while 5 or -1 give "unknown".
const char* PrintFormatName(int format) {
  static const char* const kNames[] = {"default", "SQL", "HTML", "XML", "DEL"};
  // The range test keeps the index inside the five entries, so a negative or too large code never
  // reads past the table.
  return format >= 0 && format <= 4 ? kNames[format] : "unknown";
}

}  // namespace

// An option is reported only when its status marks it as given, never for a default value. The
// order of these checks is the order of the notes. Texts that came from the arguments go through
// NoteValue so that control characters are escaped, while flags and numbers are formatted
// directly.
void PrintParms(const Parms* p) {
  RoutineTrace rt("PrintParms");
  const char* r = "PrintParms";
  auto given = [p](ParmOpt opt) { return p->status[opt] == kParmGiven; };
  // The level shown comes from DebugLevel(), not from a field of `p`.
  if (given(kOptD)) ReportNoteF(r, "Debug level: %d", DebugLevel());
  if (given(kOptDB)) NoteValue(r, "Database Name: %s", p->dbName);
  if (given(kOptCFG)) NoteValue(r, "Configuration File: %s", p->cfgFile);
  if (given(kOptPATH)) NoteValue(r, "Path: %s", p->path);
  if (given(kOptFILE)) NoteValue(r, "File: %s", p->inputFile);
  // Both the file option and the input option show the same inputFile field, so giving both prints
  // one name under two labels.
  if (given(kOptI)) NoteValue(r, "Input File: %s", p->inputFile);
  // A type of 0 prints "pipe"; any other value prints "file".
  if (given(kOptTYPE)) ReportNoteF(r, "Type: %s", p->type == 0 ? "pipe" : "file");
  if (given(kOptPORT)) NoteValue(r, "Port: %s", p->port);
  if (given(kOptO)) NoteValue(r, "Output File: %s", OrStdout(p->outputFile));
  if (given(kOptOSUM)) NoteValue(r, "Output Summary File: %s", OrStdout(p->outputSummaryFile));
  // The cast makes the argument match %ld whatever type memorySize is declared with.
  if (given(kOptM)) ReportNoteF(r, "Memory Size: %ld k", static_cast<long>(p->memorySize));
  if (given(kOptC)) ReportNoteF(r, "Collapse Dynamic SQL: %s", YesNo(p->collapseSql));
  if (given(kOptSORT)) ReportNoteF(r, "Sort SQL Statements: %s", YesNo(p->sortSql));
  if (given(kOptSORTFN)) {
    ReportNoteF(r, "Sort Statements by SQL operation: %s", YesNo(p->sortByOperation));
  }
  if (given(kOptE)) ReportNoteF(r, "Connection Summary: %s", YesNo(p->connSummary));
  if (given(kOptX)) {
    char marks[kTypeMarks + 1];
    // One character per mark: '-' when the mark is set, 'N' when it is zero. Marks {1, 0, 1} print
    // "-N-".
    for (int i = 0; i < kTypeMarks; ++i) marks[i] = p->typeMarks[i] != 0 ? '-' : 'N';
    // The extra slot holds the terminator, so the buffer is a string of exactly kTypeMarks
    // characters.
    marks[kTypeMarks] = '\0';
    ReportNoteF(r, "Process Types: %s", marks);
  }
  if (given(kOptNAME1)) NoteValue(r, "Set Monitor Name: %s", p->monitorName);
  if (given(kOptNAME2)) NoteValue(r, "Set Instance Name: %s", p->instanceName);
  // This note shows dbName, the same field as the Database Name note above.
  if (given(kOptNAME3)) NoteValue(r, "Set Database Name: %s", p->dbName);
  if (given(kOptIDVER)) NoteValue(r, "Identify Version: %s", p->idVersion);
  if (given(kOptSCHEMA)) NoteValue(r, "Schema Name: %s", p->schemaName);
  if (given(kOptTABLE)) NoteValue(r, "Table Name: %s", p->tableName);
  if (given(kOptS)) ReportNoteF(r, "Print Stats by hour: %s", YesNo(p->statsByHour));
  if (given(kOptNODE)) NoteValue(r, "Node Name: %s", p->nodeName);
  if (given(kOptUSER)) NoteValue(r, "User Name: %s", p->userName);
  // Only a fixed mask is printed, whatever the password's length, so its text never reaches the
  // notes.
  if (given(kOptPW)) ReportNoteF(r, "Password : %s", "********");
  if (given(kOptSERVER)) ReportNoteF(r, "Server terminate: %s", YesNo(p->serverTerminate));
  // One option yields two notes, one for the sleep time and one for the count.
  if (given(kOptSLEEP)) {
    ReportNoteF(r, "Sleep: %d seconds", static_cast<int>(p->sleepSeconds));
    ReportNoteF(r, "Sleep Count: %d seconds", static_cast<int>(p->sleepCount));
  }
  if (given(kOptDETAIL)) ReportNoteF(r, "Print Detail: %s", YesNo(p->printDetail));
  if (given(kOptSNAPSHOT)) NoteValue(r, "Snapshot: %s", p->snapshot);
  if (given(kOptHEALTH)) NoteValue(r, "Health: %s", p->health);
  if (given(kOptALERT)) NoteValue(r, "Alert: %s", p->alert);
  if (given(kOptMONITOR)) NoteValue(r, "Monitor: %s", p->monitor);
  if (given(kOptCONFIGURATION)) NoteValue(r, "Configuration: %s", p->configuration);
  if (given(kOptLIST)) NoteValue(r, "List: %s", p->list);
  if (given(kOptDEL)) ReportNoteF(r, "del format: %s", YesNo(p->delFormat));
  if (given(kOptCSV)) ReportNoteF(r, "csv format: %s", YesNo(p->csvFormat));
  if (given(kOptNOHDR)) ReportNoteF(r, "no headings on output: %s", YesNo(p->noHeadings));
  // One option yields two notes, for the SQL-only flag and the explain flag.
  if (given(kOptSQL)) {
    ReportNoteF(r, "SQL only on output: %s", YesNo(p->sqlOnly));
    ReportNoteF(r, "SQL Explain output: %s", YesNo(p->sqlExplain));
  }
  if (given(kOptDUMP)) ReportNoteF(r, "Print Input: %s", YesNo(p->printInput));
  if (given(kOptFORMAT)) ReportNoteF(r, "Print Format: %s", PrintFormatName(p->printFormat));
  if (given(kOptV)) ReportNoteF(r, "verbose output: %s", YesNo(p->verbose));
  if (given(kOptCHARDEL)) {
    // The single delimiter character becomes a one-character string so that NoteValue escapes it;
    // a tab delimiter is shown escaped rather than raw.
    const char charDel[2] = {p->charDel, '\0'};
    NoteValue(r, "CharDel: %s", charDel);
  }
  if (given(kOptSUMMARY)) ReportNoteF(r, "Summary: %s", YesNo(p->summary));
  if (given(kOptPERFMON)) ReportNoteF(r, "System Performance: %s", YesNo(p->systemPerf));
  if (given(kOptTS1)) NoteValue(r, "Start Timestamp: %s", p->startTs);
  if (given(kOptTS2)) NoteValue(r, "End Timestamp: %s", p->endTs);
  if (given(kOptLSN1)) NoteValue(r, "Start LSN: %s", p->startLsn);
  if (given(kOptLSN2)) NoteValue(r, "End LSN: %s", p->endLsn);
  // The cast makes the argument match %d.
  if (given(kOptVERSION)) ReportNoteF(r, "Version: %d", static_cast<int>(p->version));
  if (given(kOptCHG)) NoteValue(r, "Edit: %s", p->editText);
  rt.Exit(0);
}
