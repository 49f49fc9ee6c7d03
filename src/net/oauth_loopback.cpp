/*
 * Supplies the random texts, encodings and one-shot local HTTP listener for a browser sign-in.
 * Open binds a loopback port and sets the deadline, and the owner then calls Poll repeatedly. Each
 * Poll accepts waiting connections, gathers their bytes and hands a complete request head to
 * Answer, which parses it with ParseForm and replies with a small page. An answer, good or failed,
 * closes all sockets and sets done_, after which Poll returns nothing. Nothing here blocks or
 * starts a thread, so progress depends on Poll being called.
 */
#include "net/oauth_loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log.h"

namespace fw {

using engine::Log;

namespace {

// A request head longer than this is not a browser coming back with a code.
constexpr size_t kMaxHeadBytes = 16 * 1024;
// Connections held at once; more are closed as they come (nothing but the browser should call).
constexpr size_t kMaxConnections = 8;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes are kept as they stand, so "100%" comes out unchanged. Decoded characters are
// not scanned again: "%2B" gives 2 * 16 + 11 = 43, a literal '+', and not a blank.
std::string UrlDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a write to a closed connection return an error; without it SIGPIPE would
    // by default end the whole game.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the browser went away: nothing else to tell it
    sent += static_cast<size_t>(n);
  }
}

void SendPage(int fd, int status, const char* reason, const std::string& text) {
  // The page is built first because its byte count goes into Content-Length. The text enters the
  // HTML unescaped, so callers pass fixed sentences and nothing taken from the request.
  const std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Fernwick</title></head>"
                           "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\"><p>" +
                           text + "</p></body></html>";
  SendAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nConnection: close"
                  "\r\nContent-Length: " +
                  std::to_string(page.size()) + "\r\n\r\n" + page);
}

}  // namespace

std::string Base64Url(std::string_view bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to unsigned char matter: where char is signed, a byte above 127 would otherwise be
    // sign-extended and spoil the neighbouring bits.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out.push_back(digits[(v >> s) & 63]);
  }
  // One leftover byte gives two characters and two give three, with zero bits filling the last
  // one. The single byte 0xFF becomes 0xFF0000, whose top six-bit groups are 63 and 48, so the
  // text is "_w".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(digits[(v >> 18) & 63]);
    out.push_back(digits[(v >> 12) & 63]);
    if (rest == 2) out.push_back(digits[(v >> 6) & 63]);
  }
  return out;
}

engine::Result<std::string> RandomUrlSafeText(size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
    return engine::Result<std::string>::Fail("the system's random source failed");
  std::string text = Base64Url(raw);
  // Wipes the raw bytes with a call that the optimiser may not remove, as it could a plain memset
  // before the buffer is freed. The returned text is equally secret and is the caller's to
  // protect.
  OPENSSL_cleanse(raw.data(), raw.size());
  return text;
}

// Hashes the verifier's characters as sent, without decoding them first, and encodes the raw
// 32-byte digest, not its hex form, which gives 43 characters.
std::string PkceChallenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return Base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string UrlEncode(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Iterating as unsigned char keeps c >> 4 within 0 to 15 for bytes above 127. A blank becomes
  // "%20", and a UTF-8 "é" becomes "%C3%A9".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += UrlEncode(name) + "=" + UrlEncode(value);
  }
  return out;
}

// Splits at '&' and '=' before decoding, so an encoded "%26" inside a value does not end it.
// "a=1&&b" gives a = "1" and b = "": empty pairs are skipped, and a name without '=' gets an empty
// value.
std::map<std::string, std::string> ParseForm(std::string_view text) {
  std::map<std::string, std::string> out;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    out.emplace(UrlDecode(pair.substr(0, eq)), eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1)));
  }
  return out;
}

