#include "support/test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dbprobe-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::string cmd = "rm -rf '" + path_ + "'";
  if (std::system(cmd.c_str()) != 0) {
    // Nothing to do: a leftover temporary directory is harmless.
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

namespace {

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const std::vector<std::string>& env, long fileSizeLimit);

}  // namespace

RunResult RunCli(const std::vector<std::string>& args, const std::string& cwd,
                 const std::vector<std::string>& env) {
  return Run(DBPROBE_CLI, args, cwd, env, 0);
}

RunResult RunCliLimited(const std::vector<std::string>& args, const std::string& cwd,
                        long fileSizeLimit, const std::vector<std::string>& env) {
  return Run(DBPROBE_CLI, args, cwd, env, fileSizeLimit);
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const std::vector<std::string>& env) {
  return Run(program, args, cwd, env, 0);
}

RunResult RunProgramLimited(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, long fileSizeLimit, const std::vector<std::string>& env) {
  return Run(program, args, cwd, env, fileSizeLimit);
}

namespace {

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& cwd, const std::vector<std::string>& env, long fileSizeLimit) {
  TempDir io;
  std::string outPath = io.file("out"), errPath = io.file("err");
  RunResult r;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0) _exit(127);
    dup2(o, 1);
    dup2(e, 2);
    for (const std::string& kv : env) putenv(strdup(kv.c_str()));
    if (fileSizeLimit > 0) {
      // The child's own standard output and error are files too: they are
      // opened above, and stay short.
      const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      // SIGXFSZ as a shell leaves it (its default ends the process): each
      // tool ignores it itself, so that the write fails with EFBIG.
      std::signal(SIGXFSZ, SIG_DFL);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // A program that hangs (on a FIFO, say) is ended instead of the test:
    // a pending alarm survives the exec.
    alarm(60);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

}  // namespace

}  // namespace testsupport
