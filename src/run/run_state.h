// What the main run keeps from call to call (a part of the session, run/session.h).
#pragma once
#include <cstdint>

// Slots of an argument vector: the program name and at most 24 tokens.
constexpr int kArgSlots = 25;
// Size of an entry point's work buffer: a parameter string of at most 255
// characters and its NUL.
constexpr int kParmStringSize = 256;

// An argument vector built from a parameter string.
struct ArgVector {
  int count = 0;
  char* slots[kArgSlots + 1] = {};  // one more slot: always a terminating null
};

// State kept by the main run from call to call.
struct RunState {
  int16_t firstCall = 1;   // cleared at the end of the first completed run
  int16_t javaSwitch = 1;  // records go to the row builder, errors to the Java posting
  // The command-line host: no Java host takes rows, so the row builder is not
  // run, and notes and traces go to standard error (standard output holds
  // only what the host writes there).
  bool commandLineHost = false;
};

// Hands the diagnostics the program name, the run options' posting switch and
// the error sink of the Java posting (done once at load time).
void InstallRunDiagnostics();
