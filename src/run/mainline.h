// The main run: one request from parsed parameters to closed output.
#pragma once
#include <cstdint>

class RecordSink;

// Banner and about texts of the library.
extern const char* const kBannerText;

// Makes this process's calls those of the command-line host: the Java row
// builder is not run, and notes, warnings and traces go to standard error.
void UseCommandLineHost();
extern const char* const kAboutText;

// Runs one request given as a command-line argument vector; returns the
// run's status (0, 1, 9 to 15 or the parser's 1 to 6).
int16_t mainline(int count, char** args);

// The same run with its records handed to `sink` instead of the output file:
// no dxcsv.del is opened, no snapshot is saved to a snapshot file and no Java
// rows are built; each finished record goes to sink->Take in run order. A
// null sink is the ordinary run.
int16_t mainline(int count, char** args, RecordSink* sink);

// Entry point of hosts that link the library and collect its records
// themselves (the exporter): one call at a time, like dbprobe(count, args);
// returns the run's status, or kRunReentered from inside a call.
int RunRequestToSink(int count, char** args, RecordSink* sink);
