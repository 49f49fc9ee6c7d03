#include "server/http_server.h"

#include <httplib.h>

#include <chrono>

#include "server/server_log.h"

namespace fw::server {

HttpServer::HttpServer(Storage& storage, RequestHandler& handler, HttpServerConfig config)
    : storage_(storage), handler_(handler), config_(std::move(config)) {}

HttpServer::~HttpServer() { Stop(); }

engine::Result<int> HttpServer::Start() {
  server_ = std::make_unique<httplib::SSLServer>(config_.certFile.c_str(), config_.keyFile.c_str());
  if (!server_->is_valid()) {
    server_.reset();
    return engine::Result<int>::Fail("cannot use the certificate " + config_.certFile + " with its key " +
                                     config_.keyFile);
  }
  httplib::SSLServer& s = *server_;
  // Without it keep-alive POSTs stall on Nagle's algorithm against delayed ACKs.
  s.set_tcp_nodelay(true);
  s.set_payload_max_length(kMaxBodyBytes);
  s.set_keep_alive_max_count(100000);
  s.set_keep_alive_timeout(config_.keepAliveSeconds);
  s.set_read_timeout(10, 0);
  s.set_write_timeout(10, 0);
  const size_t threads = config_.threads == 0 ? 1 : config_.threads;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

  // Every path and method has a handler, so that a refused request's body is read before the
  // answer: left unread, it would be taken for the next request on a kept-alive connection.
  s.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
    if (req.path != kRequestPath) {
      res.status = 404;
      return;
    }
    if (req.body.size() > kMaxBodyBytes) {  // a chunked body that grew past the limit
      res.status = 413;
      return;
    }
    HttpReply reply = handler_.Handle(req.body, req.get_header_value("Authorization"), req.remote_addr);
    res.status = reply.status;
    if (reply.status == 200) res.set_content(reply.body, "application/octet-stream");
  });
  const auto notPost = [](const httplib::Request& req, httplib::Response& res) {
    if (req.path != kRequestPath) {
      res.status = 404;
      return;
    }
    res.status = 405;
    res.set_header("Allow", "POST");
  };
  s.Get(".*", notPost);
  s.Put(".*", notPost);
  s.Patch(".*", notPost);
  s.Delete(".*", notPost);
  s.Options(".*", notPost);
  // Every refusal of the HTTP layer is logged once (the handler logs its own).
  s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (res.status == 404 || res.status == 405 || res.status == 413 || (res.status == 400 && req.path != kRequestPath)) {
      LogWarning("refused (" + std::to_string(res.status) + "): " + req.method + " of " +
                 std::to_string(req.body.size()) + " bytes");
    }
  });

  const int port = config_.port == 0 ? s.bind_to_any_port(config_.bind) : (s.bind_to_port(config_.bind, config_.port) ? config_.port : -1);
  if (port <= 0) {
    server_.reset();
    return engine::Result<int>::Fail("cannot listen on " + config_.bind + ":" + std::to_string(config_.port));
  }
  port_ = port;
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the listener runs would be lost, so Start returns only once it runs.
  for (int waited = 0; !server_->is_running() && waited < 5000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (config_.rankRefreshSeconds > 0) upkeep_ = std::thread([this] { Upkeep(); });
  return port;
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
  if (server_) server_->stop();
  if (listener_.joinable()) listener_.join();
  if (upkeep_.joinable()) upkeep_.join();
  server_.reset();
}

std::string HttpServer::Url() const {
  std::string host = config_.bind;
  if (host == "0.0.0.0" || host.empty()) host = "127.0.0.1";
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "https://" + host + ":" + std::to_string(port_) + kRequestPath;
}

}  // namespace fw::server
