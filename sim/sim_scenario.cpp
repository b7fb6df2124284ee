// Reader of scenario files: a small line-oriented text that describes a
// simulated instance (identity, monitor groups named by DB2 element names,
// configuration, directory, alert settings and fault settings). The format is
// documented in the README ("Simulated DB2 instance"). Every error names the
// file and the line.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <sstream>
#include <istream>
#include <string>
#include <vector>

#include "io/file_access.h"
#include "sim/db2sim.h"
#include "sim/sim_cfg_tokens.h"

namespace {

// Calls whose SQL code a scenario may force.
const char* const kCalls[] = {"sqleatin_api", "sqlmonss", "db2GetSnapshot", "sqlmrset",
                              "sqlmon", "sqlfxsys", "sqlfxdb", "sqledosd_api", "sqledgne_api",
                              "sqledcls_api", "db2GetAlertCfg", "db2GetAlertCfgFree"};

// Switch names in DB2's order.
const char* const kSwitchNames[SQLM_NUM_GROUPS] = {"uow", "statement", "table", "bufferpool",
                                                   "lock", "sort", "timestamp"};

// Which groups may be nested in which (0: the top level).
struct Nesting {
  uint16_t parent;
  uint16_t child;
};
// The group keyword accepts only these parent and child pairs. Parent 0 is the top level, so only
// db2, dbase and dcs_dbase groups may stand alone.
const Nesting kNesting[] = {
    {0, kGrpDb2}, {0, kGrpDbase}, {0, kGrpDcsDbase},
    {kGrpDb2, kGrpFcm}, {kGrpDb2, kGrpMemoryPool}, {kGrpDb2, kGrpHealthIndicator},
    {kGrpDbase, kGrpAppl}, {kGrpDbase, kGrpTable}, {kGrpDbase, kGrpTablespace},
    {kGrpDbase, kGrpBufferpool}, {kGrpDbase, kGrpDbaseRemote}, {kGrpDbase, kGrpMemoryPool},
    {kGrpDbase, kGrpStoPath}, {kGrpDbase, kGrpHealthIndicator},
    {kGrpAppl, kGrpApplInfo}, {kGrpAppl, kGrpAgent}, {kGrpAppl, kGrpStmt},
    {kGrpAppl, kGrpLock}, {kGrpAppl, kGrpLockWait}, {kGrpAppl, kGrpMemoryPool},
    {kGrpTablespace, kGrpContainer}, {kGrpTablespace, kGrpRange},
    {kGrpTablespace, kGrpTsNodeinfo}, {kGrpTablespace, kGrpHealthIndicator},
    {kGrpRange, kGrpRangeContainer}, {kGrpContainer, kGrpHealthIndicator},
    {kGrpBufferpool, kGrpBpNodeinfo},
    {kGrpDcsDbase, kGrpDcsAppl}, {kGrpDcsAppl, kGrpDcsApplInfo}, {kGrpDcsAppl, kGrpDcsStmt},
    {kGrpHealthIndicator, kGrpHealthHist},
};

// Checks the child against its immediate parent only, not against deeper ancestors.
bool MayNest(uint16_t parent, uint16_t child) {
  for (const Nesting& n : kNesting) {
    if (n.parent == parent && n.child == child) return true;
  }
  return false;
}

// Splits a line into words: blanks separate, "..." quotes (also inside a
// word, as in comment="Order entry"; with \" and \\), # outside quotes starts
// a comment. Returns "" or what is wrong.
std::string Split(const std::string& line, std::vector<std::string>* words) {
  // Example: the line comment="Order entry" x # note gives two words, comment=Order entry and x.
  size_t i = 0;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    // A # at the start of a word ends the line; inside quotes it is kept.
    if (c == '#') break;
    std::string w;
    // Outside quotes, a word ends at a blank or #. A quoted part can join unquoted text, so a"b
    // c"d is the single word ab cd.
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#') {
      if (line[i] != '"') {
        w += line[i++];
        continue;
      }
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          w += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          w += line[i++];
        }
      }
      // Quotes never span lines: an opening quote without a close on the same line is an error.
      if (!closed) return "unterminated quoted text";
    }
    // A word made of empty quotes, "", still yields an empty word.
    words->push_back(w);
  }
  return "";
}

