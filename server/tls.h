#pragma once
// The server's certificate when none is configured: a small certificate authority of its own and a
// server certificate that it signs, made once with OpenSSL and kept in the data folder. Clients trust
// the authority's file (ca.pem); the server certificate can then be renewed without them noticing.
#include <string>
#include <vector>

#include "base/result.h"

namespace fw::server {

struct TlsFiles {
  std::string certFile;  // the server certificate (PEM)
  std::string keyFile;   // its private key (PEM, readable by the user only)
  std::string caFile;    // the authority that clients pass as their trusted certificate
  bool created = false;  // something was made on this call
};

// Makes what is missing in `dir`: the authority (valid 10 years) and a server certificate (valid
// 2 years) for `hosts` (names or IP addresses; "localhost", 127.0.0.1 and ::1 are always
// included). A server certificate that expires within 30 days, does not name every host or was
// not signed by the authority is made anew.
engine::Result<TlsFiles> EnsureServerCertificate(const std::string& dir, const std::vector<std::string>& hosts);

}  // namespace fw::server
