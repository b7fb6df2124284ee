// SQL codes of the simulated instance: their SQLSTATEs, message texts and
// SQLSTATE texts, the sqlca filler, and the two message calls
// sqlaintp_api and sqlogstt.
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/db2sim.h"
#include "sim/sim_sqlca.h"

namespace {

// One SQL code the instance answers with. In the text, &1, &2 stand for the
// error tokens.
struct SqlMessage {
  // The SQL code as sqlcode carries it: negative for errors, positive for warnings. SimMessageText
  // and sqlaintp_api pick the N or W suffix from the sign.
  int32_t code;
  // Five characters. SimSetSqlca copies them without a terminator into sqlca.sqlstate, and
  // sqlogstt can look them up in kStates.
  const char* sqlstate;
  const char* text;
};

// FindMessage searches this linearly, so a code listed twice answers with its first entry. A code
// not listed gets SQLSTATE 00000 and the generic text of sqlaintp_api.
const SqlMessage kMessages[] = {
    {kSqlNoData, "02000", "No row was found for FETCH, UPDATE or DELETE; or the result of a "
                          "query is an empty table."},
    {kSqlBufferFull, "01004", "The Database System Monitor output buffer is full. The buffer "
                              "must be larger to hold the whole snapshot."},
    {kSqlNoMonData, "01000", "The Database System Monitor returned no data."},
    {kSqlDirScanEnd, "02000", "There are no more entries in the directory scan."},
    {kSqlBadMonParm, "22531", "The Database System Monitor input parameter \"&1\" is not "
                              "valid."},
    {kSqlBadCfgToken, "22530", "The configuration parameter token \"&1\" is not valid for "
                               "this release of the database manager."},
    {kSqlSecurityFailed, "08001", "Security processing failed with reason \"&1\" (\"&2\")."},
    {kSqlDbNotFound, "42705", "The database alias name or database name \"&1\" could not be "
                              "found."},
    {kSqlNodeNotFound, "42720", "The node name \"&1\" was not found in the node directory."},
    {kSqlNoDirectory, "58031", "The database directory cannot be found on the indicated file "
                               "system (\"&1\")."},
    {kSqlNotStarted, "57019", "No start database manager command was issued."},
    {kSqlBadParameter, "22533", "The \"&1\" parameter is not valid."},
    {kSqlNoAuthority, "42501", "The authorization ID does not have the authority to perform "
                               "the requested command or operation."},
};

// SQLSTATE texts: whole states first, then classes (two characters).
struct StateText {
  // Either a five-character SQLSTATE or a two-character class. sqlogstt tries the whole state
  // first, then the class formed by the first two characters.
  const char* state;
  const char* text;
};
// For example, 01004 finds its own entry. 22531 has no entry of its own, so it falls back to class
// 22, "Data exception."
const StateText kStates[] = {
    {"00000", "Execution of the operation was successful."},
    {"01004", "The value of a string was truncated when assigned to another string data type "
              "with a shorter length."},
    {"02000", "One of the following exceptions occurred: no row was found, or the end of the "
              "data was reached."},
    {"08001", "The application requester is unable to establish the connection."},
    {"42705", "An undefined database name or alias was detected."},
    {"57019", "The statement was not successful because of a problem with a resource."},
    {"01", "Warning."},
    {"02", "No data."},
    {"08", "Connection exception."},
    {"22", "Data exception."},
    {"42", "Syntax error or access rule violation."},
    {"57", "Resource not available or operator intervention."},
};

// Returns the first entry with this code, or nullptr. Callers turn nullptr into 00000 or into the
// not-available text.
const SqlMessage* FindMessage(int32_t code) {
  for (const SqlMessage& m : kMessages) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

// The n-th token (0-based) of an sqlerrmc: tokens are separated by 0xFF.
std::string Token(const char* tokens, int length, int n) {
  // Copies exactly `length` bytes, so sqlerrmc needs no terminator and may hold zero bytes.
  std::string all(tokens, static_cast<size_t>(length));
  size_t start = 0;
  // Skips n separators; with too few separators the result is empty. Example: tokens A\xFFB with n
  // 1 start at B.
  for (int i = 0; i < n; ++i) {
    size_t ff = all.find('\xFF', start);
    if (ff == std::string::npos) return "";
    start = ff + 1;
  }
  // The last token has no separator after it, so it runs to the end of the copied bytes.
  size_t end = all.find('\xFF', start);
  return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Breaks `text` into lines of at most `width` characters at blanks (0: no
// breaks); every line ends with a line feed.
std::string Wrap(const std::string& text, int width) {
  // A width of 0 keeps the whole text on one line. Both message calls reject negative widths
  // before they get here.
  if (width <= 0) return text + "\n";
  std::string out, line;
  size_t i = 0;
  while (i < text.size()) {
    // Each blank ends a word. Runs of blanks give empty words, which are dropped, so spacing
    // collapses to single blanks.
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    std::string word = text.substr(i, j - i);
    i = j + 1;
    if (word.empty()) continue;
    // A word wider than the line is emitted in width-sized pieces, each on its own line, after any
    // pending line. Example: width 4 and ABCDEFGHIJ give ABCD and EFGH, then IJ continues as an
    // ordinary word.
    while (static_cast<int>(word.size()) > width) {  // a word longer than a line
      if (!line.empty()) {
        out += line + "\n";
        line.clear();
      }
      out += word.substr(0, static_cast<size_t>(width)) + "\n";
      word.erase(0, static_cast<size_t>(width));
    }
    if (line.empty()) {
      line = word;
    } else if (static_cast<int>(line.size() + 1 + word.size()) <= width) {
      line += " " + word;
    } else {
      out += line + "\n";
      line = word;
    }
  }
  // Empty or all-blank text gives an empty string with no line feed.
  if (!line.empty()) out += line + "\n";
  return out;
}

// Copies `text` into a caller's buffer of `size` bytes with a terminating zero.
// Returns the length copied, or -1 when the buffer holds nothing.
int CopyOut(const std::string& text, char* buf, short size) {
  // The size is a short, as in the API. A size below 1 leaves no room even for the terminator.
  if (size < 1) return -1;
  size_t n = text.size();
  // Truncates so that text plus terminator fit. Example: size 5 and a 9-character text copy 4
  // characters and return 4.
  if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

// The SQLSTATE of a code, or 00000 for any code not in kMessages, including 0.
const char* SimSqlstateOf(int32_t code) {
  const SqlMessage* m = FindMessage(code);
  return m ? m->sqlstate : "00000";
}

int32_t SimSetSqlca(struct sqlca* ca, int32_t code, std::initializer_list<std::string> tokens) {
  // A null sqlca is accepted, and the code is still returned, so a caller can return the result of
  // this call directly.
  if (ca == nullptr) return code;
  // Clearing the whole area first makes every field not set below, such as sqlerrd, read as zero.
  std::memset(ca, 0, sizeof *ca);
  std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
  ca->sqlcabc = static_cast<int32_t>(sizeof *ca);
  ca->sqlcode = code;
  std::string joined;
  bool first = true;
  // Joins the tokens with 0xFF separators, the form that Token and sqlaintp_api read back.
  for (const std::string& t : tokens) {
    if (!first) joined += '\xFF';
    first = false;
    joined += t;
  }
  // Joined tokens longer than sqlerrmc are cut at its size. sqlerrml records the length actually
  // stored, with no terminator.
  if (joined.size() > sizeof ca->sqlerrmc) joined.resize(sizeof ca->sqlerrmc);
  std::memcpy(ca->sqlerrmc, joined.data(), joined.size());
  ca->sqlerrml = static_cast<int16_t>(joined.size());
  std::memcpy(ca->sqlerrp, "SQLSIM09", 8);
  std::memset(ca->sqlwarn, ' ', sizeof ca->sqlwarn);
  // Positive codes other than no data set sqlwarn[0] to W. Errors and no data leave it blank.
  if (code > 0 && code != kSqlNoData) ca->sqlwarn[0] = 'W';
  std::memcpy(ca->sqlstate, SimSqlstateOf(code), 5);
  return code;
}

bool SimMessageText(int32_t code, const char* tokens, int tokenLength, std::string* out) {
  const SqlMessage* m = FindMessage(code);
  if (m == nullptr) return false;
  // The number prints without its sign, padded to four digits: -204 prints as SQL0204N and 100 as
  // SQL0100W.
  int32_t a = code < 0 ? -code : code;
  char head[24];
  std::snprintf(head, sizeof head, "SQL%04d%c  ", static_cast<int>(a), code < 0 ? 'N' : 'W');
  std::string text = head;
  for (const char* p = m->text; *p; ++p) {
    // Only &1 and &2 are placeholders. They take the first and second 0xFF-separated token, or
    // nothing when that token is absent; any other & is copied as is.
    if (p[0] == '&' && (p[1] == '1' || p[1] == '2')) {
      text += Token(tokens, tokenLength, p[1] - '1');
      ++p;
    } else {
      text += *p;
    }
  }
  // The not-started message also carries the reason the instance's setup recorded in loadError.
  if (code == kSqlNotStarted && !g_db2sim.loadError.empty()) {
    text += " The simulated DB2 instance could not be set up: " + g_db2sim.loadError;
  }
  *out = text;
  return true;
}

extern "C" {

SQL_API_RC sqlaintp_api(char* pBuffer, short BufferSize, short LineWidth,
                        const char* pMsgFileName, struct sqlca* pSqlca) {
  // The return values follow the order of the checks: null buffer -6, negative size or width -4,
  // zero size -1, null sqlca -5, sqlcode 0 -2, other message file -3. A non-negative result is the
  // length copied.
  if (pBuffer == nullptr) return -6;
  if (BufferSize < 0 || LineWidth < 0) return -4;
  if (BufferSize == 0) return -1;
  // The buffer is emptied before the later checks, so on those failures the caller finds an empty
  // string.
  pBuffer[0] = '\0';
  if (pSqlca == nullptr) return -5;
  if (pSqlca->sqlcode == 0) return -2;
  if (pMsgFileName == nullptr || std::strcmp(pMsgFileName, "db2sql.mo") != 0) return -3;
  // sqlerrml is clamped to 0 through the size of sqlerrmc, so token reads stay within the field.
  int len = pSqlca->sqlerrml;
  if (len < 0) len = 0;
  if (len > static_cast<int>(sizeof pSqlca->sqlerrmc)) len = sizeof pSqlca->sqlerrmc;
  std::string text;
  // A code without a message still gets a line with the same SQLnnnnN or SQLnnnnW head.
  if (!SimMessageText(pSqlca->sqlcode, pSqlca->sqlerrmc, len, &text)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "SQL%04d%c  Message text for this SQL code is not available.",
                  static_cast<int>(pSqlca->sqlcode < 0 ? -pSqlca->sqlcode : pSqlca->sqlcode),
                  pSqlca->sqlcode < 0 ? 'N' : 'W');
    text = buf;
  }
  // Wraps the text to LineWidth, then cuts it to the buffer; the result is the number of
  // characters copied.
  return CopyOut(Wrap(text, LineWidth), pBuffer, BufferSize);
}

SQL_API_RC sqlogstt(char* pBuffer, short BufferSize, short LineWidth, char* pSqlstate) {
  if (pBuffer == nullptr) return -6;
  if (BufferSize < 0 || LineWidth < 0) return -4;
  if (BufferSize == 0) return -1;
  pBuffer[0] = '\0';
  if (pSqlstate == nullptr) return -2;
  // Five characters, or a terminated two-character class.
  std::string state(pSqlstate, strnlen(pSqlstate, 5));
  if (state.size() != 5 && state.size() != 2) return -2;
  for (char c : state) {
    // Only digits and upper-case letters pass, so a lower-case state returns -2 with an empty
    // buffer.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return -2;
  }
  const char* text = nullptr;
  for (const StateText& s : kStates) {
    // A later match overwrites an earlier one. With no duplicate states in the table, this is the
    // single exact match.
    if (state == s.state) text = s.text;
  }
  // With no whole-state entry, the class decides. Example: 22531 gives the text of 22.
  if (text == nullptr) {
    std::string cls = state.substr(0, 2);
    for (const StateText& s : kStates) {
      if (cls == s.state) text = s.text;
    }
  }
  // A state whose whole form and class are both unknown returns -2, leaving the buffer empty.
  if (text == nullptr) return -2;
  return CopyOut(Wrap("SQLSTATE " + state + ": " + text, LineWidth), pBuffer, BufferSize);
}

}  // extern "C"
