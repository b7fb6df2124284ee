// The web configuration file and the basic authentication it asks for.
#include "exporter/web_config.h"

#include <crypt.h>
#include <strings.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace exporter {

namespace {

// Strips only spaces and tabs; a line of nothing else becomes "" and is skipped by the caller.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A YAML scalar without its quotes.
std::string Unquoted(const std::string& v) {
  // Quotes are removed only when the same quote mark opens and closes the text, so a lone quote or
  // mixed quotes stay as they are.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

std::string Beside(const std::string& base, const std::string& file) {
  if (file.empty() || file[0] == '/') return file;
  const size_t slash = base.rfind('/');
  return slash == std::string::npos ? file : base.substr(0, slash + 1) + file;
}

// Standard base64 (RFC 4648) to bytes; false when malformed.
bool DecodeBase64(const std::string& in, std::string* out) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Unpadded base64 (length not a multiple of 4) is refused outright.
  if (in.size() % 4 != 0) return false;
  out->clear();
  for (size_t i = 0; i < in.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = in[i + k];
      // '=' counts as padding only in the last group and only in its third or fourth place; any
      // character after a pad fails the pad > 0 check below.
      if (c == '=' && i + 4 == in.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else {
        if (pad > 0) return false;
        v[k] = value(c);
        if (v[k] < 0) return false;
      }
    }
    // Four 6-bit values make 24 bits, giving three bytes; one pad drops the last byte and two pads
    // drop the last two.
    const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out->push_back(static_cast<char>(n >> 16));
    if (pad < 2) out->push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out->push_back(static_cast<char>(n & 0xFF));
  }
  return true;
}

// Equal texts, compared in a time that does not depend on where they differ.
bool SameText(const std::string& a, const std::string& b) {
  // Texts of different lengths return at once; only equal-length texts go through the full loop.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Every byte is visited and differences are ORed together, so the loop never stops early.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string ReadWebConfig(const std::string& path, WebConfig* config) {
  std::ifstream in(path);
  if (!in) return path + ": cannot be read";
  std::string section;
  std::string line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // The limit is checked on the raw line, before a trailing '\r' is removed.
    if (line.size() > 4096) return where + "line too long";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return where + "expected KEY: VALUE";
    const std::string key = Unquoted(Trim(text.substr(0, colon)));
    const std::string value = Unquoted(Trim(text.substr(colon + 1)));
    // Indentation is judged on the untrimmed line: column-0 lines open a section, indented ones
    // are keys of the last section opened.
    const bool indented = line[0] == ' ' || line[0] == '\t';
    if (!indented) {
      if (!value.empty()) return where + "'" + key + "' takes indented keys below it";
      if (key != "tls_server_config" && key != "basic_auth_users") {
        return where + "unknown section '" + key + "' (tls_server_config, basic_auth_users)";
      }
      section = key;
      continue;
    }
    if (section.empty()) return where + "indented key outside a section";
    if (value.empty()) return where + "'" + key + "' has no value";
    if (section == "tls_server_config") {
      if (key == "cert_file") {
        config->certFile = Beside(path, value);
      } else if (key == "key_file") {
        config->keyFile = Beside(path, value);
      } else {
        return where + "unknown key '" + key + "' of tls_server_config (cert_file, key_file)";
      }
    } else {
      // Stored values are crypt(3) hashes, which begin with '$'; a plain-text password is refused
      // here.
      if (value[0] != '$') return where + "the password of " + key + " must be a crypt(3) hash such as $2b$...";
      if (!config->users.emplace(key, value).second) return where + "user " + key + " given twice";
    }
  }
  // TLS needs both files or neither; one alone makes the whole configuration fail.
  if (config->certFile.empty() != config->keyFile.empty()) {
    return path + ": tls_server_config needs both cert_file and key_file";
  }
  for (const std::string& f : {config->certFile, config->keyFile}) {
    if (!f.empty() && !std::ifstream(f)) return path + ": cannot read " + f;
  }
  return "";
}

// The header must read "Basic " in any letter case, then base64 of "user:password"; headers over
// 1024 characters are refused before any decoding.
bool BasicAuthAccepted(const std::map<std::string, std::string>& users, const std::string& authorization) {
  // The scheme name is case-insensitive (as every HTTP authentication scheme is).
  const std::string scheme = "Basic ";
  if (authorization.size() > 1024 || authorization.size() < scheme.size() ||
      strncasecmp(authorization.c_str(), scheme.c_str(), scheme.size()) != 0) {
    return false;
  }
  std::string pair;
  if (!DecodeBase64(Trim(authorization.substr(scheme.size())), &pair)) return false;
  // Split at the first colon, so the user name cannot contain ':' but the password can.
  const size_t colon = pair.find(':');
  if (colon == std::string::npos) return false;
  auto it = users.find(pair.substr(0, colon));
  if (it == users.end()) return false;
  const std::string password = pair.substr(colon + 1);
  // Each call gets its own zeroed crypt_data, so crypt_r keeps no state shared between worker
  // threads.
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  // The stored hash is passed as the setting, so crypt_r hashes the offered password with the same
  // method and salt; a match reproduces the stored text exactly.
  const char* hashed = crypt_r(password.c_str(), it->second.c_str(), data.get());
  // crypt_r answers a string starting '*' when it cannot hash.
  return hashed != nullptr && hashed[0] != '*' && SameText(hashed, it->second);
}

}  // namespace exporter
