// The exporter's web configuration file (--web.config.file), in the format
// of Prometheus's exporters:
//
//   tls_server_config:
//     cert_file: server.crt       # PEM certificate (chain)
//     key_file: server.key        # its PEM private key
//   basic_auth_users:
//     alice: $2b$10$...           # bcrypt hash of alice's password
//
// Relative file names are taken from the configuration file's directory.
// Passwords are checked with the system's crypt(3) (libcrypt: $2b$ bcrypt,
// also $6$ and $y$).
#pragma once
#include <map>
#include <string>

namespace exporter {

struct WebConfig {
  std::string certFile;  // both set: the exporter answers over TLS only
  std::string keyFile;
  std::map<std::string, std::string> users;  // user -> password hash; empty: no authentication
};

// Reads `path` into *config; "" or "FILE:LINE: what is wrong".
std::string ReadWebConfig(const std::string& path, WebConfig* config);

// True when the Authorization header `authorization` ("Basic ...") names a
// user of `users` with a password matching its hash.
bool BasicAuthAccepted(const std::map<std::string, std::string>& users, const std::string& authorization);

}  // namespace exporter
