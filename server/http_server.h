#pragma once
// The HTTPS front of the server (Boost.Beast on Boost.Asio, TLS by OpenSSL): one POST path,
// "/games/fernwick/"; other paths 404, other methods 405, bodies over 64 KiB 413; everything else
// goes to the request handler. A fixed pool of io threads runs every socket asynchronously (accept,
// handshake, reads, writes), each phase of a connection under its own deadline, so slow or idle
// clients cost a few kilobytes each and never a thread. The handler, which may wait on the
// database, runs on a separate fixed pool of worker threads. It also runs the background upkeep:
// renewing rank marks and dropping expired sessions.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"
#include "server/handlers.h"

namespace fw::server {

constexpr const char* kRequestPath = "/games/fernwick/";
constexpr size_t kMaxBodyBytes = 64 * 1024;

struct HttpServerConfig {
  std::string bind = "127.0.0.1";
  int port = 18082;  // 0: any free port
  std::string certFile;
  std::string keyFile;
  size_t ioThreads = 0;   // threads running the sockets; 0: one per core the process may use
  size_t threads = 16;    // worker threads running the request handler; 0: run it on the io threads
  size_t maxConnections = 10000;  // open connections at most; any further one is closed at once
  // SO_REUSEPORT on the listening socket: other processes doing the same listen on the same
  // address and port, and the kernel spreads new connections among them.
  bool reusePort = false;
  // Deadlines: the TLS handshake from the accept; a request's headers from its first byte (the
  // first request's from the handshake); its body from the end of its headers; a kept-alive
  // connection's wait for its next request; the writing of an answer.
  std::chrono::milliseconds handshakeTimeout{10000};
  std::chrono::milliseconds headerTimeout{10000};
  std::chrono::milliseconds bodyTimeout{20000};
  std::chrono::milliseconds idleTimeout{30000};
  std::chrono::milliseconds writeTimeout{10000};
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
  // What this server has done so far: connections accepted (past the cap), and requests answered
  // on connections that have ended (all of them once stopped).
  struct Served {
    int64_t connections = 0;
    int64_t requests = 0;
  };
  Served served() const;

  struct Front;  // the sockets, their threads and the worker pool (http_server.cpp)

 private:
  void Upkeep();

  Storage& storage_;
  RequestHandler& handler_;
  HttpServerConfig config_;
  std::unique_ptr<Front> front_;
  std::thread upkeep_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int port_ = 0;
  Served last_;  // the totals of the front stopped last
};

}  // namespace fw::server
