// PrintParms: one note per option that was given, in a fixed order.
#include "base/diag.h"
#include "run/parms.h"

namespace {

const char* YesNo(int value) { return value != 0 ? "yes" : "no"; }

const char* OrStdout(const char* name) { return name[0] != '\0' ? name : "(stdout)"; }

const char* PrintFormatName(int format) {
  static const char* const kNames[] = {"default", "SQL", "HTML", "XML", "DEL"};
  return format >= 0 && format <= 4 ? kNames[format] : "unknown";
}

}  // namespace

void PrintParms(const Parms* p) {
  RoutineTrace rt("PrintParms");
  const char* r = "PrintParms";
  auto given = [p](ParmOpt opt) { return p->status[opt] == kParmGiven; };
  if (given(kOptD)) ReportNoteF(r, "Debug level: %d", DebugLevel());
  if (given(kOptDB)) ReportNoteF(r, "Database Name: %s", p->dbName);
  if (given(kOptCFG)) ReportNoteF(r, "Configuration File: %s", p->cfgFile);
  if (given(kOptPATH)) ReportNoteF(r, "Path: %s", p->path);
  if (given(kOptFILE)) ReportNoteF(r, "File: %s", p->inputFile);
  if (given(kOptI)) ReportNoteF(r, "Input File: %s", p->inputFile);
  if (given(kOptTYPE)) ReportNoteF(r, "Type: %s", p->type == 0 ? "pipe" : "file");
  if (given(kOptPORT)) ReportNoteF(r, "Port: %s", p->port);
  if (given(kOptO)) ReportNoteF(r, "Output File: %s", OrStdout(p->outputFile));
  if (given(kOptOSUM)) ReportNoteF(r, "Output Summary File: %s", OrStdout(p->outputSummaryFile));
  if (given(kOptM)) ReportNoteF(r, "Memory Size: %ld k", static_cast<long>(p->memorySize));
  if (given(kOptC)) ReportNoteF(r, "Collapse Dynamic SQL: %s", YesNo(p->collapseSql));
  if (given(kOptSORT)) ReportNoteF(r, "Sort SQL Statements: %s", YesNo(p->sortSql));
  if (given(kOptSORTFN)) {
    ReportNoteF(r, "Sort Statements by SQL operation: %s", YesNo(p->sortByOperation));
  }
  if (given(kOptE)) ReportNoteF(r, "Connection Summary: %s", YesNo(p->connSummary));
  if (given(kOptX)) {
    char marks[kTypeMarks + 1];
    for (int i = 0; i < kTypeMarks; ++i) marks[i] = p->typeMarks[i] != 0 ? '-' : 'N';
    marks[kTypeMarks] = '\0';
    ReportNoteF(r, "Process Types: %s", marks);
  }
  if (given(kOptNAME1)) ReportNoteF(r, "Set Monitor Name: %s", p->monitorName);
  if (given(kOptNAME2)) ReportNoteF(r, "Set Instance Name: %s", p->instanceName);
  if (given(kOptNAME3)) ReportNoteF(r, "Set Database Name: %s", p->dbName);
  if (given(kOptIDVER)) ReportNoteF(r, "Identify Version: %s", p->idVersion);
  if (given(kOptSCHEMA)) ReportNoteF(r, "Schema Name: %s", p->schemaName);
  if (given(kOptTABLE)) ReportNoteF(r, "Table Name: %s", p->tableName);
  if (given(kOptS)) ReportNoteF(r, "Print Stats by hour: %s", YesNo(p->statsByHour));
  if (given(kOptNODE)) ReportNoteF(r, "Node Name: %s", p->nodeName);
  if (given(kOptUSER)) ReportNoteF(r, "User Name: %s", p->userName);
  if (given(kOptPW)) ReportNoteF(r, "Password : %s", "********");
  if (given(kOptSERVER)) ReportNoteF(r, "Server terminate: %s", YesNo(p->serverTerminate));
  if (given(kOptSLEEP)) {
    ReportNoteF(r, "Sleep: %d seconds", static_cast<int>(p->sleepSeconds));
    ReportNoteF(r, "Sleep Count: %d seconds", static_cast<int>(p->sleepCount));
  }
  if (given(kOptDETAIL)) ReportNoteF(r, "Print Detail: %s", YesNo(p->printDetail));
  if (given(kOptSNAPSHOT)) ReportNoteF(r, "Snapshot: %s", p->snapshot);
  if (given(kOptHEALTH)) ReportNoteF(r, "Health: %s", p->health);
  if (given(kOptALERT)) ReportNoteF(r, "Alert: %s", p->alert);
  if (given(kOptMONITOR)) ReportNoteF(r, "Monitor: %s", p->monitor);
  if (given(kOptCONFIGURATION)) ReportNoteF(r, "Configuration: %s", p->configuration);
  if (given(kOptLIST)) ReportNoteF(r, "List: %s", p->list);
  if (given(kOptDEL)) ReportNoteF(r, "del format: %s", YesNo(p->delFormat));
  if (given(kOptCSV)) ReportNoteF(r, "csv format: %s", YesNo(p->csvFormat));
  if (given(kOptNOHDR)) ReportNoteF(r, "no headings on output: %s", YesNo(p->noHeadings));
  if (given(kOptSQL)) {
    ReportNoteF(r, "SQL only on output: %s", YesNo(p->sqlOnly));
    ReportNoteF(r, "SQL Explain output: %s", YesNo(p->sqlExplain));
  }
  if (given(kOptDUMP)) ReportNoteF(r, "Print Input: %s", YesNo(p->printInput));
  if (given(kOptFORMAT)) ReportNoteF(r, "Print Format: %s", PrintFormatName(p->printFormat));
  if (given(kOptV)) ReportNoteF(r, "verbose output: %s", YesNo(p->verbose));
  if (given(kOptCHARDEL)) ReportNoteF(r, "CharDel: %c", p->charDel);
  if (given(kOptSUMMARY)) ReportNoteF(r, "Summary: %s", YesNo(p->summary));
  if (given(kOptPERFMON)) ReportNoteF(r, "System Performance: %s", YesNo(p->systemPerf));
  if (given(kOptTS1)) ReportNoteF(r, "Start Timestamp: %s", p->startTs);
  if (given(kOptTS2)) ReportNoteF(r, "End Timestamp: %s", p->endTs);
  if (given(kOptLSN1)) ReportNoteF(r, "Start LSN: %s", p->startLsn);
  if (given(kOptLSN2)) ReportNoteF(r, "End LSN: %s", p->endLsn);
  if (given(kOptVERSION)) ReportNoteF(r, "Version: %d", static_cast<int>(p->version));
  if (given(kOptCHG)) ReportNoteF(r, "Edit: %s", p->editText);
  rt.Exit(0);
}