engine::Result<std::unique_ptr<LoopbackListener>> LoopbackListener::Open(std::string expectedState,
                                                                          double timeoutSeconds) {
  using R = engine::Result<std::unique_ptr<LoopbackListener>>;
  // Owned from the start, so each failure return below closes the socket through the destructor.
  std::unique_ptr<LoopbackListener> l(new LoopbackListener());
  l->listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (l->listenFd_ < 0) return R::Fail(std::string("cannot open a socket: ") + std::strerror(errno));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;  // the system picks a free port
  socklen_t len = sizeof a;
  // The order is fixed: getsockname writes the port picked by bind back into a, from which port_
  // is read.
  if (::bind(l->listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l->listenFd_, 8) != 0 ||
      ::getsockname(l->listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return R::Fail(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
  l->port_ = ntohs(a.sin_port);
  l->expectedState_ = std::move(expectedState);
  // A steady clock keeps the time-out unaffected by changes to the system's time.
  l->deadline_ = std::chrono::steady_clock::now() +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  return l;
}

LoopbackListener::~LoopbackListener() { Close(); }

// Can run twice, from Poll and again from the destructor. Clearing the list and resetting
// listenFd_ stops a second close from hitting a descriptor number that has since been reused.
void LoopbackListener::Close() {
  for (Connection& c : connections_) ::close(c.fd);
  connections_.clear();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
  done_ = true;
}

std::string LoopbackListener::RedirectUri() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

// Returning nothing means the request was not the sign-in's, so Poll drops that connection and
// keeps listening. A returned value ends the listening, even when ok is false.
std::optional<LoopbackAnswer> LoopbackListener::Answer(int fd, const std::string& head) {
  // "GET /?code=...&state=... HTTP/1.1"
  const size_t lineEnd = head.find("\r\n");
  // A request without header fields has no line break left in head; lineEnd is then npos and the
  // whole head is the line.
  const std::string line = head.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos || line.compare(0, sp1, "GET") != 0) {
    SendPage(fd, 400, "Bad Request", "This address only answers the sign-in.");
    return std::nullopt;
  }
  // For "GET /?code=abc&state=xyz HTTP/1.1", sp1 is 3 and sp2 is 24, so target is
  // "/?code=abc&state=xyz" and q is 1, leaving "/" as the path.
  const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const size_t q = target.find('?');
  if (target.substr(0, q) != "/") {
    SendPage(fd, 404, "Not Found", "Not found.");
    return std::nullopt;
  }
  const auto fields = ParseForm(q == std::string::npos ? std::string_view() : std::string_view(target).substr(q + 1));
  auto field = [&](const char* name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  LoopbackAnswer answer;
  const std::string state = field("state");
  // The state is checked before error or code is looked at, so neither is used from a request that
  // does not belong to this sign-in. Sizes must match first because CRYPTO_memcmp reads the same
  // length from both; its running time does not reveal where they differ.
  if (state.empty() || state.size() != expectedState_.size() ||
      CRYPTO_memcmp(state.data(), expectedState_.data(), state.size()) != 0) {
    answer.why = "the answer's state does not match the sign-in's";
  } else if (!field("error").empty()) {
    // The authorisation server's error code is a short keyword ("access_denied"), safe to show.
    answer.why = "the sign-in was not granted (" + field("error").substr(0, 64) + ")";
  } else if (field("code").empty()) {
    answer.why = "the answer has no authorisation code";
  } else {
    answer.ok = true;
    answer.code = field("code");
  }
  if (answer.ok)
    SendPage(fd, 200, "OK", "You are signed in to Fernwick. You can close this window and return to the game.");
  else
    SendPage(fd, 400, "Bad Request", "The sign-in to Fernwick did not complete. You can close this window.");
  return answer;
}

std::optional<LoopbackAnswer> LoopbackListener::Poll() {
  if (done_) return std::nullopt;
  // Checked before any reading, so a request that arrives after the deadline is not looked at.
  if (std::chrono::steady_clock::now() >= deadline_) {
    Close();
    return LoopbackAnswer{false, "", "the browser did not come back in time"};
  }
  for (;;) {
    // Accepted sockets do not inherit the listener's non-blocking mode on Linux, so it is
    // requested again; otherwise a silent connection would stall recv below.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    if (connections_.size() >= kMaxConnections) {
      ::close(fd);
      continue;
    }
    connections_.push_back({fd, {}});
  }
  for (size_t i = 0; i < connections_.size();) {
    Connection& c = connections_[i];
    bool drop = false;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        c.received.append(buffer, static_cast<size_t>(n));
        if (c.received.size() > kMaxHeadBytes) {
          drop = true;
          break;
        }
        continue;
      }
      // Zero means the peer has finished sending. EAGAIN means no more data for now, and the
      // connection stays for the next Poll, as it does after EINTR.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) drop = true;
      break;
    }
    // Searches everything received so far, since the blank line may be split between reads. This
    // also runs when drop is set, so a peer that sent its full head and then closed its sending
    // side still gets a reply.
    const size_t headEnd = c.received.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      std::optional<LoopbackAnswer> answer = Answer(c.fd, c.received.substr(0, headEnd));
      if (answer) {
        // Close empties connections_, which leaves c dangling, so the loop must be left at once.
        Close();
        return answer;
      }
      drop = true;
    }
    if (drop) {
      ::close(c.fd);
      // Erasing moves the next connection into position i, which is why i advances only when
      // nothing was removed.
      connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

}  // namespace fw
