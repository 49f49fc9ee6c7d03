// The HTTPS front under slow, idle and many connections, over real sockets on 127.0.0.1: raw TCP
// peers that never speak or trickle bytes, OpenSSL peers that finish the handshake and then
// trickle their headers or body, and ordinary keep-alive clients beside them.
#include <arpa/inet.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/tls.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

const std::string kInit("\x08\xE6\x07\xB2\x3E\x00", 6);

// A plain TCP connection to the server, blocking, closed with the object.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
    const int one = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A server that never answers fails the test instead of hanging it.
    const timeval wait{10, 0};
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~RawConnection() { Close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool SendByte(char c) { return fd_ >= 0 && send(fd_, &c, 1, MSG_NOSIGNAL) == 1; }

  // True while the server keeps the connection: nothing, or only data (a TLS session ticket),
  // waiting to be read, and no end of stream or reset.
  bool StillOpen() const {
    char buf[4096];
    for (;;) {
      const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  // Waits up to `limit` for the server to close the connection (end of stream or reset).
  bool ClosedWithin(milliseconds limit) const {
    const auto end = Steady::now() + limit;
    while (Steady::now() < end) {
      if (!StillOpen()) return true;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return false;
  }

 private:
  int fd_ = -1;
};

// A connection whose TLS handshake is done (the server's certificate is not checked: these peers
// test the front, not the trust), on which the test then writes what it likes.
class TlsConnection {
 public:
  explicit TlsConnection(int port) : raw_(port) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(ctx_);
    if (!raw_.ok() || !ssl_) return;
    SSL_set_fd(ssl_, raw_.fd());
    shaken_ = SSL_connect(ssl_) == 1;
  }
  ~TlsConnection() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
  }
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  bool ok() const { return shaken_; }
  bool Send(const std::string& bytes) {
    return shaken_ && SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
  }
  // Reads until `needle` has arrived (or the stream ends).
  bool ReadUntil(const std::string& needle) {
    std::string got;
    char buf[4096];
    while (got.find(needle) == std::string::npos) {
      const int n = SSL_read(ssl_, buf, sizeof buf);
      if (n <= 0) return false;
      got.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  RawConnection& raw() { return raw_; }

 private:
  RawConnection raw_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool shaken_ = false;
};

std::string InitRequest(const std::string& extraHeaders = "") {
  return "POST /games/fernwick/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n" +
         extraHeaders + "Content-Length: " + std::to_string(kInit.size()) + "\r\n\r\n" + kInit;
}

class FrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A refused connection is written to after the server closed it.
    signal(SIGPIPE, SIG_IGN);
    db_ = TestDb::Open(Backend::Sqlite);
    ASSERT_NE(db_, nullptr);
    auto tls = EnsureServerCertificate(dir_.path() + "/tls", {});
    ASSERT_TRUE(tls.ok()) << tls.error();
    tls_ = tls.value();
    handler_ = std::make_unique<RequestHandler>(db_->storage(), db_->clockPtr());
    // Long deadlines unless a test shortens one: only the one under test may close a connection.
    config_.port = 0;
    config_.certFile = tls_.certFile;
    config_.keyFile = tls_.keyFile;
    config_.ioThreads = 2;
    config_.threads = 2;
    config_.rankRefreshSeconds = 0;
    config_.handshakeTimeout = config_.headerTimeout = config_.bodyTimeout = config_.idleTimeout = milliseconds(60000);
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }

  void StartServer() {
    server_ = std::make_unique<HttpServer>(db_->storage(), *handler_, config_);
    auto port = server_->Start();
    ASSERT_TRUE(port.ok()) << port.error();
    port_ = port.value();
  }

  std::unique_ptr<httplib::SSLClient> Client() const {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
    c->set_ca_cert_path(tls_.caFile.c_str());
    c->enable_server_certificate_verification(true);
    c->set_keep_alive(true);
    c->set_connection_timeout(2, 0);
    c->set_read_timeout(2, 0);
    c->set_write_timeout(2, 0);
    return c;
  }

  // One Init on a new connection; true when answered 200 with an InitResult (within the client's
  // two-second time-out). `ms` gets the time it took.
  bool InitAnswered(double* ms = nullptr) const {
    auto c = Client();
    const auto t0 = Steady::now();
    auto r = c->Post(kRequestPath, kInit, "application/octet-stream");
    if (ms) *ms = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
    return r && r->status == 200 && DecodeReply(r->body).type() == puff::Packet::InitResult;
  }

  TempDir dir_;
  std::unique_ptr<TestDb> db_;
  TlsFiles tls_;
  std::unique_ptr<RequestHandler> handler_;
  HttpServerConfig config_;
  std::unique_ptr<HttpServer> server_;
  int port_ = 0;
};

// A thread that sends every peer its next byte every `period` until it is stopped.
class Trickler {
 public:
  template <class SendNext>
  Trickler(milliseconds period, SendNext sendNext) {
    thread_ = std::thread([this, period, sendNext] {
      while (!stop_) {
        sendNext();
        ++rounds_;
        const auto until = Steady::now() + period;
        while (!stop_ && Steady::now() < until) std::this_thread::sleep_for(milliseconds(10));
      }
    });
  }
  ~Trickler() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int rounds() const { return rounds_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> rounds_{0};
  std::thread thread_;
};

TEST_F(FrontTest, SlowAndIdleConnectionsLeaveOtherClientsServed) {
  // Two io threads and two workers against 72 held connections: a thread per connection would
  // leave nothing for the ordinary client.
  StartServer();
  std::vector<std::unique_ptr<RawConnection>> idle, slowHandshakes;
  std::vector<std::unique_ptr<TlsConnection>> slowHeaders;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(idle.back()->ok());
  }
  for (int i = 0; i < 16; ++i) {
    slowHandshakes.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(slowHandshakes.back()->ok());
    slowHeaders.push_back(std::make_unique<TlsConnection>(port_));
    ASSERT_TRUE(slowHeaders.back()->ok());
  }
  // The start of a TLS record of a ClientHello, and of the request's headers, a byte at a time.
  const std::string hello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
  const std::string headers = InitRequest();
  size_t next = 0;
  Trickler trickle(milliseconds(2000), [&] {
    for (auto& c : slowHandshakes) c->SendByte(hello[next % hello.size()]);
    for (auto& c : slowHeaders) c->Send(std::string(1, headers[next % 40]));
    ++next;
  });
  while (trickle.rounds() < 2) std::this_thread::sleep_for(milliseconds(10));

  // Ordinary clients, each on a new connection (the 73rd and later), answered while the slow ones
  // are held. The latency goes to the test's record; the bound is the client's time-out.
  double worst = 0;
  for (int i = 0; i < 5; ++i) {
    double ms = 0;
    EXPECT_TRUE(InitAnswered(&ms)) << "Init " << i;
    worst = std::max(worst, ms);
  }
  RecordProperty("init_worst_ms", std::to_string(worst));
  std::printf("Init beside 72 slow and idle connections: worst %.1f ms of 5\n", worst);
  trickle.Stop();

  int held = 0;
  for (auto& c : idle) held += c->StillOpen();
  for (auto& c : slowHandshakes) held += c->StillOpen();
  for (auto& c : slowHeaders) held += c->raw().StillOpen();
  EXPECT_EQ(held, 72) << "the slow and idle connections were still held when the others were answered";
}

TEST_F(FrontTest, AThousandConnectionsOpenAtOnceAreEachServed) {
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_cur < 4096) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (files.rlim_cur < 2200) GTEST_SKIP() << "needs 2,200 descriptors, has " << files.rlim_cur;
  StartServer();
  constexpr int kThreads = 8;
  constexpr int kEach = 125;
  std::atomic<int> answered{0};
  std::atomic<int> heldOpen{0};
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Every client keeps its connection until all of them have been answered.
      std::vector<std::unique_ptr<httplib::SSLClient>> mine;
      for (int i = 0; i < kEach; ++i) {
        mine.push_back(Client());
        mine.back()->set_read_timeout(20, 0);
        mine.back()->set_connection_timeout(20, 0);
        auto r = mine.back()->Post(kRequestPath, kInit, "application/octet-stream");
        if (r && r->status == 200 && DecodeReply(r->body).type() == puff::Packet::InitResult) ++answered;
      }
      ++done;
      while (done < kThreads) std::this_thread::sleep_for(milliseconds(10));
      for (auto& c : mine) heldOpen += c->is_socket_open() > 0;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered.load(), kThreads * kEach);
  EXPECT_EQ(heldOpen.load(), kThreads * kEach) << "all of them were open together";
}

