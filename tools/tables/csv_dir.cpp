// The CSV tables directory and its manifest.
#include "tables/csv_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "io/file_access.h"

namespace {

// The manifest's first line; a file without it is not ours.
constexpr const char* kManifestHeading = "# dbprobe-tables manifest: the tables of the last run into this directory";
// A manifest is a few dozen short lines; anything longer is not ours.
constexpr size_t kManifestLimit = 1 << 16;

// A descriptor closed when it goes out of scope.
struct Fd {
  // Takes ownership of `v`; a negative value (a failed open) is held as well and simply never
  // closed.
  explicit Fd(int v) : fd(v) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Copying is deleted so that exactly one owner closes the descriptor.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

// Deleter for the directory listing: closedir also closes the descriptor that fdopendir was given.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Retries partial writes and EINTR until every byte is written. A write of zero bytes sets errno
// to EIO, so callers can always report strerror(errno) after a false return.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The manifest as read: the names it lists, or why it cannot be trusted.
struct ManifestRead {
  // False only when the manifest does not exist (ENOENT). Any other open failure counts as
  // present, with a problem.
  bool present = false;
  std::string problem;  // empty: read and valid
  std::set<std::string> names;
};

// Reads the whole manifest up to the limit. The first line must be the exact heading and every
// later line a table file name; the first bad line stops reading with a problem. Returns names
// only when the problem is empty.
ManifestRead ReadManifest(int dirfd) {
  ManifestRead m;
  // Never through a link, never waiting on a FIFO.
  Fd f(::openat(dirfd, kCsvManifestName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (f.fd < 0) {
    if (errno == ENOENT) return m;
    m.present = true;
    // ELOOP is what O_NOFOLLOW gives when the final name is a symbolic link.
    m.problem = errno == ELOOP ? "a symbolic link; not read" : std::strerror(errno);
    return m;
  }
  m.present = true;
  struct stat st;
  if (::fstat(f.fd, &st) != 0) {
    m.problem = std::strerror(errno);
    return m;
  }
  if (!S_ISREG(st.st_mode)) {
    m.problem = RefusalText(OpenRefusal::kNotRegular);
    return m;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      m.problem = std::strerror(errno);
      return m;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // The check runs after each append, so input is read in 4096-byte pieces and stops as soon as
    // the total passes the limit.
    if (text.size() > kManifestLimit) {
      m.problem = "longer than " + std::to_string(kManifestLimit) + " bytes; not a manifest of dbprobe-tables";
      return m;
    }
  }
  size_t lineNo = 0;
  size_t start = 0;
  // For "HEADING\n5-a.csv\n" this gives two lines. After the final newline, start equals the size,
  // so no empty third line is seen. An empty line in the middle fails IsTableFileName.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    if (lineNo == 1) {
      if (line != kManifestHeading) {
        m.problem = "not a manifest of dbprobe-tables";
        return m;
      }
    } else if (IsTableFileName(line)) {
      m.names.insert(line);
    } else {
      m.problem = "line " + std::to_string(lineNo) + ": not a table file name";
      return m;
    }
  }
  // lineNo stays 0 only when the file has no bytes at all.
  if (lineNo == 0) m.problem = "empty; not a manifest of dbprobe-tables";
  return m;
}

// "a.csv, b.csv and 3 more"
std::string Some(const std::vector<std::string>& names) {
  // With six names this gives "a, b, c, d and 2 more".
  constexpr size_t kShown = 4;
  std::string s;
  for (size_t i = 0; i < names.size() && i < kShown; ++i) {
    if (i != 0) s += ", ";
    s += names[i];
  }
  if (names.size() > kShown) s += " and " + std::to_string(names.size() - kShown) + " more";
  return s;
}

}  // namespace

// For "5-App.csv": digits is 1, name[1] is '-', the size 9 is at least 1+1+1+4, and the name ends
// in ".csv". For "5-.csv" (size 6) and "-a.csv" (no digits) the result is false.
bool IsTableFileName(const std::string& name) {
  constexpr std::string_view kExt = ".csv";
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits >= name.size() || name[digits] != '-') return false;
  if (name.size() < digits + 1 + 1 + kExt.size()) return false;  // a stem of one character at least
  if (name.compare(name.size() - kExt.size(), kExt.size(), kExt) != 0) return false;
  return name.find('/') == std::string::npos;
}

// The manifest owns the descriptor it was constructed with.
CsvManifest::~CsvManifest() {
  if (fd_ >= 0) ::close(fd_);
}

// Writes the name and a newline through WriteAll, so errno is meaningful in the report.
bool CsvManifest::Add(const std::string& fileName) {
  if (WriteAll(fd_, fileName + "\n")) return true;
  std::fprintf(stderr, "dbprobe-tables: %s: writing failed: %s\n", path_.c_str(), std::strerror(errno));
  return false;
}

