// libFuzzer harness: event data read by the named pipe source the way a run
// reads it, every record printed. The pipe is a real FIFO of the scratch
// directory (made once here, so the reader reuses it and leaves it), and a
// writer thread per input opens it, writes the data in one go and closes it,
// as an event monitor does. The first byte chooses the case (CSV or not, the
// full trace, the input dump; see fuzztest::RunSource); the rest is the data,
// whose log header chooses the version and the byte order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

#include "acquire/mon_info.h"
#include "fuzz/fuzz_harness.h"
#include "sim/db2sim.h"
#include "run/parms.h"
#include "support/fuzz_drivers.h"
#include "support/test_context.h"

namespace {

constexpr const char* kFifo = "evpipe";

// Writes `size` bytes at `data` into the FIFO `path` and closes it; a reader
// that went away first ends the write (SIGPIPE is ignored).
void WriteFifo(const char* path, const uint8_t* data, size_t size, std::atomic<bool>* connected) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);  // waits for the reader
  connected->store(true);
  if (fd < 0) return;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzharness::Setup("pipe");
  Db2SimUseDefault();
  std::signal(SIGPIPE, SIG_IGN);
  fuzzharness::InScratch here;
  if (mkfifo(kFifo, 0600) != 0) fuzzharness::Fail("no FIFO in the scratch directory");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FILE* out = fuzztest::HarnessOutput();
  const fuzztest::ExactCopy copy(data + 1, size - 1);
  fuzzharness::InScratch here;
  std::atomic<bool> connected{false};
  std::thread writer(WriteFifo, kFifo, copy.data.get(), copy.size, &connected);
  testsupport::TestContext context;  // every input starts from a fresh session and call
  fuzztest::FreshSourceRun();
  std::strcpy(CurrentParms().path, kFifo);
  CurrentParms().type = SRC_EVENT_PIPE;
  SessionMonInfo().sourceName = CurrentParms().path;
  long records = 0;
  int status = 0;
  // Every record takes at least one 8-byte header of the data.
  const bool ended = fuzztest::RunSource(out, data[0], copy.size / 8 + 64, &records, &status);
  // The writer is released whatever the reader did: a read end that is still
  // open was closed when the run's source went (the writer's next write
  // fails), and a writer still waiting to connect is met by a reader of our own.
  if (!connected.load()) {
    const int fd = open(kFifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd >= 0 && !connected.load()) std::this_thread::yield();
    if (fd >= 0) close(fd);
  }
  writer.join();
  if (!ended) fuzzharness::Fail("the pipe read did not end");
  return 0;
}