TEST_F(FrontTest, EachDeadlineClosesASlowClient) {
  struct Case {
    const char* what;
    milliseconds HttpServerConfig::*deadline;
    // Sets the connection up to the phase under test; then `trickle` is sent a byte at a time.
    bool tls;
    std::string before;
    std::string trickle;
  };
  const std::string body(100, '\x08');
  const Case cases[] = {
      {"the handshake", &HttpServerConfig::handshakeTimeout, false, "", std::string("\x16\x03\x01\x02\x00\x01\x00", 7)},
      {"the headers", &HttpServerConfig::headerTimeout, true, "", InitRequest()},
      {"the body", &HttpServerConfig::bodyTimeout, true,
       "POST /games/fernwick/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n", body},
      {"a kept-alive connection's wait", &HttpServerConfig::idleTimeout, true, InitRequest(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (server_) server_->Stop();
    config_.handshakeTimeout = config_.headerTimeout = config_.bodyTimeout = config_.idleTimeout = milliseconds(60000);
    config_.*c.deadline = milliseconds(800);
    StartServer();
    std::unique_ptr<TlsConnection> tls;
    std::unique_ptr<RawConnection> raw;
    RawConnection* peer = nullptr;
    if (c.tls) {
      tls = std::make_unique<TlsConnection>(port_);
      ASSERT_TRUE(tls->ok());
      if (!c.before.empty()) {
        ASSERT_TRUE(tls->Send(c.before));
      }
      if (c.deadline == &HttpServerConfig::idleTimeout) {
        ASSERT_TRUE(tls->ReadUntil("\r\n\r\n")) << "answered first";
      }
      peer = &tls->raw();
    } else {
      raw = std::make_unique<RawConnection>(port_);
      ASSERT_TRUE(raw->ok());
      peer = raw.get();
    }
    // A byte every 200 ms keeps the connection busy but never finishes the phase.
    size_t sent = 0;
    Trickler trickle(milliseconds(200), [&] {
      if (sent >= c.trickle.size()) return;
      if (tls) {
        tls->Send(c.trickle.substr(sent, 1));
      } else {
        raw->SendByte(c.trickle[sent]);
      }
      ++sent;
    });
    EXPECT_TRUE(peer->ClosedWithin(milliseconds(10000))) << "closed at its deadline, not the others' minute";
    trickle.Stop();
    EXPECT_TRUE(InitAnswered()) << "the server goes on";
  }
}

TEST_F(FrontTest, TheConnectionCapClosesTheOverflowAtOnce) {
  config_.maxConnections = 4;
  StartServer();
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(held.back()->ok());
  }
  RawConnection over(port_);
  ASSERT_TRUE(over.ok());
  // Its handshake deadline is a minute away: a close now is the cap's.
  EXPECT_TRUE(over.ClosedWithin(milliseconds(5000))) << "the fifth is closed at once";
  EXPECT_FALSE(InitAnswered()) << "so is any other while four are open";
  for (auto& c : held) EXPECT_TRUE(c->StillOpen()) << "the four are kept";

  held.pop_back();  // one leaves; a place is free once the server has seen it go
  bool served = false;
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    served = InitAnswered();
    if (!served) std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_TRUE(served);
}

}  // namespace
}  // namespace fw::server::testing