// Reads the manifest, lists and classifies every name shaped like a table, and refuses before
// removing anything. Only then does it delete the chosen entries and the old manifest, and create
// a new manifest that holds the heading line.
std::unique_ptr<CsvManifest> PrepareTableDirectory(int dirfd, const std::string& dir, bool replace) {
  const std::string manifestPath = dir + "/" + kCsvManifestName;
  const ManifestRead manifest = ReadManifest(dirfd);
  bool refused = false;
  // Not returning here lets every other problem in the directory be reported in the same run.
  if (!manifest.problem.empty() && !replace) {
    std::fprintf(stderr, "dbprobe-tables: %s: %s (--replace replaces it and the tables beside it)\n",
                 manifestPath.c_str(), manifest.problem.c_str());
    refused = true;
  }

  // Every name of a table's shape in the directory, by kind.
  const int listFd = ::dup(dirfd);
  // The listing works on a duplicate because closedir would otherwise close dirfd, which the
  // caller keeps. The duplicate shares dirfd's position, so the listing is rewound.
  std::unique_ptr<DIR, DirCloser> listing(listFd >= 0 ? ::fdopendir(listFd) : nullptr);
  if (listing == nullptr) {
    const int err = errno;
    if (listFd >= 0) ::close(listFd);
    std::fprintf(stderr, "dbprobe-tables: %s: cannot list: %s\n", dir.c_str(), std::strerror(err));
    return nullptr;
  }
  ::rewinddir(listing.get());
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno tells them apart.
  errno = 0;
  while (const dirent* e = ::readdir(listing.get())) {
    if (IsTableFileName(e->d_name)) names.emplace_back(e->d_name);
  }
  if (errno != 0) {
    std::fprintf(stderr, "dbprobe-tables: %s: cannot list: %s\n", dir.c_str(), std::strerror(errno));
    return nullptr;
  }
  // Sorted so that messages name files in a stable order.
  std::sort(names.begin(), names.end());

  std::vector<std::string> remove;   // ours, or given up with --replace
  std::vector<std::string> foreign;  // regular table files the manifest does not list
  for (const std::string& name : names) {
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link report as a link rather than as its target.
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since the listing
      std::fprintf(stderr, "dbprobe-tables: %s/%s: %s\n", dir.c_str(), name.c_str(), std::strerror(errno));
      refused = true;
      continue;
    }
    // When the manifest has a problem, nothing counts as listed, so without replace every regular
    // table file is foreign.
    const bool listed = manifest.problem.empty() && manifest.names.count(name) != 0;
    if (S_ISREG(st.st_mode)) {
      if (listed || replace) {
        remove.push_back(name);
      } else {
        foreign.push_back(name);
      }
    } else if (S_ISLNK(st.st_mode)) {
      // Never followed: where an earlier run wrote a table, a link now
      // stands (planted, or put there by hand).
      if (replace) {
        remove.push_back(name);
      } else {
        std::fprintf(stderr, "dbprobe-tables: %s/%s: %s; not followed (--replace removes the link)\n",
                     dir.c_str(), name.c_str(),
                     st.st_uid == ::geteuid() ? "a symbolic link" : RefusalText(OpenRefusal::kForeignLink));
        refused = true;
      }
    } else {
      std::fprintf(stderr, "dbprobe-tables: %s/%s: %s\n", dir.c_str(), name.c_str(),
                   RefusalText(OpenRefusal::kNotRegular));
      refused = true;
    }
  }
  if (!foreign.empty()) {
    std::fprintf(stderr,
                 "dbprobe-tables: %s: holds tables of another run (%s), not listed in %s%s; "
                 "give --replace to replace them, or another directory\n",
                 dir.c_str(), Some(foreign).c_str(), manifestPath.c_str(),
                 manifest.present ? "" : " (there is none)");
    refused = true;
  }
  // Every refusal is decided before the first unlink, so a refused directory is left as it was.
  if (refused) return nullptr;

  for (const std::string& name : remove) {
    // ENOENT means the file was removed after the listing; that is not a failure.
    if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT) {
      std::fprintf(stderr, "dbprobe-tables: %s/%s: cannot remove: %s\n", dir.c_str(), name.c_str(),
                   std::strerror(errno));
      return nullptr;
    }
  }
  // A new manifest, created where nothing stands (a link planted meanwhile
  // makes the creation fail rather than be followed).
  if (::unlinkat(dirfd, kCsvManifestName, 0) != 0 && errno != ENOENT) {
    std::fprintf(stderr, "dbprobe-tables: %s: cannot remove: %s\n", manifestPath.c_str(), std::strerror(errno));
    return nullptr;
  }
  OpenRefusal refusal = OpenRefusal::kNone;
  // O_EXCL makes the creation fail if anything appeared at the name after the unlink above.
  const int fd = OpenForWritingAt(dirfd, kCsvManifestName, O_EXCL, &refusal);
  if (fd < 0) {
    std::fprintf(stderr, "dbprobe-tables: %s: %s\n", manifestPath.c_str(),
                 refusal != OpenRefusal::kNone ? RefusalText(refusal) : std::strerror(errno));
    return nullptr;
  }
  // Made before the heading is written, so its destructor closes the descriptor on the failure
  // return below.
  auto written = std::make_unique<CsvManifest>(manifestPath, fd);
  if (!WriteAll(fd, std::string(kManifestHeading) + "\n")) {
    std::fprintf(stderr, "dbprobe-tables: %s: writing failed: %s\n", manifestPath.c_str(), std::strerror(errno));
    return nullptr;
  }
  return written;
}
