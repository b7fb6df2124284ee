// Runs the snapshot source in-process the way the main run does (open, first
// record, every further record through the line printer into "dxcsv.del" of
// the current directory) and splits what it wrote into lines.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "acquire/source_options.h"
#include "acquire/mon_info.h"
#include "acquire/dispatch/source_dispatch.h"
#include "output/line_printer.h"
#include "run/parms.h"
#include "run/run_options.h"
#include "stream/stream_options.h"
#include "support/test_support.h"
#include "support/test_context.h"

namespace snaptest {

// What one in-process run produced.
struct SourceRun {
  int status = 0;                  // 0 every record delivered; the failure status otherwise
                                   // (a save failure: the records are delivered, then its status)
  std::vector<std::string> lines;  // lines of dxcsv.del
  std::string out;                 // standard output (diagnostics)
};

// Lines of a text, without their newlines.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the source of kind `kind` with the run options as they are set.
inline SourceRun RunSnapSource(int32_t kind) {
  SourceRun run;
  CurrentParms().delFormat = 1;
  CurrentParms().csvFormat = 1;
  CurrentParms().headingOnTypeChange = 1;
  CurrentParms().type = kind;
  SessionMonInfo().sourceKind = kind;
  BuildOutputOptions(CurrentParms());
  CurrentStreamOptions().healthSource = kind == SRC_HEALTH;
  testing::internal::CaptureStdout();
  InitMonInfo(&SessionMonInfo(), CurrentSourceOptions().memorySize);
  LinePrinter().lastType = 0;
  FILE* out = std::fopen("dxcsv.del", "w");
  SessionMonInfo().outFile = out;
  SourceDispatch dispatch(testsupport::Sources());
  SourceStep step = dispatch.Open();
  while (step.status == SourceStatus::kRecord) {
    LinePrtEventRec(out, step.record.data, PrintPositionOf(&SessionMonInfo(), step.record.data));
    step = dispatch.Next();
  }
  run.out = testing::internal::GetCapturedStdout();
  run.status = ReadCode(step.status == SourceStatus::kFailed ? step.failStatus : dispatch.Deferred().status);
  std::fclose(out);
  SessionMonInfo().outFile = nullptr;
  run.lines = SplitLines(testsupport::ReadFile("dxcsv.del"));
  return run;
}

// The data lines (not the heading lines) of a run.
inline std::vector<std::string> DataLines(const std::vector<std::string>& lines) {
  std::vector<std::string> data;
  for (const std::string& l : lines) {
    if (!l.empty() && l[0] != '"') data.push_back(l);
  }
  return data;
}

// The data lines of the dxcsv.del a run wrote in directory `dir`.
inline std::vector<std::string> DataLinesIn(const testsupport::TempDir& dir) {
  return DataLines(SplitLines(testsupport::ReadFile(dir.file("dxcsv.del"))));
}

// The record type of a DEL data line (its third column).
inline unsigned LineType(const std::string& line) {
  size_t a = line.find(", ");
  size_t b = a == std::string::npos ? a : line.find(", ", a + 2);
  return b == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(line.substr(b + 2)));
}

// A data line without its record counter (the counter goes on across runs).
inline std::string WithoutCounter(const std::string& line) {
  size_t a = line.find(", ");
  return a == std::string::npos ? line : line.substr(a + 2);
}

}  // namespace snaptest
