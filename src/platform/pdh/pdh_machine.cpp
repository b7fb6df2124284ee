// The machine name of counter paths.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/pdh/pdh.h"

const char* PdhMachineName() {
  static char name[256];
  const char* env = std::getenv("COMPUTERNAME");
  if (env != nullptr && env[0] != '\0' && std::strchr(env, '\\') == nullptr) {
    std::strncpy(name, env, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    return name;
  }
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') std::strcpy(name, "localhost");
  name[sizeof name - 1] = '\0';
  return name;
}
