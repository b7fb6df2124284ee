// The main run: one request from parsed parameters to closed output.
#pragma once
#include <cstddef>
#include <cstdint>

#include "io/file_access.h"

class RecordSink;

// The sinks of one run. `replacing` takes the records instead of the output
// file: no dxcsv.del is opened, no snapshot is saved to a snapshot file and no
// Java rows are built. Each of the `alongside` sinks takes every record after
// its line is in the output file (the command-line host's text and JSON
// output). A sink that refuses a record ends the run with an output failure.
// Most sinks a call takes alongside the output file; a call given more is refused.
constexpr size_t kMaxAlongsideSinks = 6;

struct RunSinks {
  RecordSink* replacing = nullptr;
  RecordSink* const* alongside = nullptr;
  size_t alongsideCount = 0;
  // Files the host writes beside the call's own outputs (its sinks'): the
  // output file and the snapshot save file are refused when one of them is
  // the same file.
  const HostOutput* hostOutputs = nullptr;
  size_t hostOutputCount = 0;
};

// Banner and about texts of the library.
extern const char* const kBannerText;

// Makes this process's calls those of the command-line host: the Java row
// builder is not run, and notes, warnings and traces go to standard error.
void UseCommandLineHost();
extern const char* const kAboutText;

// Runs one request given as a command-line argument vector; returns the
// run's status (0, 1, 2 to 6 from the parser, 8 to 15, or 17 when memory ran out).
int16_t mainline(int count, char** args);

// The same run with its records handed to `sink` instead of the output file:
// no dxcsv.del is opened, no snapshot is saved to a snapshot file and no Java
// rows are built; each finished record goes to sink->Take in run order. A
// null sink is the ordinary run.
int16_t mainline(int count, char** args, RecordSink* sink);

// The run with the sinks of `sinks`.
int16_t mainline(int count, char** args, const RunSinks& sinks);

// Entry point of hosts that link the library and collect its records
// themselves (the exporter): one call at a time, like dbprobe(count, args);
// returns the run's status, or kRunReentered from inside a call.
int RunRequestToSink(int count, char** args, RecordSink* sink);

// The same entry with the sinks of `sinks`.
int RunRequestWithSinks(int count, char** args, const RunSinks& sinks);
