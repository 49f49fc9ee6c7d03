#include "server/http_server.h"

#include <sched.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <array>
#include <atomic>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/thread_name.h"
#include "server/server_log.h"
#include "server/worker_pool.h"

namespace fw::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using ErrorCode = beast::error_code;

namespace {

constexpr uint32_t kMaxHeaderBytes = 16 * 1024;
// A connection closed after a refusal reads what the client still sends for a moment, so that
// unread bytes do not turn the close into a reset that would destroy the answer in flight.
constexpr size_t kMaxDrainBytes = 1024 * 1024;
constexpr std::chrono::seconds kDrainTime{1};

std::string_view View(beast::string_view s) { return {s.data(), s.size()}; }

// The cores this process may run on (a taskset or a container's CPU set counts), at least one.
size_t CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

class FrontConnection;

struct HttpServer::Front {
  Front(RequestHandler& h, const HttpServerConfig& c)
      : handler(h), config(c), tls(ssl::context::tls_server), acceptor(net::make_strand(ioc)), retry(acceptor.get_executor()) {}

  void Accept();
  void OnAccept(ErrorCode ec, tcp::socket socket);
  void Forget(FrontConnection* c);

  RequestHandler& handler;
  const HttpServerConfig& config;
  net::io_context ioc;
  ssl::context tls;
  tcp::acceptor acceptor;
  net::steady_timer retry;                // after a failed accept (out of descriptors, say)
  std::unique_ptr<WorkerPool> workers;    // null: the handler runs on the io threads
  std::vector<std::thread> ioThreads;
  std::atomic<size_t> open{0};
  std::atomic<bool> stopping{false};
  std::atomic<int64_t> overflowRefused{0};
  std::atomic<int64_t> accepted{0};  // connections past the cap
  std::atomic<int64_t> answered{0};  // requests answered, added by each connection as it ends
  std::chrono::steady_clock::time_point lastOverflowLog{};  // on the acceptor's strand
  std::mutex connectionsMu;
  std::unordered_map<FrontConnection*, std::weak_ptr<FrontConnection>> connections;
};

// One accepted connection, from the handshake to its close. Everything but the request handler
// runs on the connection's strand; each phase sets the deadline of the stream before it starts.
class FrontConnection : public std::enable_shared_from_this<FrontConnection> {
 public:
  FrontConnection(HttpServer::Front& front, tcp::socket&& socket, std::string peer)
      : front_(front), stream_(std::move(socket), front.tls), peer_(std::move(peer)) {}
  ~FrontConnection() {
    front_.answered.fetch_add(answered_, std::memory_order_relaxed);
    front_.Forget(this);
  }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->Handshake(); });
  }
  // From any thread: closes the connection once the request in progress (if any) is answered.
  void RequestStop() {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->OnStopRequest(); });
  }

 private:
  enum class Phase { Handshake, Idle, Reading, Handling, Writing, Closing };

  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }
  const HttpServerConfig& config() const { return front_.config; }

  void Handshake() {
    if (front_.stopping) return Drop();
    phase_ = Phase::Handshake;
    Lowest().expires_after(config().handshakeTimeout);
    stream_.async_handshake(ssl::stream_base::server,
                            [self = shared_from_this()](ErrorCode ec) { self->OnHandshake(ec); });
  }

  void OnHandshake(ErrorCode ec) {
    if (ec) return Drop();
    Lowest().expires_after(config().headerTimeout);
    ReadHeader();
  }

  // A kept-alive connection waits for the first byte of its next request under the idle deadline;
  // the headers' deadline starts with that byte.
  void WaitForRequest() {
    if (stopRequested_ || front_.stopping) return Close();
    if (buffer_.size() > 0) {
      Lowest().expires_after(config().headerTimeout);
      return ReadHeader();
    }
    phase_ = Phase::Idle;
    Lowest().expires_after(config().idleTimeout);
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](ErrorCode ec, size_t n) {
      if (ec) return self->Drop();
      self->buffer_.commit(n);
      self->Lowest().expires_after(self->config().headerTimeout);
      self->ReadHeader();
    });
  }

  void ReadHeader() {
    phase_ = Phase::Reading;
    parser_.emplace();
    parser_->body_limit(kMaxBodyBytes);
    parser_->header_limit(kMaxHeaderBytes);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](ErrorCode ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(ErrorCode ec) {
    if (ec) return OnReadError(ec);
    if (parser_->is_done()) return Route();
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      continue_.emplace(http::status::continue_, parser_->get().version());
      Lowest().expires_after(config().writeTimeout);
      http::async_write(stream_, *continue_, [self = shared_from_this()](ErrorCode wec, size_t) {
        if (wec) return self->Drop();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    Lowest().expires_after(config().bodyTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](ErrorCode ec, size_t) {
      if (ec) return self->OnReadError(ec);
      self->Route();
    });
  }

  // A deadline, a reset or a close of the client ends the connection without an answer; a request
  // that does not parse is answered 400, a body over the limit 413, and the connection closes.
  void OnReadError(ErrorCode ec) {
    if (ec == http::error::body_limit) return Refuse(413, "a body over " + std::to_string(kMaxBodyBytes) + " bytes");
    if (ec == http::error::end_of_stream || ec == http::error::partial_message) return Drop();
    if (ec.category() == http::make_error_code(http::error::bad_method).category()) {
      return Refuse(400, "a request that does not parse (" + ec.message() + ")");
    }
    Drop();
  }

  void Refuse(int status, const std::string& why) {
    LogWarning("refused (" + std::to_string(status) + "): " + why + " from " + peer_);
    Answer(status, {}, false);
  }

  // The path, then the method; only a POST to the request path reaches the handler. The body of a
  // refused request has been read, so the connection stays usable.
  void Route() {
    const auto& req = parser_->get();
    keepAlive_ = req.keep_alive();
    std::string_view target = View(req.target());
    const std::string_view path = target.substr(0, target.find('?'));
    if (path != kRequestPath) {
      LogWarning("refused (404): " + std::string(View(req.method_string())) + " of " + std::to_string(req.body().size()) +
                 " bytes");
      return Answer(404, {}, keepAlive_);
    }
    if (req.method() != http::verb::post) {
      LogWarning("refused (405): " + std::string(View(req.method_string())) + " of " + std::to_string(req.body().size()) +
                 " bytes");
      return Answer(405, {}, keepAlive_);
    }
    phase_ = Phase::Handling;
    Lowest().expires_never();
    if (!front_.workers || front_.handler.AnswersAtOnce(req.body())) return HandleOnThisThread();
    // The io context must not run out of work while the handler runs on a worker.
    auto work = std::make_shared<net::executor_work_guard<net::io_context::executor_type>>(front_.ioc.get_executor());
    front_.workers->Submit([self = shared_from_this(), work] { self->HandleOnThisThread(); });
  }

  // Runs on a worker (or the connection's strand); its state is not touched elsewhere meanwhile.
  void HandleOnThisThread() {
    const auto& req = parser_->get();
    HttpReply reply = front_.handler.Handle(req.body(), View(req[http::field::authorization]), peer_);
    net::dispatch(stream_.get_executor(), [self = shared_from_this(), status = reply.status,
                                           body = std::move(reply.body)]() mutable {
      self->Answer(status, std::move(body), self->keepAlive_);
    });
  }

  void Answer(int status, std::string body, bool keepAlive) {
    phase_ = Phase::Writing;
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    res_.emplace(static_cast<http::status>(status), version);
    res_->keep_alive(keepAlive && !stopRequested_ && !front_.stopping);
    if (status == 200) {
      res_->set(http::field::content_type, "application/octet-stream");
      res_->body() = std::move(body);
    }
    if (status == 405) res_->set(http::field::allow, "POST");
    res_->prepare_payload();
    Lowest().expires_after(config().writeTimeout);
    http::async_write(stream_, *res_, [self = shared_from_this()](ErrorCode ec, size_t) {
      if (ec) return self->Drop();
      ++self->answered_;
      const bool keep = self->res_->keep_alive();
      self->res_.reset();
      self->parser_.reset();
      self->continue_.reset();
      if (!keep) return self->Close();
      self->WaitForRequest();
    });
  }

  // After the last answer: our side of the TCP connection is shut, and what the client still
  // sends is read and dropped for a moment (see kDrainTime).
  void Close() {
    phase_ = Phase::Closing;
    ErrorCode ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
    if (front_.stopping) return Drop();
    Lowest().expires_after(kDrainTime);
    Drain();
  }

  void Drain() {
    Lowest().async_read_some(net::buffer(drain_), [self = shared_from_this()](ErrorCode ec, size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > kMaxDrainBytes) return self->Drop();
      self->Drain();
    });
  }

  void Drop() {
    ErrorCode ignored;
    Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    Lowest().close();
  }

  void OnStopRequest() {
    stopRequested_ = true;
    // Waiting on the client: end now. Handling or writing: the answer goes out first.
    if (phase_ == Phase::Handshake || phase_ == Phase::Idle || phase_ == Phase::Reading || phase_ == Phase::Closing) {
      Lowest().cancel();
    }
  }

  HttpServer::Front& front_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  std::string peer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::empty_body>> continue_;
  std::optional<http::response<http::string_body>> res_;
  std::array<char, 4096> drain_{};
  size_t drained_ = 0;
  int64_t answered_ = 0;
  Phase phase_ = Phase::Handshake;
  bool keepAlive_ = true;
  bool stopRequested_ = false;
};

