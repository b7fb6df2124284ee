// Process-wide state of the counter layer (queries own their samples; this
// is what the layer keeps besides them). Kept for the life of the process.
#pragma once
#include <cstddef>
#include <memory>

#include "platform/pdh/pdh_sample.h"
#include "platform/pdh/pdh_sysroot.h"

struct PdhLayerState {
  std::unique_ptr<char[]> fileBuffer;  // the text of the file read last (kPdhFileMax bytes)
  PdhFsStatFn fsStat = nullptr;        // file-system size query; nullptr: statvfs
  PdhTable devices;                    // every /proc/diskstats line of the last disk sample
  PdhSample instances;                 // the sample wildcard expansion lists instances from
  char machineName[256] = {};          // PdhMachineName's answer
  size_t openQueries = 0;              // queries opened and not yet closed
};

extern PdhLayerState g_pdh;
