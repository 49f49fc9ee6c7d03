#pragma once
// The pieces of an installed application's browser sign-in: random texts for the code verifier
// and the state, the verifier's S256 challenge, form and query encoding, and the one-shot listener
// on 127.0.0.1 that the browser is sent back to with the authorisation code.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace fw {

// `bytes` bytes from the system's cryptographic random source as unpadded base64url text
// (32 bytes give 43 characters). Fails when the source does.
engine::Result<std::string> RandomUrlSafeText(size_t bytes);
// Unpadded base64url of the bytes.
std::string Base64Url(std::string_view bytes);
// The S256 code challenge of a verifier: base64url(SHA-256(verifier)).
std::string PkceChallenge(std::string_view verifier);
// Percent-encodes everything but the unreserved characters.
std::string UrlEncode(std::string_view text);
// name=value pairs joined with '&', both percent-encoded (a query or a form body).
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);
// The pairs of a query or form body, decoded ('+' is a blank); a name given twice keeps the first.
std::map<std::string, std::string> ParseForm(std::string_view text);

// What the browser brought back.
struct LoopbackAnswer {
  bool ok = false;
  std::string code;  // the authorisation code when ok
  std::string why;   // why not, for the log and the caller (never the code)
};

// Listens on a free port of 127.0.0.1 for the browser's one request to "/". Non-blocking: Poll
// accepts and reads what has arrived and returns at once. The request that carries the answer
// gets a short page and ends the listener; other paths (a browser asking for an icon) get 404 and
// leave it listening; so does a connection that sends nothing. After the time-out the answer is
// a failure.
class LoopbackListener {
 public:
  static engine::Result<std::unique_ptr<LoopbackListener>> Open(std::string expectedState, double timeoutSeconds);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT/".
  std::string RedirectUri() const;
  // The answer once the browser has come back (or the time-out has passed), else nothing. After an
  // answer the listener is closed and Poll gives nothing more.
  std::optional<LoopbackAnswer> Poll();

 private:
  struct Connection {
    int fd = -1;
    std::string received;
  };
  LoopbackListener() = default;
  // The answer to a complete request head, and the page sent back; nothing for another path.
  std::optional<LoopbackAnswer> Answer(int fd, const std::string& head);
  void Close();

  int listenFd_ = -1;
  int port_ = 0;
  std::string expectedState_;
  std::chrono::steady_clock::time_point deadline_;
  std::vector<Connection> connections_;
  bool done_ = false;
};

}  // namespace fw
