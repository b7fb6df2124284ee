// Loading the DB2 client library: choosing it, dlopen, one dlsym per call.
#include "platform/db2/db2_client.h"

#include <dlfcn.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// SQL1042C: an unexpected system error. What every call of a client that
// could not be loaded answers.
constexpr int32_t kSqlClientMissing = -1042;

// Stubs of a client that could not be loaded: each call fails with
// kSqlClientMissing, and the message call says why in a few words.
void FailSqlca(struct sqlca* ca) {
  if (ca == nullptr) return;
  std::memset(ca, 0, sizeof *ca);
  std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
  ca->sqlcabc = sizeof *ca;
  ca->sqlcode = kSqlClientMissing;
  std::memcpy(ca->sqlstate, "58004", 5);
}

// Keeps the sqlca among a stub's parameters (DB2 passes it last).
template <typename T>
void PickSqlca(T, struct sqlca**) {}
void PickSqlca(struct sqlca* ca, struct sqlca** out) { *out = ca; }

// The stub of every call with an sqlca: fails it with kSqlClientMissing.
template <typename... A>
SQL_API_RC Stub(A... args) {
  struct sqlca* ca = nullptr;
  (PickSqlca(args, &ca), ...);
  FailSqlca(ca);
  return kSqlClientMissing;
}

constexpr const char* kNotLoadedText = "SQL1042C The DB2 client library could not be loaded.";

SQL_API_RC StubMessage(char* buffer, short room, short, const char*, struct sqlca*) {
  if (buffer == nullptr || room <= 0) return -1;
  const size_t n = std::strlen(kNotLoadedText);
  if (n >= static_cast<size_t>(room)) return -1;
  std::memcpy(buffer, kNotLoadedText, n + 1);
  return static_cast<SQL_API_RC>(n);
}

SQL_API_RC StubState(char*, short, short, char*) { return -3; }

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string HomeFromPasswd(const std::string& user) {
  struct passwd pw;
  struct passwd* found = nullptr;
  std::vector<char> room(16384);
  if (getpwnam_r(user.c_str(), &pw, room.data(), room.size(), &found) != 0 || found == nullptr) {
    return std::string();
  }
  return found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// The directories the dynamic linker searches for the running program's
// libraries (its run path, LD_LIBRARY_PATH, the system's), in that order.
// Asked of the program itself: a dlopen by bare name searches the run path of
// the object that calls it, which is not the program when a sanitizer's
// runtime stands in between.
void AddProgramSearchPath(std::vector<std::string>* dirs) {
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  if (program == nullptr) return;
  Dl_serinfo size;
  if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
    std::vector<Dl_serinfo> room(size.dls_size / sizeof(Dl_serinfo) + 1);
    Dl_serinfo* info = room.data();
    *info = size;
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && ::dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) {
        if (info->dls_serpath[i].dls_name != nullptr) dirs->push_back(info->dls_serpath[i].dls_name);
      }
    }
  }
  ::dlclose(program);
}

// The stand-in beside this loader's own object, beside the running program,
// then where the program's libraries are searched for.
std::string StandInBeside(const Db2ClientEnvironment& env) {
  std::vector<std::string> dirs;
  if (!env.ownDirectory.empty()) dirs.push_back(env.ownDirectory);
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    dirs.push_back(DirectoryOf(exe));
  }
  AddProgramSearchPath(&dirs);
  for (const std::string& d : dirs) {
    const std::string candidate = d + "/" + kDb2StandInName;
    if (IsFile(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace

Db2ClientEnvironment Db2ClientEnvironment::FromProcess() {
  Db2ClientEnvironment env;
  env.explicitPath = Env(kDb2ClientEnv);
  env.instHome = Env("INSTHOME");
  env.instance = Env("DB2INSTANCE");
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ChooseDb2Client), &info) != 0 && info.dli_fname != nullptr) {
    char real[PATH_MAX];
    if (std::strchr(info.dli_fname, '/') != nullptr && ::realpath(info.dli_fname, real) != nullptr) {
      env.ownDirectory = DirectoryOf(real);
    }
  }
  env.homeOf = HomeFromPasswd;
  return env;
}

