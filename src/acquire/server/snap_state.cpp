// The snapshot source's process-wide state.
#include "acquire/server/snap_state.h"

#include <sys/mman.h>

#include "acquire/server/snap_file.h"
#include "acquire/source_options.h"


void ResetSnapState() {
  CloseSnapInput(CurrentSourceOptions().cfgFile);
  SessionSnap() = SnapState{};
}

void MapRelease::operator()(const unsigned char* data) const {
  if (data != nullptr) ::munmap(const_cast<unsigned char*>(data), size);
}
