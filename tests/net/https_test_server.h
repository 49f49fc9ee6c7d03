#pragma once
// A small HTTPS server on 127.0.0.1 for the transport tests: cpp-httplib with a throw-away
// self-signed certificate made with OpenSSL, recording every request it receives.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fw::testing {

// Writes a self-signed certificate for 127.0.0.1 and localhost and its key as PEM files; the
// certificate doubles as the certificate authority file a client trusts.
inline bool MakeSelfSignedCertificate(const std::string& certPath, const std::string& keyPath, long serial) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = key && cert;
  if (ok) {
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("fernwick-test"), -1,
                               -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      ok = ok && ext && X509_add_ext(cert, ext, -1) == 1;
      if (ext) X509_EXTENSION_free(ext);
    }
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
  }
  if (ok) {
    FILE* c = std::fopen(certPath.c_str(), "wb");
    FILE* k = std::fopen(keyPath.c_str(), "wb");
    ok = c && k && PEM_write_X509(c, cert) == 1 && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

// What the server saw of one request.
struct SeenRequest {
  std::string path;
  std::string body;
  httplib::Headers headers;
  int remotePort = 0;
};

// A gate that a request handler waits at until the test opens it (or a generous bound passes, so a
// failing test never hangs the server).
class Gate {
 public:
  void Open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

class HttpsTestServer {
 public:
  using Handler = std::function<void(const SeenRequest&, httplib::Response&)>;

  HttpsTestServer(const std::string& certPath, const std::string& keyPath)
      : server_(std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str())) {
    server_->set_tcp_nodelay(true);
    server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      SeenRequest seen{req.path, req.body, req.headers, req.remote_port};
      Handler h;
      {
        std::lock_guard lock(m_);
        seen_.push_back(seen);
        h = handler_;
      }
      if (h) h(seen, res);
    });
    if (!server_->is_valid()) return;
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() before the listening loop has begun would be missed and the loop would never end, so
    // the server counts as started only once it runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server_->is_running()) port_ = -1;
  }
  ~HttpsTestServer() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  bool ok() const { return port_ > 0; }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/games/fernwick/"; }
  void SetHandler(Handler h) {
    std::lock_guard lock(m_);
    handler_ = std::move(h);
  }
  std::vector<SeenRequest> Seen() {
    std::lock_guard lock(m_);
    return seen_;
  }

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex m_;
  Handler handler_;
  std::vector<SeenRequest> seen_;
};

}  // namespace fw::testing