Db2ClientChoice ChooseDb2Client(const Db2ClientEnvironment& env) {
  Db2ClientChoice c;
  if (!env.explicitPath.empty()) {
    c.path = env.explicitPath;
    c.reason = kDb2ClientEnv;
    c.named = true;
    return c;
  }
  // The instance's own client library, where DB2 installs it for its owner.
  std::string home = env.instHome;
  std::string via = "INSTHOME";
  if (home.empty() && !env.instance.empty() && env.homeOf != nullptr) {
    home = env.homeOf(env.instance);
    via = "DB2INSTANCE " + env.instance;
  }
  if (!home.empty()) {
    const std::string lib = home + "/sqllib/lib64/libdb2.so";
    if (IsFile(lib)) {
      c.path = lib;
      c.reason = "instance (" + via + ")";
      return c;
    }
    c.looked = lib;
  }
  c.path = StandInBeside(env);
  if (c.path.empty()) c.path = kDb2StandInName;  // the dynamic linker's search
  c.reason = "stand-in";
  return c;
}

Db2Client::Db2Client(Db2Client&& o) noexcept
    : choice_(std::move(o.choice_)),
      path_(std::move(o.path_)),
      error_(std::move(o.error_)),
      handle_(o.handle_),
      control_(o.control_),
      calls_(o.calls_) {
  o.handle_ = nullptr;
  o.control_ = nullptr;
}

// A loaded client library is never unloaded: DB2's keeps threads and handlers.
Db2Client::~Db2Client() = default;

Db2Client Db2Client::Load(const Db2ClientChoice& choice) {
  Db2Client c;
  c.choice_ = choice;
  c.path_ = choice.path;
#define DBPROBE_DB2_STUB(name, params, args) c.calls_.name = Stub;
  DBPROBE_DB2_CALLS(DBPROBE_DB2_STUB)
#undef DBPROBE_DB2_STUB
  c.calls_.sqlaintp_api = StubMessage;
  c.calls_.sqlogstt = StubState;

  const std::string named = "DB2 client library " + choice.path;
  if (choice.path.find('/') != std::string::npos) {
    struct stat st;
    if (::stat(choice.path.c_str(), &st) != 0) {
      c.error_ = named + ": " + std::strerror(errno);
      return c;
    }
    if (!S_ISREG(st.st_mode)) {
      c.error_ = named + ": not a regular file";
      return c;
    }
  }
  ::dlerror();
  void* handle = ::dlopen(choice.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    c.error_ = named + ": cannot be loaded: " + (why != nullptr ? why : "unknown reason");
    return c;
  }
  Db2Calls resolved;
  std::string missing;
#define DBPROBE_DB2_RESOLVE(name, params, args)                                   \
  resolved.name = reinterpret_cast<decltype(resolved.name)>(::dlsym(handle, #name)); \
  if (resolved.name == nullptr && missing.empty()) missing = #name;
  DBPROBE_DB2_CALLS(DBPROBE_DB2_RESOLVE)
#undef DBPROBE_DB2_RESOLVE
  // The path the linker found, for a library loaded by its bare name.
  Dl_info info;
  if (resolved.sqlmonss != nullptr &&
      dladdr(reinterpret_cast<void*>(resolved.sqlmonss), &info) != 0 && info.dli_fname != nullptr) {
    c.path_ = info.dli_fname;
  }
  if (!missing.empty()) {
    c.error_ = "DB2 client library " + c.path_ + " lacks the call " + missing +
               " (not a DB2 client library, or one of another release or word size)";
    ::dlclose(handle);
    return c;
  }
  c.control_ = reinterpret_cast<Db2StandInControlFn>(::dlsym(handle, kDb2StandInControl));
  if (c.control_ == nullptr && Env("DB2INSTANCE").empty()) {
    // DB2's client answers every call with SQL1390C until the instance
    // environment is set up.
    c.error_ = "DB2 client library " + c.path_ +
               ": DB2INSTANCE is not set (source the instance's sqllib/db2profile first)";
    ::dlclose(handle);
    return c;
  }
  c.handle_ = handle;
  c.calls_ = resolved;
  return c;
}

std::string Db2Client::Describe() const {
  if (!ok()) return "no DB2 client library: " + error_;
  return std::string(isStandIn() ? "stand-in (simulated DB2 instance) " : "DB2 client ") + path_ +
         " (" + choice_.reason + ")";
}

const Db2Client& TheDb2Client() {
  // Built once, thread-safely, on first use; kept for the life of the process.
  static const Db2Client client = Db2Client::Load(ChooseDb2Client(Db2ClientEnvironment::FromProcess()));
  return client;
}