void HttpServer::Front::Accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](ErrorCode ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

void HttpServer::Front::OnAccept(ErrorCode ec, tcp::socket socket) {
  if (stopping || !acceptor.is_open()) return;
  if (ec) {
    // Out of descriptors, typically: wait a moment rather than spin on the error.
    LogWarning("accepting a connection: " + ec.message());
    retry.expires_after(std::chrono::milliseconds(50));
    retry.async_wait([this](ErrorCode wec) {
      if (!wec) Accept();
    });
    return;
  }
  ErrorCode ignored;
  if (open.load() >= config.maxConnections) {
    // Over the cap: closed before any TLS work, so a flood costs the server next to nothing.
    socket.close(ignored);
    ++overflowRefused;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastOverflowLog >= std::chrono::seconds(10)) {
      lastOverflowLog = now;
      LogWarning("refused " + std::to_string(overflowRefused.exchange(0)) + " connection(s) over the cap of " +
                 std::to_string(config.maxConnections));
    }
    return Accept();
  }
  socket.set_option(tcp::no_delay(true), ignored);  // keep-alive POSTs otherwise stall on Nagle
  const tcp::endpoint peer = socket.remote_endpoint(ignored);
  ++open;
  accepted.fetch_add(1, std::memory_order_relaxed);
  auto c = std::make_shared<FrontConnection>(*this, std::move(socket), peer.address().to_string());
  {
    std::lock_guard<std::mutex> lock(connectionsMu);
    connections.emplace(c.get(), c);
  }
  c->Start();
  Accept();
}

