// Hands each layer its part of the run options, once per run.
#pragma once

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