// A whole number within [lo, hi] (decimal or 0x hexadecimal).
bool Int(const std::string& s, long long lo, long long hi, long long* out) {
  // The empty text is refused up front, since strtoll would read it as 0.
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 reads 0x as hexadecimal and a leading 0 as octal, so 0777 reads as 511.
  long long v = std::strtoll(s.c_str(), &end, 0);
  // errno catches overflow of long long; lo and hi then bound the value, both inclusive.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Returns the index into kCfgLevelNames, or -1 for an unknown name, which callers report as an
// error.
int LevelByName(const std::string& s) {
  for (int i = 0; i < kCfgLevelCount; ++i) {
    if (s == kCfgLevelNames[i]) return i;
  }
  return -1;
}

std::string Upper(std::string s) {
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Copies a text into a fixed directory field, padded with blanks.
void Fixed(char* dst, size_t n, const std::string& s) {
  // Blank-pads the field and copies at most n bytes with no terminator; longer texts are cut off.
  std::memset(dst, ' ', n);
  std::memcpy(dst, s.data(), std::min(n, s.size()));
}

// The reader's state while it goes through one file.
struct Reader {
  SimInstance* in;
  // A stack: back() is the innermost open group, which takes the element lines and any nested
  // groups.
  std::vector<SimGroup*> open;     // groups opened by "group" and not yet closed
  // Runs parallel to open, but SimReadScenarioText pushes onto it once a line has opened a group,
  // so it can name the line where an unclosed group began.
  std::vector<int> openLine;       // the lines that opened them
  // Set by fill_counters. The filling runs once, after the whole file is read, so element lines
  // anywhere in the file take precedence over filled values.
  bool fill = false;

  // Finds a database's configuration entry by upper-case alias, or creates it. A new entry copies
  // the dbm_release in effect at that point, so a dbm_release line later in the file does not
  // change it.
  SimDbCfg* DbCfg(const std::string& alias) {
    std::string a = Upper(alias);
    for (SimDbCfg& d : in->dbCfg) {
      if (d.alias == a) return &d;
    }
    in->dbCfg.emplace_back();
    in->dbCfg.back().alias = a;
    in->dbCfg.back().release = in->dbmRelease;
    return &in->dbCfg.back();
  }

  // A configuration value in its text form: a number, or a text (quoted or not).
  static SimCfgValue CfgValue(uint16_t token, const std::string& v) {
    SimCfgValue c;
    c.token = token;
    long long n = 0;
    // Anything that reads as a whole number in the signed 64-bit range is a number, so 0x10 is 16.
    // Anything else, including 1.5 or an out-of-range number, is kept as text.
    if (Int(v, INT64_MIN, INT64_MAX, &n)) {
      c.num = static_cast<uint64_t>(n);
    } else {
      c.isText = true;
      c.text = v;
    }
    return c;
  }

  std::string Line(const std::vector<std::string>& w);
  std::string Directory(const std::vector<std::string>& w);
};

// Words that need exactly n arguments.
std::string Args(const std::vector<std::string>& w, size_t n, const char* usage) {
  // w always holds at least its keyword, so w.size() - 1 is the number of arguments.
  if (w.size() - 1 == n) return "";
  return "\"" + w[0] + "\" takes " + usage;
}

std::string Reader::Directory(const std::vector<std::string>& w) {
  // An alias and a database name are required; key=value settings are optional.
  if (w.size() < 3) return "\"directory\" takes an alias, a database name and key=value settings";
  // The directory scan tells its caller the number of entries in 16 bits.
  if (in->directory.size() >= kSimMaxDirectoryEntries) {
    return "more than " + std::to_string(kSimMaxDirectoryEntries) +
           " directory entries (the most a directory scan can announce)";
  }
  sqledinfo e;
  // Zeroing first leaves authentication, cat_nodenum and nodenum at 0 when they are not given.
  std::memset(&e, 0, sizeof e);
  Fixed(e.alias, SQL_ALIAS_SZ, w[1]);
  Fixed(e.dbname, SQL_DBNAME_SZ, w[2]);
  Fixed(e.drive, SQL_DRIVE_SZ, "");
  Fixed(e.intname, SQL_INAME_SZ, "");
  Fixed(e.nodename, SQL_NNAME_SZ, "");
  Fixed(e.dbtype, SQL_DBTYP_SZ, "");
  Fixed(e.comment, SQL_CMT_SZ, "");
  Fixed(e.glbdbname, SQL_DIR_NAME_SZ, "");
  Fixed(e.dceprincipal, SQL_DCEPRIN_SZ, "");
  // Defaults: an indirect entry with code page 1252, and every text field blank.
  e.type = SQL_INDIRECT;
  e.com_codepage = 1252;
  for (size_t i = 3; i < w.size(); ++i) {
    size_t eq = w[i].find('=');
    if (eq == std::string::npos) return "directory setting \"" + w[i] + "\" is not key=value";
    std::string k = w[i].substr(0, eq), v = w[i].substr(eq + 1);
    long long n = 0;
    if (k == "drive") Fixed(e.drive, SQL_DRIVE_SZ, v);
    else if (k == "intname") Fixed(e.intname, SQL_INAME_SZ, v);
    else if (k == "node") Fixed(e.nodename, SQL_NNAME_SZ, v);
    else if (k == "dbtype") Fixed(e.dbtype, SQL_DBTYP_SZ, v);
    else if (k == "comment") Fixed(e.comment, SQL_CMT_SZ, v);
    else if (k == "glbdbname") Fixed(e.glbdbname, SQL_DIR_NAME_SZ, v);
    else if (k == "dceprincipal") Fixed(e.dceprincipal, SQL_DCEPRIN_SZ, v);
    else if (k == "type") {
      if (v == "indirect") e.type = SQL_INDIRECT;
      else if (v == "remote") e.type = SQL_REMOTE;
      else if (v == "home") e.type = SQL_HOME;
      else if (v == "dce") e.type = SQL_DCE;
      else return "directory type \"" + v + "\" is not indirect, remote, home or dce";
    } else if (k == "authentication" && Int(v, 0, 65535, &n)) {
      e.authentication = static_cast<unsigned short>(n);
    } else if (k == "codepage" && Int(v, -32768, 32767, &n)) {
      e.com_codepage = static_cast<short>(n);
    } else if (k == "cat_nodenum" && Int(v, -32768, 32767, &n)) {
      e.cat_nodenum = static_cast<short>(n);
    } else if (k == "nodenum" && Int(v, -32768, 32767, &n)) {
      e.nodenum = static_cast<short>(n);
    } else {
      return "directory setting \"" + w[i] + "\" is not known or its value is not valid";
    }
  }
  in->directory.push_back(e);
  return "";
}

std::string Reader::Line(const std::vector<std::string>& w) {
  const std::string& k = w[0];
  long long n = 0;

  // Inside a group: "group", "end" or an element and its value.
  if (!open.empty() && k != "group" && k != "end") {
    if (w.size() != 2) return "element \"" + k + "\" takes one value";
    return SimSetField(open.back(), k, w[1]);
  }
  if (k == "group") {
    if (w.size() != 2) return "\"group\" takes a group name";
    uint16_t id = SimGroupByName(w[1]);
    if (id == 0) return "\"" + w[1] + "\" is not a monitor group name";
    // At the top level the parent is 0, so only the top-level pairs in kNesting are accepted.
    uint16_t parent = open.empty() ? 0 : open.back()->element;
    if (!MayNest(parent, id)) {
      return open.empty() ? "group \"" + w[1] + "\" must be nested in another group"
                          : "group \"" + w[1] + "\" cannot be nested in \"" +
                                SimGroupName(parent) + "\"";
    }
    // Only the db2 group is limited to one; dbase and dcs_dbase may appear any number of times.
    if (id == kGrpDb2) {
      for (const SimGroup& t : in->top) {
        if (t.element == kGrpDb2) return "the instance has one \"db2\" group only";
      }
    }
    SimGroup* g;
    // emplace_back may move earlier top groups, but none of them is open at this point, since the
    // open stack is empty.
    if (open.empty()) {
      in->top.emplace_back();
      g = &in->top.back();
      g->element = id;
    } else {
      g = &open.back()->Add(id);
    }
    open.push_back(g);
    return "";
  }
  if (k == "end") {
    if (w.size() != 1) return "\"end\" takes nothing";
    if (open.empty()) return "\"end\" without an open group";
    SimGroup* closed = open.back();
    open.pop_back();
    // openLine is popped together with open. The two stay in step because SimReadScenarioText
    // pushes a line for every group that Line opens.
    openLine.pop_back();
    // A database group brings its configuration entry, so configuration and
    // alert calls know the database.
    if (closed->element == kGrpDbase) {
      std::string name = closed->Text(kElDbName);
      // The database name is preferred and the input alias used when no db_name was set. A group
      // with neither gets no configuration entry.
      if (name.empty()) name = closed->Text(kElInputDbAlias);
      if (!name.empty()) DbCfg(name);
    }
    return "";
  }
  if (k == "product_id" || k == "instance_name" || k == "node_name") {
    if (std::string e = Args(w, 1, "one text"); !e.empty()) return e;
    // The limit keeps room for a terminating zero in a field of SQLM_IDENT_SZ bytes.
    if (w[1].size() > SQLM_IDENT_SZ - 1) return k + " is longer than 19 characters";
    (k == "product_id" ? in->productId : k == "instance_name" ? in->instanceName : in->nodeName) = w[1];
    return "";
  }
  if (k == "node_number" || k == "time_zone_disp" || k == "server_db2_type" || k == "clock" ||
      k == "highest_monitor_version") {
    if (std::string e = Args(w, 1, "one number"); !e.empty()) return e;
    // The default range is 0 to 2^32-1. node_number is limited to 16 bits, time_zone_disp to one
    // day either way, and highest_monitor_version to SQLM_DBMON_VERSION6 through
    // SQLM_DBMON_VERSION9_5.
    long long lo = 0, hi = 0xFFFFFFFFll;
    if (k == "node_number") hi = 0xFFFF;
    if (k == "time_zone_disp") { lo = -86400; hi = 86400; }
    if (k == "highest_monitor_version") { lo = SQLM_DBMON_VERSION6; hi = SQLM_DBMON_VERSION9_5; }
    if (!Int(w[1], lo, hi, &n)) {
      return k + " \"" + w[1] + "\" is not a number from " + std::to_string(lo) + " to " +
             std::to_string(hi);
    }
    if (k == "node_number") in->nodeNumber = static_cast<uint16_t>(n);
    else if (k == "time_zone_disp") in->timeZoneDisp = static_cast<int32_t>(n);
    else if (k == "server_db2_type") in->serverDb2Type = static_cast<uint32_t>(n);
    else if (k == "clock") in->clock = static_cast<uint32_t>(n);
    else in->faults.highestMonVersion = static_cast<uint32_t>(n);
    return "";
  }
  if (k == "credentials") {
    if (std::string e = Args(w, 2, "a user and a password"); !e.empty()) return e;
    in->user = w[1];
    in->password = w[2];
    return "";
  }
  if (k == "node") {
    if (std::string e = Args(w, 1, "a node name"); !e.empty()) return e;
    in->nodes.push_back(w[1]);
    return "";
  }
  if (k == "fail") {
    if (std::string e = Args(w, 2, "a call name and an SQL code"); !e.empty()) return e;
    bool known = false;
    // The call must be one of kCalls. A later fail line for the same call replaces the earlier
    // code.
    for (const char* c : kCalls) known = known || w[1] == c;
    if (!known) return "\"" + w[1] + "\" is not a client API call the instance answers";
    // A code of 0 is refused as well as text that is not a 32-bit number.
    if (!Int(w[2], INT32_MIN, INT32_MAX, &n) || n == 0) {
      return "SQL code \"" + w[2] + "\" is not a non-zero number";
    }
    in->faults.forced[w[1]] = static_cast<int32_t>(n);
    return "";
  }
  if (k == "switch") {
    if (std::string e = Args(w, 2, "a switch name and on or off"); !e.empty()) return e;
    int idx = -1;
    for (int i = 0; i < SQLM_NUM_GROUPS; ++i) {
      if (w[1] == kSwitchNames[i]) idx = i;
    }
    if (idx < 0) return "\"" + w[1] + "\" is not a monitor switch";
    if (w[2] != "on" && w[2] != "off") return "switch state \"" + w[2] + "\" is not on or off";
    // Indexed in kSwitchNames order. A switch never named keeps its initial value of 0.
    in->switches[idx] = w[2] == "on" ? SQLM_ON : SQLM_OFF;
    return "";
  }
  if (k == "dbm_release") {
    if (std::string e = Args(w, 1, "a release value such as 0x0a00"); !e.empty()) return e;
    if (!Int(w[1], 0, 0xFFFF, &n)) return "release \"" + w[1] + "\" is not a 16-bit number";
    in->dbmRelease = static_cast<uint16_t>(n);
    return "";
  }
  if (k == "dbm_reject_level" || k == "db_reject_level") {
    if (std::string e = Args(w, 1, "a level name (base, v5.2 ... v9.1)"); !e.empty()) return e;
    int level = LevelByName(w[1]);
    // Takes the first configuration level whose tokens are refused, for the database manager or
    // for databases.
    if (level < 0) return "\"" + w[1] + "\" is not a configuration level";
    (k == "dbm_reject_level" ? in->faults.dbmRejectLevel : in->faults.dbRejectLevel) = level;
    return "";
  }
  if (k == "dbm_fail_level" || k == "db_fail_level") {
    if (std::string e = Args(w, 2, "a level name (base, v5.2 ... v9.1) and an SQL code"); !e.empty()) {
      return e;
    }
    int level = LevelByName(w[1]);
    if (level < 0) return "\"" + w[1] + "\" is not a configuration level";
    if (!Int(w[2], INT32_MIN, INT32_MAX, &n) || n == 0) {
      return "SQL code \"" + w[2] + "\" is not a non-zero number";
    }
    (k == "dbm_fail_level" ? in->faults.dbmLevelFail : in->faults.dbLevelFail)[level] =
        static_cast<int32_t>(n);
    return "";
  }
  if (k == "dbm_cfg") {
    if (std::string e = Args(w, 2, "a token and a value"); !e.empty()) return e;
    // The token must be a number the configuration tables know. Its value is appended unchecked,
    // so the same token may be listed more than once.
    if (!Int(w[1], 0, 65535, &n) || SimFindDbmToken(static_cast<uint16_t>(n)) == nullptr) {
      return "\"" + w[1] + "\" is not a database manager configuration token";
    }
    in->dbmCfg.push_back(CfgValue(static_cast<uint16_t>(n), w[2]));
    return "";
  }
  if (k == "db_release") {
    if (std::string e = Args(w, 2, "a database and a release value"); !e.empty()) return e;
    if (!Int(w[2], 0, 0xFFFF, &n)) return "release \"" + w[2] + "\" is not a 16-bit number";
    // DbCfg creates the entry when the name is new, so db_release and db_cfg lines may come before
    // the database's group.
    DbCfg(w[1])->release = static_cast<uint16_t>(n);
    return "";
  }
  if (k == "db_cfg") {
    if (std::string e = Args(w, 3, "a database, a token and a value"); !e.empty()) return e;
    if (!Int(w[2], 0, 65535, &n) || SimFindDbToken(static_cast<uint16_t>(n)) == nullptr) {
      return "\"" + w[2] + "\" is not a database configuration token";
    }
    DbCfg(w[1])->values.push_back(CfgValue(static_cast<uint16_t>(n), w[3]));
    return "";
  }
  if (k == "directory") return Directory(w);
  if (k == "alert") {
    if (std::string e = Args(w, 6, "an object type, an id, warning, alarm, sensitivity and a formula");
        !e.empty()) {
      return e;
    }
    SimAlert a;
    if (w[1] == "dbm") a.objType = DB2ALERTCFG_OBJTYPE_DBM;
    else if (w[1] == "database") a.objType = DB2ALERTCFG_OBJTYPE_DATABASE;
    else if (w[1] == "tablespaces") a.objType = DB2ALERTCFG_OBJTYPE_TABLESPACES;
    else if (w[1] == "containers") a.objType = DB2ALERTCFG_OBJTYPE_TS_CONTAINERS;
    else return "alert object \"" + w[1] + "\" is not dbm, database, tablespaces or containers";
    long long id = 0, warn = 0, alarm = 0, sens = 0;
    // Arguments come in the order id, warning, alarm, sensitivity. Warning and alarm take any
    // signed 64-bit value; id and sensitivity take unsigned 32-bit values.
    if (!Int(w[2], 0, 0xFFFFFFFFll, &id) || !Int(w[3], INT64_MIN, INT64_MAX, &warn) ||
        !Int(w[4], INT64_MIN, INT64_MAX, &alarm) || !Int(w[5], 0, 0xFFFFFFFFll, &sens)) {
      return "alert id, warning, alarm and sensitivity must be numbers";
    }
    a.id = static_cast<uint32_t>(id);
    a.warning = warn;
    a.alarm = alarm;
    a.sensitivity = static_cast<uint32_t>(sens);
    a.formula = w[6];
    in->alerts.push_back(a);
    return "";
  }
  if (k == "fill_counters") {
    // Args with 0 accepts only the bare keyword.
    if (std::string e = Args(w, 0, "nothing"); !e.empty()) return e;
    fill = true;
    return "";
  }
  // Any other first word outside a group is an error, which stops the whole read.
  return "\"" + k + "\" is not a scenario keyword";
}

}  // namespace

std::string SimReadScenario(const std::string& path, SimInstance* inst) {
  // Only a regular file: a FIFO would hang every call waiting for a writer.
  bool notRegular = false;
  FILE* opened = FileOpenRegular(path.c_str(), &notRegular);
  // notRegular tells a path that exists but is not a regular file apart from an open failure,
  // whose reason comes from errno.
  if (opened == nullptr) {
    return path + ": cannot open the scenario file (" +
           (notRegular ? std::string("not a regular file") : std::strerror(errno)) + ")";
  }
  // Read through the descriptor checked (never opened again by name), at
  // most one byte past the largest file, which the text reader refuses.
  std::string text;
  char chunk[65536];
  size_t n = 0;
  // The size is checked before each chunk, so reading stops once the text has passed
  // kSimScenarioMaxBytes. The line reader then reports the file as too large.
  while (text.size() <= kSimScenarioMaxBytes && (n = std::fread(chunk, 1, sizeof chunk, opened)) > 0) {
    text.append(chunk, n);
  }
  // ferror is read before fclose, because the stream cannot be queried once it is closed.
  const bool failed = std::ferror(opened) != 0;
  std::fclose(opened);
  if (failed) return path + ": cannot read the scenario file";
  std::istringstream f(text);
  return SimReadScenarioText(f, path, inst);
}

namespace {

// How reading one scenario line went.
enum class ScenarioLine { kLine, kEnd, kTooLong, kFileTooLarge };

// Reads one line of `f` into `line` without its line feed, counting every
// byte taken in `*total`. Reading stops at kSimScenarioLineMax characters
// (the line is too long) or once `*total` passes kSimScenarioMaxBytes, so a
// file without line ends or without end (/dev/zero) never grows memory.
ScenarioLine ReadScenarioLine(std::istream& f, std::string* line, uint64_t* total) {
  line->clear();
  bool any = false;
  for (;;) {
    const int c = f.get();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    // The line feed counts toward the total too. This check comes before the line-feed test, so
    // the byte that passes the limit is reported even when it ends a line.
    if (++*total > kSimScenarioMaxBytes) return ScenarioLine::kFileTooLarge;
    if (c == '\n') break;
    // Reached only when a line already holds kSimScenarioLineMax characters and another arrives; a
    // line of exactly the maximum still reads.
    if (line->size() >= kSimScenarioLineMax) return ScenarioLine::kTooLong;
    line->push_back(static_cast<char>(c));
  }
  // A last line without a line feed still counts as a line; kEnd means end of input with nothing
  // read.
  return any ? ScenarioLine::kLine : ScenarioLine::kEnd;
}

}  // namespace

std::string SimReadScenarioText(std::istream& f, const std::string& path, SimInstance* inst) {
  Reader r;
  r.in = inst;
  std::string line;
  int lineNo = 0;
  uint64_t total = 0;
  for (;;) {
    const ScenarioLine got = ReadScenarioLine(f, &line, &total);
    if (got == ScenarioLine::kEnd) break;
    // Counted before the checks, so every error names its 1-based line.
    ++lineNo;
    const std::string where = path + ":" + std::to_string(lineNo) + ": ";
    if (got == ScenarioLine::kTooLong) {
      return where + "line longer than " + std::to_string(kSimScenarioLineMax) + " characters";
    }
    if (got == ScenarioLine::kFileTooLarge) {
      return where + "scenario file larger than " + std::to_string(kSimScenarioMaxBytes) + " bytes";
    }
    // Drops the carriage return of a CRLF line end, so such files read the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    std::string err = Split(line, &words);
    if (err.empty() && !words.empty()) {
      size_t depth = r.open.size();
      err = r.Line(words);
      // Line itself pushes only onto open, so the opening line is recorded here by comparing the
      // stack depth before and after.
      if (err.empty() && r.open.size() > depth) r.openLine.push_back(lineNo);
    }
    if (!err.empty()) return path + ":" + std::to_string(lineNo) + ": " + err;
  }
  // bad() tells a real input failure apart from the normal end of the text.
  if (f.bad()) return path + ":" + std::to_string(lineNo) + ": read error";
  // Only the innermost unclosed group is reported, with the line that opened it.
  if (!r.open.empty()) {
    return path + ":" + std::to_string(r.openLine.back()) + ": group \"" +
           SimGroupName(r.open.back()->element) + "\" is not closed by \"end\"";
  }
  if (r.fill) {
    uint32_t seed = 11;
    // Each top group gets its own seed: 11 plus 7919 per group, so the first gets 7930 and the
    // second 15849.
    for (SimGroup& g : inst->top) SimFillCounters(&g, seed += 7919);
  }
  return "";
}
