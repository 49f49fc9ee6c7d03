#pragma once
// The HTTPS front of the server (cpp-httplib with OpenSSL): one POST path, "/games/fernwick/";
// other paths 404, other methods 405, bodies over 64 KiB 413; everything else goes to the request
// handler. It also runs the background upkeep: renewing rank marks and dropping expired sessions.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"
#include "server/handlers.h"

namespace httplib {
class SSLServer;
}

namespace fw::server {

constexpr const char* kRequestPath = "/games/fernwick/";
constexpr size_t kMaxBodyBytes = 64 * 1024;

struct HttpServerConfig {
  std::string bind = "127.0.0.1";
  int port = 18082;  // 0: any free port
  std::string certFile;
  std::string keyFile;
  size_t threads = 16;            // request threads; each keeps one connection while it is open
  int keepAliveSeconds = 5;
  int64_t rankRefreshSeconds = 30;  // 0: no background upkeep
};

class HttpServer {
 public:
  HttpServer(Storage& storage, RequestHandler& handler, HttpServerConfig config);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts serving on threads of its own; gives the port bound.
  engine::Result<int> Start();
  // Stops accepting, finishes the requests in progress and joins every thread. Safe to call twice.
  void Stop();
  // "https://HOST:PORT/games/fernwick/" once started.
  std::string Url() const;
  int port() const { return port_; }

 private:
  void Upkeep();

  Storage& storage_;
  RequestHandler& handler_;
  HttpServerConfig config_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread listener_;
  std::thread upkeep_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int port_ = 0;
};

}  // namespace fw::server