void HttpServer::Front::Forget(FrontConnection* c) {
  {
    std::lock_guard<std::mutex> lock(connectionsMu);
    connections.erase(c);
  }
  --open;
}

HttpServer::HttpServer(Storage& storage, RequestHandler& handler, HttpServerConfig config)
    : storage_(storage), handler_(handler), config_(std::move(config)) {}

HttpServer::~HttpServer() { Stop(); }

engine::Result<int> HttpServer::Start() {
  auto front = std::make_unique<Front>(handler_, config_);
  ErrorCode ec;
  front->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                             ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                         ec);
  if (!ec) front->tls.use_certificate_chain_file(config_.certFile, ec);
  if (!ec) front->tls.use_private_key_file(config_.keyFile, ssl::context::pem, ec);
  if (ec || SSL_CTX_check_private_key(front->tls.native_handle()) != 1) {
    return engine::Result<int>::Fail("cannot use the certificate " + config_.certFile + " with its key " +
                                     config_.keyFile);
  }
  const auto listenFail = [&] {
    return engine::Result<int>::Fail("cannot listen on " + config_.bind + ":" + std::to_string(config_.port));
  };
  const net::ip::address address = net::ip::make_address(config_.bind, ec);
  if (ec) return listenFail();
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(config_.port));
  front->acceptor.open(endpoint.protocol(), ec);
  if (!ec) front->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec && config_.reusePort) {
    const int on = 1;
    if (setsockopt(front->acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) {
      return engine::Result<int>::Fail("cannot share " + config_.bind + ":" + std::to_string(config_.port) +
                                       " with other processes (SO_REUSEPORT)");
    }
  }
  if (!ec) front->acceptor.bind(endpoint, ec);
  if (!ec) front->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return listenFail();
  port_ = front->acceptor.local_endpoint(ec).port();
  if (ec) return listenFail();

  if (config_.threads > 0) front->workers = std::make_unique<WorkerPool>(config_.threads);
  front->Accept();
  const size_t ioThreads =
      config_.ioThreads > 0 ? config_.ioThreads : CoresAvailable();
  for (size_t i = 0; i < ioThreads; ++i) {
    front->ioThreads.emplace_back([f = front.get()] {
      NameThisThread("fw-io");
      f->ioc.run();
    });
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = false;
  }
  front_ = std::move(front);
  if (config_.rankRefreshSeconds > 0) upkeep_ = std::thread([this] {
    NameThisThread("fw-upkeep");
    Upkeep();
  });
  return port_;
}

