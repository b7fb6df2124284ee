// A native test host: loads the library like any program would and calls
// dbprobem once per argument, in one process, printing each status as
// "[rc=N]". Exits with the status of the last call.
#include <cstdio>

extern "C" int dbprobem(const char* parms);

int main(int argc, char** argv) {
  int rc = 0;
  for (int i = 1; i < argc; ++i) {
    rc = dbprobem(argv[i]);
    std::fflush(stdout);
    std::printf("[rc=%d]\n", rc);
    std::fflush(stdout);
  }
  return rc & 0xff;
}
