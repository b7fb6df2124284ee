// The main run: one request from parsed parameters to closed output.
#pragma once
#include <cstdint>

// Banner and about texts of the library.
extern const char* const kBannerText;
extern const char* const kAboutText;

// Runs one request given as a command-line argument vector; returns the
// run's status (0, 1, 9 to 15 or the parser's 1 to 6).
int16_t mainline(int count, char** args);
