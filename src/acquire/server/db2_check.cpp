// The DB2 set-up check: each step one client call and one line.
#include "acquire/server/db2_check.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "acquire/server/snap_request.h"
#include "platform/db2/db2_calls.h"

namespace {

// DB2's text for the sqlca's code, on one line ("SQL1092N ..." or the code).
std::string MessageOf(const sqlca& ca) {
  char text[1024];
  sqlca copy = ca;
  // The call takes a non-const area, so it works on a copy, and its width is 0 here where
  // check_error passes 80.
  const int n = sqlaintp_api(text, sizeof text, 0, "db2sql.mo", &copy);
  std::string line = "SQLCODE " + std::to_string(ca.sqlcode);
  // A positive length takes DB2's text, cut to one byte less than the buffer; otherwise the
  // fallback stays, for example "SQLCODE -1092".
  if (n > 0) line = std::string(text, static_cast<size_t>(n) < sizeof text ? n : sizeof text - 1);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Every non-negative code passes, so positive warnings count as success too, where check_error
// accepts only 0 and 100.
bool Ok(const sqlca& ca) { return ca.sqlcode == 0 || ca.sqlcode == 100 || ca.sqlcode > 0; }

// A release level word (release in the high byte) as text.
std::string ReleaseText(uint16_t level) {
  char text[32];
  // For example, a level of 2560 gives "0x0a00".
  std::snprintf(text, sizeof text, "0x%04x", level);
  return text;
}

std::string Trim(const char* field, size_t room) {
  // strnlen stops at `room` bytes, so a fixed field filled to the end without a NUL still ends;
  // trailing blanks and NULs are then dropped.
  std::string s(field, strnlen(field, room));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// These are in the index order of the recording groups that sqlmon fills below.
constexpr const char* kSwitchNames[SQLM_NUM_GROUPS] = {"UOW",  "STATEMENT", "TABLE",    "BUFFERPOOL",
                                                       "LOCK", "SORT",      "TIMESTAMP"};

}  // namespace

// The checks run in order: client, release, attach, snapshot, switches, then databases. Only a
// missing client or a failed attach returns early, with the lines gathered so far.
Db2CheckResult CheckDb2Setup(const Db2CheckRequest& request) {
  Db2CheckResult r;
  const Db2Client& client = TheDb2Client();
  if (!client.ok()) {
    r.lines.push_back("client: " + client.error());
    return r;
  }
  r.clientPath = client.path();
  uint16_t release = 0;
  sqlfupd item{SQLF_KTN_RELEASE, reinterpret_cast<char*>(&release)};
  sqlca ca{};
  // A failed release query does not stop the check; the line says "unknown" with DB2's message,
  // and clientRelease stays "".
  sqlfxsys(1, &item, &ca);
  if (Ok(ca)) r.clientRelease = ReleaseText(release);
  r.lines.push_back("client: " + client.Describe() + ", release level " +
                    (Ok(ca) ? r.clientRelease : "unknown (" + MessageOf(ca) + ")"));

  if (request.node.empty()) {
    r.lines.push_back("attach: none needed (the local instance; -NODE names a cataloged one)");
  } else {
    ca = sqlca{};
    sqleatin_api(const_cast<char*>(request.node.c_str()), const_cast<char*>(request.user.c_str()),
                 const_cast<char*>(request.password.c_str()), &ca);
    if (!Ok(ca)) {
      r.lines.push_back("attach: to " + request.node + " failed: " + MessageOf(ca));
      return r;
    }
    r.lines.push_back("attach: to " + request.node +
                      (request.user.empty() ? "" : " as " + request.user) + ": ok");
  }

  // The instance snapshot: the server's identity, and whether this user may take one.
  constexpr uint32_t kRoom = 64 * 1024;
  std::unique_ptr<char[]> buffer(new char[kRoom]);
  sqlma_one object;
  FillSnapRequest(object, kSnapDb2, nullptr);
  sqlm_collected collected{};
  ca = sqlca{};
  sqlmonss(SQLM_DBMON_VERSION2, nullptr, SnapRequestOf(object), kRoom, buffer.get(), &collected, &ca);
  // Authority is tested first so the line can name the authorities needed; a full buffer still
  // counts as allowed, since the server answered the request.
  if (ca.sqlcode == kSqlNoAuthority) {
    r.lines.push_back("snapshot: not allowed: " + MessageOf(ca) +
                      " (a snapshot needs SYSMON, SYSMAINT, SYSCTRL or SYSADM authority)");
  } else if (!Ok(ca) && ca.sqlcode != kSqlBufferFull) {
    r.lines.push_back("snapshot: failed: " + MessageOf(ca));
  } else {
    r.snapshotAllowed = true;
    r.lines.push_back("server: product " + Trim(collected.server_prdid, sizeof collected.server_prdid) +
                      ", instance " +
                      Trim(collected.server_instance_name, sizeof collected.server_instance_name) +
                      ", monitor data version " + std::to_string(collected.server_version));
  }

  sqlm_recording_group groups[SQLM_NUM_GROUPS] = {};
  // Every group is held, so the call reads the current switch states into output_state without
  // setting them.
  for (sqlm_recording_group& g : groups) g.input_state = SQLM_HOLD;
  ca = sqlca{};
  sqlmon(SQLM_DBMON_VERSION2, nullptr, groups, &ca);
  if (Ok(ca)) {
    std::string line = "switches:";
    for (int i = 0; i < SQLM_NUM_GROUPS; ++i) {
      line += std::string(i == 0 ? " " : ", ") + kSwitchNames[i] +
              (groups[i].output_state == SQLM_ON ? " on" : " off");
    }
    r.lines.push_back(line);
  } else {
    r.lines.push_back("switches: unknown: " + MessageOf(ca));
  }
  // This line follows the switches line, even though the snapshot was tried before them.
  if (r.snapshotAllowed) r.lines.push_back("snapshot: allowed");

  for (const std::string& db : request.databases) {
    uint16_t dbRelease = 0;
    sqlfupd dbItem{SQLF_DBTN_RELEASE, reinterpret_cast<char*>(&dbRelease)};
    ca = sqlca{};
    sqlfxdb(const_cast<char*>(db.c_str()), 1, &dbItem, &ca);
    // databasesKnown only ever goes from true to false, and every database still gets its own
    // line.
    if (!Ok(ca)) r.databasesKnown = false;
    r.lines.push_back("database " + db + ": " +
                      (Ok(ca) ? "known, release level " + ReleaseText(dbRelease)
                              : "not usable: " + MessageOf(ca)));
  }
  return r;
}
