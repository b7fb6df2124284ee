// The machine name of counter paths.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/pdh/pdh.h"
#include "platform/pdh/pdh_state.h"

// The name is rebuilt on each call in one shared buffer.
const char* PdhMachineName() {
  char* const name = g_pdh.machineName;
  constexpr size_t kSize = sizeof g_pdh.machineName;
  const char* env = std::getenv("COMPUTERNAME");
  if (env != nullptr && env[0] != '\0' && std::strchr(env, '\\') == nullptr) {
    std::strncpy(name, env, kSize - 1);
    name[kSize - 1] = '\0';
    return name;
  }
  // A failure or an empty name gives localhost. The last byte is set afterwards because a
  // truncated name may lack its NUL.
  if (gethostname(name, kSize - 1) != 0 || name[0] == '\0') std::strcpy(name, "localhost");
  name[kSize - 1] = '\0';
  return name;
}
