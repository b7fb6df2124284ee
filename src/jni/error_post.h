// Posting errors to the Java side: with calls into Java off, each posted
// error replaces the content of "seterror.txt" in the current directory; with
// them on, it goes to the host's setError(String).
#pragma once

// Name of the file that holds the last error posted.
constexpr const char* kErrorFileName = "seterror.txt";

// Posts one error text.
void PostErrorToJNI(const char* text);
// Writes `text` (no newline) as the whole content of the error file.
void setError(const char* text);
