#pragma once
// Servers that cannot be used, on 127.0.0.1, for the driver and the transport tests: a TLS server
// that completes every handshake, reads whatever it is sent and never answers; and a port that
// refuses every connection. They show what the game does when the server is silent or gone.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "base/result.h"

namespace fw::app {

class SilentTlsServer {
 public:
  // Listens on a free port of 127.0.0.1, with a certificate authority and server certificate kept
  // in `certDir` (made there when missing).
  static engine::Result<std::unique_ptr<SilentTlsServer>> Start(const std::string& certDir);
  // Stops listening and closes every connection it holds.
  ~SilentTlsServer();
  SilentTlsServer(const SilentTlsServer&) = delete;
  SilentTlsServer& operator=(const SilentTlsServer&) = delete;

  // "https://127.0.0.1:PORT/games/fernwick/".
  std::string Url() const;
  // The authority that a client trusts to complete the handshake.
  const std::string& caFile() const { return caFile_; }
  // Connections open now, and handshakes completed since the start.
  size_t openConnections() const { return open_.load(); }
  size_t handshakes() const { return handshakes_.load(); }

 private:
  SilentTlsServer() = default;
  void Serve();

  int listenFd_ = -1;
  int wakeFd_ = -1;  // an eventfd that ends the serving thread
  int port_ = 0;
  void* ctx_ = nullptr;  // SSL_CTX*
  std::string caFile_;
  std::thread thread_;
  std::atomic<size_t> open_{0};
  std::atomic<size_t> handshakes_{0};
};

// A port of 127.0.0.1 that refuses every connection: bound but never listening, and kept bound so
// that nothing else takes it while the stand-in lives.
class ClosedPort {
 public:
  static engine::Result<std::unique_ptr<ClosedPort>> Open();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  std::string Url() const;
  int port() const { return port_; }

 private:
  ClosedPort() = default;
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace fw::app
