// What the sources take from the run options: built by the run control once
// per run, after the request check. Texts point into the call's run options
// and live as long as the call: the run context empties them before its run
// options go (ForgetSourceTexts).
#pragma once
#include <cstdint>

#include "stream/record.h"

struct MonInfo;

// Settings of the sources.
struct SourceOptions {
  int16_t snapType = 0;         // snapshot request code (0: none)
  int16_t monType = 0;          // monitor switch request code
  int16_t cfgType = 0;          // configuration or alert request code
  int16_t healthType = 0;       // health snapshot request code
  const char* snapshot = "";    // request texts as given
  const char* health = "";
  const char* dbName = "";      // -DB
  const char* nodeName = "";    // -NODE
  const char* userName = "";    // -USER
  const char* password = "";    // -PW
  const char* cfgFile = "";     // -CFG: input file of the snapshot, configuration and counter sources
  const char* path = "";        // -PATH: event monitor directory or pipe
  const char* inputFile = "";   // -I, FILE: the Input File
  int32_t memorySize = 0;       // snapshot buffer size in bytes; the snapshot source grows it
  bool verbose = false;         // -V
  bool statsByHour = false;     // -S
  bool saveSnapshots = true;    // live snapshots are saved to the snapshot file
  // What the run control gives the sources to call (they never reach the
  // output layer themselves): the lines already made are written out before
  // a source waits for its writer (a pipe), and with statsByHour each record
  // is handed to the record statistics before it is counted.
  void (*beforeWait)() = nullptr;
  void (*recordStats)(const void* record, MonInfo* info, const dxm_time& readTime) = nullptr;
};
