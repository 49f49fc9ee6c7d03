/*
 * Two local HTTPS endpoints that accept no useful request: one handshakes and then stays silent,
 * the other has a bound port that nobody listens on. Start prepares the certificate, TLS context,
 * listening socket and wake eventfd before it starts the thread, so Serve finds every field set.
 * From then on the connections belong to that thread alone, and other threads see its progress
 * through two atomic counters. The destructor wakes and joins the thread before it closes anything
 * the thread uses.
 */
#include "app/server_stand_ins.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "server/tls.h"

namespace fw::app {

using engine::Log;
using engine::Result;

namespace {

constexpr const char* kPath = "/games/fernwick/";

std::string LoopbackUrl(int port) { return "https://127.0.0.1:" + std::to_string(port) + kPath; }

// A socket of 127.0.0.1 bound to a free port; -1 (and `error`) when that fails.
int BindLoopback(int& port, std::string& error) {
  // Non-blocking, because Serve accepts in a loop until accept4 fails; a blocking socket would
  // stall the thread there once the queue is empty.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return error = std::string("socket: ") + std::strerror(errno), -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The zeroed address leaves sin_port at 0, so the kernel picks a free port and getsockname reads
  // back which one.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    // The message is built before close, which may change errno.
    error = std::string("bind: ") + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// One accepted connection: its handshake first, then reading (and forgetting) all it is sent.
struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  bool shaken = false;
  // What poll waits for next; step switches it to POLLOUT when TLS has to write before it can go
  // on.
  short events = POLLIN;
};

}  // namespace

Result<std::unique_ptr<SilentTlsServer>> SilentTlsServer::Start(const std::string& certDir) {
  using R = Result<std::unique_ptr<SilentTlsServer>>;
  auto files = server::EnsureServerCertificate(certDir, {});
  if (!files) return R::Fail("silent server: " + files.error());
  std::unique_ptr<SilentTlsServer> s(new SilentTlsServer());
  s->caFile_ = files->caFile;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  // Stored before any check, so an early return lets the destructor free the context.
  s->ctx_ = ctx;
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, files->certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, files->keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    return R::Fail("silent server: the certificate " + files->certFile + " does not load");
  std::string error;
  s->listenFd_ = BindLoopback(s->port_, error);
  if (s->listenFd_ < 0) return R::Fail("silent server: " + error);
  if (::listen(s->listenFd_, SOMAXCONN) != 0) return R::Fail(std::string("silent server: listen: ") + std::strerror(errno));
  s->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->wakeFd_ < 0) return R::Fail(std::string("silent server: eventfd: ") + std::strerror(errno));
  // The object lives on the heap, so this pointer stays valid when the unique_ptr is moved to the
  // caller, and the destructor joins the thread before the object goes.
  SilentTlsServer* raw = s.get();
  s->thread_ = std::thread([raw] { raw->Serve(); });
  Log::Info("silent server listens at " + s->Url());
  return R(std::move(s));
}

SilentTlsServer::~SilentTlsServer() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) != sizeof one) Log::Error("silent server: cannot wake its thread");
    thread_.join();
  }
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string SilentTlsServer::Url() const { return LoopbackUrl(port_); }

void SilentTlsServer::Serve() {
  auto* ctx = static_cast<SSL_CTX*>(ctx_);
  std::vector<Connection> connections;
  auto close = [](Connection& c) {
    SSL_free(c.ssl);
    ::close(c.fd);
    // Marks the entry for the erase_if in the main loop.
    c.fd = -1;
  };
  // Moves one connection on as far as it goes without waiting; false when it has ended.
  auto step = [&](Connection& c) {
    // Runs until OpenSSL asks to wait: decrypted bytes can sit inside the SSL object, where poll
    // on the socket would not report them.
    for (;;) {
      int r;
      if (!c.shaken) {
        r = SSL_accept(c.ssl);
        if (r == 1) {
          c.shaken = true;
          ++handshakes_;
          continue;
        }
      } else {
        char buffer[4096];
        r = SSL_read(c.ssl, buffer, sizeof buffer);
        if (r > 0) continue;  // read and never answered
      }
      const int e = SSL_get_error(c.ssl, r);
      if (e == SSL_ERROR_WANT_READ) return c.events = POLLIN, true;
      if (e == SSL_ERROR_WANT_WRITE) return c.events = POLLOUT, true;
      // SSL_get_error also looks at the thread's error queue, so leftovers of this connection
      // could spoil the verdict on the next one.
      ERR_clear_error();
      return false;  // the peer closed, or gave up
    }
  };
  std::vector<pollfd> polled;
  for (;;) {
    // Rebuilt each round with two fixed slots in front, so connection i is at polled[i + 2].
    polled.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
    for (const Connection& c : connections) polled.push_back({c.fd, c.events, 0});
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      Log::Error(std::string("silent server: poll: ") + std::strerror(errno));
      break;
    }
    if (polled[0].revents) break;
    for (size_t i = 0; i < connections.size(); ++i)
      if (polled[i + 2].revents && !step(connections[i])) close(connections[i]);
    // Erased after the loop above, since removing entries during it would shift the indexes away
    // from their poll slots.
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    if (polled[1].revents & POLLIN) {
      for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        Connection c{fd, SSL_new(ctx)};
        if (!c.ssl) {
          ::close(fd);
          continue;
        }
        SSL_set_fd(c.ssl, fd);
        SSL_set_accept_state(c.ssl);
        // Stepped at once, because the client's first bytes may already have arrived; this also
        // sets the events to poll for.
        if (step(c)) connections.push_back(c);
        else close(c);
      }
    }
    // Counts connections still in their handshake too, and is refreshed once per round.
    open_ = connections.size();
  }
  for (Connection& c : connections) close(c);
  open_ = 0;
}

Result<std::unique_ptr<ClosedPort>> ClosedPort::Open() {
  using R = Result<std::unique_ptr<ClosedPort>>;
  std::unique_ptr<ClosedPort> p(new ClosedPort());
  std::string error;
  // No listen follows, so the system itself refuses connections to this port.
  p->fd_ = BindLoopback(p->port_, error);
  if (p->fd_ < 0) return R::Fail("closed port: " + error);
  return R(std::move(p));
}

ClosedPort::~ClosedPort() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ClosedPort::Url() const { return LoopbackUrl(port_); }

}  // namespace fw::app