void HttpServer::Upkeep() {
  using namespace std::chrono;
  auto nextSessionSweep = steady_clock::now();
  for (;;) {
    if (Status st = storage_.RefreshRankMarks(config_.rankRefreshSeconds); !st) {
      LogWarning("renewing the rank marks: " + st.error());
    }
    if (steady_clock::now() >= nextSessionSweep) {
      auto swept = storage_.DeleteExpiredSessions();
      if (!swept) LogWarning("dropping expired sessions: " + swept.error());
      nextSessionSweep = steady_clock::now() + hours(1);
    }
    std::unique_lock<std::mutex> lock(mu_);
    if (wake_.wait_for(lock, seconds(std::max<int64_t>(1, config_.rankRefreshSeconds / 3)), [this] { return stopping_; })) {
      return;
    }
  }
}

void HttpServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (upkeep_.joinable()) upkeep_.join();
  if (!front_) return;
  Front& f = *front_;
  f.stopping = true;
  net::post(f.acceptor.get_executor(), [&f] {
    ErrorCode ignored;
    f.acceptor.close(ignored);
    f.retry.cancel();
  });
  // A connection accepted after this sees `stopping` when it starts and closes itself.
  std::vector<std::shared_ptr<FrontConnection>> open;
  {
    std::lock_guard<std::mutex> lock(f.connectionsMu);
    for (auto& [raw, weak] : f.connections) {
      if (auto c = weak.lock()) open.push_back(std::move(c));
    }
  }
  for (auto& c : open) c->RequestStop();
  open.clear();
  // The io threads return once every connection has ended and no handler is running.
  for (std::thread& t : f.ioThreads) t.join();
  if (f.workers) f.workers->Stop();
  last_ = {f.accepted.load(), f.answered.load()};
  front_.reset();
}

HttpServer::Served HttpServer::served() const {
  if (!front_) return last_;
  return {front_->accepted.load(), front_->answered.load()};
}

std::string HttpServer::Url() const {
  std::string host = config_.bind;
  if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "https://" + host + ":" + std::to_string(port_) + kRequestPath;
}

}  // namespace fw::server
