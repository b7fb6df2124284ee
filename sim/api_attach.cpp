// Instance attachment of the client API (sqleatin_api): the node must be one
// the instance knows, and when the instance has credentials the user and
// password must match them.
#include <cctype>
#include <cstring>
#include <string>

#include "sim/db2sim.h"
#include "sim/sim_sqlca.h"

namespace {

// Upper case without trailing blanks.
std::string Upper(const char* s) {
  std::string r(s, strnlen(s, 256));
  while (!r.empty() && r.back() == ' ') r.pop_back();
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

}  // namespace

extern "C" {

SQL_API_RC sqleatin_api(char* pNodeName, char* pUserName, char* pPassword, struct sqlca* pSqlca) {
  // A node with a scenario file of its own answers from here on.
  const std::string nodeName = pNodeName != nullptr ? Upper(pNodeName) : std::string();
  const bool ownInstance = !nodeName.empty() && Db2SimAttachNode(nodeName);
  if (!SimBeginCall("sqleatin_api", pSqlca)) return pSqlca ? pSqlca->sqlcode : kSqlNotStarted;
  const SimInstance& in = g_db2sim.inst;
  if (!nodeName.empty()) {
    const std::string& node = nodeName;
    bool known = ownInstance || node == Upper(in.instanceName.c_str());
    for (const std::string& n : in.nodes) known = known || node == Upper(n.c_str());
    if (!known) return SimSetSqlca(pSqlca, kSqlNodeNotFound, {node});
  }
  bool userGiven = pUserName != nullptr && pUserName[0] != '\0';
  if (userGiven && !in.user.empty()) {
    bool ok = Upper(pUserName) == Upper(in.user.c_str()) && pPassword != nullptr &&
              std::string(pPassword, strnlen(pPassword, 256)) == in.password;
    if (!ok) {
      g_db2sim.attached = false;
      return SimSetSqlca(pSqlca, kSqlSecurityFailed, {"24", "USERNAME AND/OR PASSWORD INVALID"});
    }
  }
  g_db2sim.attached = true;
  return kSqlOk;
}

}  // extern "C"
