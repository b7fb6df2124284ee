// A host's own check of its argument list before it calls the library: what
// the call would stop at before reading any source (and a request about one
// database without its name, which the call finds only when it asks DB2),
// said in one line that names the option and the mistake. Nothing is
// printed, posted or changed.
#pragma once
#include <string>

struct ArgCheck {
  int status = 0;       // the status the call would return; 0 when it would go on
  std::string message;  // "-DB: value too long (9 characters, at most 8)"
  // What a completed call has done when its request writes no records (it
  // sets monitor switches or resets counters), said in one line:
  // "monitor switches turned on: uow"; "" for every other request.
  std::string done;
  // Without a request option, -PERFMON or -PATH a call reads event monitor
  // files in the current directory: the first one it opens ("./00000000.evt");
  // "" for every other call.
  std::string eventFile;
};

// Checks args[1..count-1] as a call parses them and looks up their request
// keywords.
ArgCheck CheckArguments(int count, char** args);
