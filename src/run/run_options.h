// Hands each layer its part of the run options, once per run.
#pragma once

#include "stream/record.h"

struct MonInfo;
struct OutputOptions;
struct Parms;

// Builds the output options from the run options (before the output opens)
// and hands them back.
const OutputOptions& BuildOutputOptions(const Parms& parms);
// Builds the stream and source options (after the request check has stored
// the request codes and the source kind).
void BuildSourceOptions(const Parms& parms);
// Both of the above.
void ApplyRunOptions(const Parms& parms);
// Points the source options' texts (request texts, names, files) back at empty
// texts. They point into the run options of a call, which end with it; the
// call state does this as it ends, so nothing can read a finished call's texts.
void ForgetSourceTexts();

// Hands a record to the record statistics before the source counts it (the
// sources' recordStats hook).
void StatsOfRecord(const void* record, MonInfo* info, const dxm_time& readTime);
