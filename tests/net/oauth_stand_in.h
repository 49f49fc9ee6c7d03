/*
 * Runs an HTTPS server on its own thread and plays the far side of a sign-in for a client under
 * test. The token handler checks a request, then either refuses it or issues a numbered access
 * token; the user-info and API handlers accept just the token issued last. A test sets the
 * expected values and modes, lets the client talk to the addresses from Url, then reads the
 * recorded problems, tokens and counters. Handlers run on server threads, so one mutex guards the
 * lists, and the modes and counters are atomic.
 */
#pragma once
// A stand-in of an OAuth token endpoint, an OpenID user-info endpoint and one API resource, over
// HTTPS on 127.0.0.1 (cpp-httplib with a throw-away certificate). It checks every request it gets
// (method, path, content type, form fields, the Bearer token) and writes what it finds wrong into
// `problems`; the token endpoint can answer success, 400, 401, 500, garbage, or stall.
#include <openssl/sha.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/https_test_server.h"
#include "net/oauth_loopback.h"

namespace fw::testing {

class OAuthStandIn {
 public:
  enum class TokenMode { Ok, BadRequest, InvalidGrant, Unauthorized, ServerError, Garbage, Stall };
  enum class ApiMode { Ok, RejectOnce, RejectAlways };

  static constexpr const char* kClientId = "stand-in-client";
  static constexpr const char* kCode = "stand-in-code-7f3a";
  static constexpr const char* kSubject = "subject-1042";

