// The main run: one request from parsed parameters to closed output.
#pragma once
#include <cstdint>

// Banner and about texts of the library.
extern const char* const kBannerText;

// Makes this process's calls those of the command-line host: the Java row
// builder is not run, and notes, warnings and traces go to standard error.
void UseCommandLineHost();
extern const char* const kAboutText;

// Runs one request given as a command-line argument vector; returns the
// run's status (0, 1, 9 to 15 or the parser's 1 to 6).
int16_t mainline(int count, char** args);
