// The targets file: one DB2 instance to watch per line, checked as read.
#include "exporter/targets.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace exporter {

namespace {

// A line longer than this is refused rather than cut; the check runs before a trailing '\r' is
// removed, so the '\r' counts toward it.
constexpr size_t kMaxLine = 4096;
// Checked after a name is added, so the file may hold exactly this many targets and the next one
// is refused.
constexpr size_t kMaxTargets = 10000;

// Target names go into URLs and the instance label: letters, digits and . _ : -
bool PlainTargetName(const std::string& name) {
  // The 128-character limit matches the error message that ReadTargetsFile gives when this returns
  // false.
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// `file` relative to the directory of `base` unless it is absolute.
std::string Beside(const std::string& base, const std::string& file) {
  if (file.empty() || file[0] == '/') return file;
  const size_t slash = base.rfind('/');
  // With base "conf/targets" and file "pw" this gives "conf/pw"; with base "targets", which has no
  // slash, "pw" is returned unchanged and so is taken from the working directory.
  return slash == std::string::npos ? file : base.substr(0, slash + 1) + file;
}

// Reads one target's fields; "" or what is wrong.
std::string ParseTarget(std::istringstream& in, const std::string& path, TargetConfig* t) {
  std::string field;
  std::set<std::string> seen;
  std::string passwordFile;
  while (in >> field) {
    const size_t eq = field.find('=');
    // A field such as "=x" (empty key) or "node" (no '=') stops the whole target; the value is
    // split at the first '=', so a value may itself contain '='.
    if (eq == std::string::npos || eq == 0) return "'" + field + "' is not KEY=VALUE";
    const std::string key = field.substr(0, eq);
    const std::string value = field.substr(eq + 1);
    // The key is recorded before its value is checked, so "db=A db=B" is refused as given twice
    // rather than merged.
    if (!seen.insert(key).second) return key + " given twice";
    if (value.empty()) return key + " has no value";
    if (key == "node") {
      t->node = value;
    } else if (key == "user") {
      t->user = value;
    } else if (key == "password_file") {
      passwordFile = Beside(path, value);
    } else if (key == "db") {
      std::istringstream dbs(value);
      // Splits "A,B" into two aliases; an empty piece, as in "A,,B", or one over 8 characters
      // refuses the target.
      for (std::string db; std::getline(dbs, db, ',');) {
        if (db.empty() || db.size() > 8) return "db takes database aliases of 1 to 8 characters, comma-separated";
        t->databases.push_back(db);
      }
    } else if (key == "max_applications") {
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      // Any trailing text ("5x") or an empty number leaves `end` on a non-NUL character and is
      // refused; out-of-range input that strtol clamps falls outside 0..1000000 and is refused
      // too.
      if (*end != '\0' || n < 0 || n > 1000000) return "max_applications takes 0 to 1000000";
      t->maxApplications = static_cast<size_t>(n);
    } else if (key == "min_interval") {
      if (!ParseDuration(value, &t->minInterval)) return "min_interval takes a duration such as 5s";
    } else if (key == "scenario") {
      t->scenario = Beside(path, value);
    } else {
      return "unknown key '" + key + "' (node, user, password_file, db, max_applications, min_interval, scenario)";
    }
  }
  // An attach user without a password would be tried with an empty one.
  if (!t->user.empty() && passwordFile.empty()) return "user needs password_file";
  if (t->user.empty() && !passwordFile.empty()) return "password_file needs user";
  if (!t->scenario.empty() && t->node.empty()) return "scenario needs node (the scenario answers attaches to it)";
  // The password file is read only after every key is parsed, so its path already has the targets
  // file's directory applied.
  if (!passwordFile.empty()) {
    std::ifstream f(passwordFile);
    if (!f) return "cannot read the password file " + passwordFile;
    // Only the first line is the password; an empty file gives an empty password, and a Windows
    // line ending is stripped.
    std::getline(f, t->password);
    if (!t->password.empty() && t->password.back() == '\r') t->password.pop_back();
  }
  return "";
}

}  // namespace

std::string ReadTargetsFile(const std::string& path, std::vector<TargetConfig>* targets) {
  std::ifstream in(path);
  if (!in) return path + ": cannot be read";
  std::set<std::string> names;
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (line.size() > kMaxLine) return where + "line longer than " + std::to_string(kMaxLine) + " characters";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    TargetConfig t;
    // A line that is blank or all whitespace yields no name and is skipped, as is one whose first
    // field begins with '#', even after leading blanks.
    if (!(fields >> t.name) || t.name[0] == '#') continue;
    if (!PlainTargetName(t.name)) {
      return where + "target name '" + t.name + "' must be 1 to 128 letters, digits, '.', '_', ':' or '-'";
    }
    // Names must be unique across the file, since each one selects one /probe target.
    if (!names.insert(t.name).second) return where + "target " + t.name + " named twice";
    if (names.size() > kMaxTargets) return where + "more than " + std::to_string(kMaxTargets) + " targets";
    const std::string err = ParseTarget(fields, path, &t);
    if (!err.empty()) return where + "target " + t.name + ": " + err;
    targets->push_back(std::move(t));
  }
  // End of file also ends the getline loop, so only bad() separates a failed read from a finished
  // file.
  if (in.bad()) return path + ": read error";
  return "";
}

}  // namespace exporter
