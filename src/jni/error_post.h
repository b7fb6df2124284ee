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
// Removes the error file an earlier call left, when posted errors go to it:
// after a call the file holds that call's errors only. A symbolic link of
// our own user keeps its place and its target is emptied; anything else at
// the name (a directory, another user's link) is left alone.
void ForgetPostedErrors();