  OAuthStandIn(const std::string& cert, const std::string& key)
      : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())) {
    // One request a connection: the client's idle connections then never hold the server's stop.
    server_->set_keep_alive_max_count(1);
    server_->Post("/token", [this](const httplib::Request& q, httplib::Response& r) { Token(q, r); });
    server_->Get("/userinfo", [this](const httplib::Request& q, httplib::Response& r) { UserInfo(q, r); });
    server_->Get("/api/thing", [this](const httplib::Request& q, httplib::Response& r) { Api(q, r); });
    // The system picks a free port, and it is bound before the thread starts, so Url is right as
    // soon as the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~OAuthStandIn() {
    // The gate opens first: a handler still held in Stall would keep a server worker busy, and the
    // join below would wait for it without end.
    stall.Open();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string Url(const char* path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

  // Set by the test before the requests it answers.
  std::atomic<TokenMode> tokenMode{TokenMode::Ok};
  std::atomic<ApiMode> apiMode{ApiMode::Ok};
  std::atomic<int> expiresIn{3600};
  std::string expectedChallenge;  // the code_challenge of the authorisation address
  std::string expectedSecret;     // the client secret the client must send (empty: none at all)
  std::string refreshToken = "stand-in-refresh-token-51";
  Gate stall;  // a stalled token request waits here

  std::vector<std::string> Problems() {
    std::lock_guard lock(m_);
    return problems_;
  }
  int tokenRequests() { return tokenRequests_.load(); }
  int apiRequests() { return apiRequests_.load(); }
  // Every access token handed out, oldest first.
  std::vector<std::string> Issued() {
    std::lock_guard lock(m_);
    return issued_;
  }
  // The Bearer tokens the API resource was sent, oldest first.
  std::vector<std::string> ApiTokens() {
    std::lock_guard lock(m_);
    return apiTokens_;
  }

 private:
  // Takes m_ itself, and std::mutex is not recursive, so it must not be called with the lock held.
  void Problem(const std::string& p) {
    std::lock_guard lock(m_);
    problems_.push_back(p);
  }
  // Returns the text after the seven characters of the prefix, or an empty string when the header
  // is missing or uses another scheme.
  std::string Bearer(const httplib::Request& q) {
    const std::string h = q.get_header_value("Authorization");
    return h.rfind("Bearer ", 0) == 0 ? h.substr(7) : "";
  }
  // Issuing a new token makes the older ones stale; before the first issue no token passes, not
  // even an empty one.
  bool Current(const std::string& token) {
    std::lock_guard lock(m_);
    return !issued_.empty() && token == issued_.back();
  }

  void Token(const httplib::Request& q, httplib::Response& r) {
    ++tokenRequests_;
    // The checks record and go on, so one request can add several problems and still gets the
    // answer of the chosen mode.
    if (q.get_header_value("Content-Type") != "application/x-www-form-urlencoded") Problem("token: content type");
    auto form = ParseForm(q.body);
    auto field = [&](const char* n) { return form.count(n) ? form[n] : std::string("<missing>"); };
    if (field("client_id") != kClientId) Problem("token: client_id " + field("client_id"));
    // With no secret expected the field must be absent altogether: even an empty client_secret
    // counts as a problem.
    if (expectedSecret.empty() ? form.count("client_secret") != 0 : field("client_secret") != expectedSecret)
      Problem("token: client_secret");
    const std::string grant = field("grant_type");
    if (grant == "authorization_code") {
      if (field("code") != kCode) Problem("token: code");
      if (field("redirect_uri").rfind("http://127.0.0.1:", 0) != 0) Problem("token: redirect_uri");
      const std::string verifier = field("code_verifier");
      if (verifier.size() < 43 || verifier.size() > 128 ||
          verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~") !=
              std::string::npos)
        Problem("token: code_verifier is not 43-128 unreserved characters");
      // PKCE's S256 rule: the verifier's SHA-256 digest in base64url form must equal the challenge
      // sent earlier with the authorisation address.
      unsigned char digest[SHA256_DIGEST_LENGTH];
      SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
      if (Base64Url(std::string(reinterpret_cast<char*>(digest), sizeof digest)) != expectedChallenge)
        Problem("token: code_verifier does not match the challenge");
    } else if (grant == "refresh_token") {
      if (field("refresh_token") != refreshToken) Problem("token: refresh_token");
    } else {
      Problem("token: grant_type " + grant);
    }
    auto refuse = [&r](int status, const char* body, const char* type) {
      r.status = status;
      r.set_content(body, type);
    };
    switch (tokenMode.load()) {
      case TokenMode::Ok: break;
      case TokenMode::BadRequest: return refuse(400, R"({"error":"invalid_request"})", "application/json");
      case TokenMode::InvalidGrant: return refuse(400, R"({"error":"invalid_grant"})", "application/json");
      case TokenMode::Unauthorized: return refuse(401, R"({"error":"invalid_client"})", "application/json");
      case TokenMode::ServerError: return refuse(500, "oops", "text/plain");
      case TokenMode::Garbage: return refuse(200, "{\"access_tok", "application/json");
      case TokenMode::Stall: stall.Wait(); return refuse(503, "", "text/plain");
    }
    std::string access;
    {
      std::lock_guard lock(m_);
      access = "stand-in-access-" + std::to_string(issued_.size() + 1) + "-c91e";
      issued_.push_back(access);
    }
    std::string body = R"({"access_token":")" + access + R"(","token_type":"Bearer","expires_in":)" +
                       std::to_string(expiresIn.load());
    // Only the code exchange hands out a refresh token; after a refresh the client has to keep the
    // one it has.
    if (grant == "authorization_code") body += R"(,"refresh_token":")" + refreshToken + "\"";
    r.set_content(body + "}", "application/json");
  }

  void UserInfo(const httplib::Request& q, httplib::Response& r) {
    if (!Current(Bearer(q))) {
      Problem("userinfo: not the current access token");
      return void(r.status = 401);
    }
    r.set_content(std::string(R"({"sub":")") + kSubject + R"(","email":"x@example.org"})", "application/json");
  }

  void Api(const httplib::Request& q, httplib::Response& r) {
    // Taken once, so that parallel requests each see their own number; RejectOnce below refuses
    // just number 1, counted from the construction of this object and not from the change of mode.
    const int n = ++apiRequests_;
    const std::string token = Bearer(q);
    {
      std::lock_guard lock(m_);
      // Recorded before the decision, so refused requests are listed too, with an empty string
      // where no Bearer token came.
      apiTokens_.push_back(token);
    }
    const ApiMode mode = apiMode.load();
    if (mode == ApiMode::RejectAlways || (mode == ApiMode::RejectOnce && n == 1) || !Current(token))
      return void(r.status = 401);
    r.set_content("thing-body", "text/plain");
  }

  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> problems_, issued_, apiTokens_;
  std::atomic<int> tokenRequests_{0}, apiRequests_{0};
};

}  // namespace fw::testing
