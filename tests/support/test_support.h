// Helpers shared by the tests: temporary directories and running the
// command-line host as a separate process.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// A fresh empty directory under the system temporary directory, removed when
// the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// What a child process produced.
struct RunResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the command-line host with `args` in directory `cwd`, with `env`
// entries ("NAME=value") added to the environment. A child still running
// after 60 s is ended (SIGALRM; status -1), so a test never hangs on it.
RunResult RunCli(const std::vector<std::string>& args, const std::string& cwd,
                 const std::vector<std::string>& env = {});

// Runs `program` with `args` in directory `cwd`, with `env` entries added to
// the environment.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const std::vector<std::string>& env = {});

// Runs the command-line host like RunCli, with every file it writes limited to
// `fileSizeLimit` bytes (RLIMIT_FSIZE, as `ulimit -f` sets it, SIGXFSZ at its
// default): the tools ignore SIGXFSZ, so a write past the limit fails with
// EFBIG, as on a disk that has just filled up.
RunResult RunCliLimited(const std::vector<std::string>& args, const std::string& cwd,
                        long fileSizeLimit, const std::vector<std::string>& env = {});

// Runs `program` like RunProgram, with the file size limit of RunCliLimited.
RunResult RunProgramLimited(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, long fileSizeLimit,
                            const std::vector<std::string>& env = {});

// Whole contents of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

// Writes `data` to `path`, replacing it.
void WriteFile(const std::string& path, const std::string& data);

}  // namespace testsupport
