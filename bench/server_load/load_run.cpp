// The event-driven load: every connection is a small state machine on its thread's io_context
// (connect and handshake, write a request, read the response, pause when paced, again), so two
// threads keep 64 connections busy. Requests are assembled from parts encoded before the clock
// starts, into a buffer each connection keeps; responses are read by a parser that keeps nothing
// but the status and the body's size.
#include "bench/server_load/load_run.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "engine/random.h"

namespace fw::load {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Stream = beast::ssl_stream<tcp::socket>;
using Steady = std::chrono::steady_clock;
using ErrorCode = beast::error_code;

// A request and its response, or a reconnection, get this long before the connection is dropped.
constexpr auto kTimeout = std::chrono::seconds(10);
// The most bodies encoded ahead for a kind whose body is drawn from a large range (a login's
// player, a ranking's page): with fewer players or pages than this, every one has its body.
constexpr int64_t kPool = 16384;

enum class Kind { Static, Init, Login, Ranking, RankingMe, GiftBox, Mix };

std::optional<Kind> KindNamed(const std::string& mode) {
  if (mode == "static") return Kind::Static;
  if (mode == "init") return Kind::Init;
  if (mode == "login") return Kind::Login;
  if (mode == "ranking") return Kind::Ranking;
  if (mode == "ranking-me") return Kind::RankingMe;
  if (mode == "giftbox") return Kind::GiftBox;
  if (mode == "mix") return Kind::Mix;
  return std::nullopt;
}

int RandomIndex(engine::Random& rng, int64_t count) {
  return rng.Range(0, static_cast<int>(std::min<int64_t>(count, INT32_MAX)));
}

// The Content-Length line, the blank line and the body: the end of a POST.
std::string Tail(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Every request the run sends, in parts encoded before the clock starts: the GET of the url, the
// POST's request line and fixed headers, each session's Authorization line, and per kind the ends
// (Content-Length and body) that requests draw from.
class Requests {
 public:
  Requests(const Url& u, const std::vector<Session>& sessions, int64_t players) {
    const std::string host = "Host: " + u.host + ":" + std::to_string(u.port) + "\r\n";
    get_ = "GET " + u.path + " HTTP/1.1\r\n" + host + "\r\n";
    post_ = "POST " + u.path + " HTTP/1.1\r\n" + host + "Content-Type: application/octet-stream\r\n";
    init_ = Tail(Encode(puff::Packet::Init, puff::Init()));
    engine::Random rng(4242);
    // Logins of every player, or of a random pool of them; beside sessions (a mix), of the lower
    // half only, which holds none of the sessions' players.
    const int64_t loginPlayers = sessions.empty() ? players : std::max<int64_t>(1, players / 2);
    const int64_t logins = std::min(loginPlayers, kPool);
    for (int64_t i = 0; i < logins; ++i) {
      puff::Login login;
      login.set_platformid(PlatformID(loginPlayers <= kPool ? i : RandomIndex(rng, loginPlayers)));
      login_.push_back(Tail(Encode(puff::Packet::Login, login)));
    }
    // Pages of either ranking over the whole depth: all of them, or a random pool.
    const int64_t maxPage = std::max<int64_t>(1, players / 30);
    const puff::RANKING_TYPE totals[] = {puff::MADE_PUFF_TOT, puff::ADVENTURE_LEVEL_TOT};
    for (int64_t i = 0; i < std::min(2 * maxPage, kPool); ++i) {
      puff::Ranking r;
      r.set_type(totals[i % 2]);
      r.set_page(static_cast<int32_t>(2 * maxPage <= kPool ? i / 2 + 1 : RandomIndex(rng, maxPage) + 1));
      ranking_.push_back(Tail(Encode(puff::Packet::Ranking, r)));
    }
    for (const Session& s : sessions) {
      auth_.push_back("Authorization: Bearer " + s.token + "\r\n");
      for (puff::RANKING_TYPE type : {puff::MADE_PUFF_ME, puff::ADVENTURE_LEVEL_ME}) {
        puff::Ranking r;
        r.set_type(type);
        r.set_page(1);
        r.set_playerid(s.id);
        rankingMe_.push_back(Tail(Encode(puff::Packet::Ranking, r)));
      }
      puff::LoadGiftBox g;
      g.set_playerid(s.id);
      giftBox_.push_back(Tail(Encode(puff::Packet::LoadGiftBox, g)));
    }
  }

  // One request of `kind` (not Mix) into out, which keeps its capacity from one request to the next.
  void Build(Kind kind, engine::Random& rng, std::string& out) const {
    out.clear();
    if (kind == Kind::Static) {
      out += get_;
      return;
    }
    out += post_;
    if (kind == Kind::Init) {
      out += init_;
    } else if (kind == Kind::Login) {
      out += login_[static_cast<size_t>(RandomIndex(rng, static_cast<int64_t>(login_.size())))];
    } else {
      const auto s = static_cast<size_t>(RandomIndex(rng, static_cast<int64_t>(auth_.size())));
      out += auth_[s];
      if (kind == Kind::Ranking) {
        out += ranking_[static_cast<size_t>(RandomIndex(rng, static_cast<int64_t>(ranking_.size())))];
      } else if (kind == Kind::RankingMe) {
        out += rankingMe_[2 * s + static_cast<size_t>(rng.Range(0, 2))];
      } else {
        out += giftBox_[s];
      }
    }
  }

 private:
  std::string get_;
  std::string post_;
  std::string init_;
  std::vector<std::string> login_;
  std::vector<std::string> ranking_;
  std::vector<std::string> auth_;       // per session
  std::vector<std::string> rankingMe_;  // two per session, one for each ranking
  std::vector<std::string> giftBox_;    // per session
};

// Reads one response, keeping its status and the size of its body and nothing else.
class Reply : public http::basic_parser<false> {
 public:
  int status = 0;
  size_t bodyBytes = 0;

 private:
  void on_request_impl(http::verb, beast::string_view, beast::string_view, int, ErrorCode&) override {}
  void on_response_impl(int code, beast::string_view, int, ErrorCode&) override { status = code; }
  void on_field_impl(http::field, beast::string_view, beast::string_view, ErrorCode&) override {}
  void on_header_impl(ErrorCode&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, ErrorCode&) override {}
  size_t on_body_impl(beast::string_view body, ErrorCode&) override {
    bodyBytes += body.size();
    return body.size();
  }
  void on_chunk_header_impl(std::uint64_t, beast::string_view, ErrorCode&) override {}
  size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, ErrorCode&) override {
    bodyBytes += body.size();
    return body.size();
  }
  void on_finish_impl(ErrorCode&) override {}
};

// What the connections of a run share; written before the clock starts, read during it.
struct Plan {
  const Requests* requests = nullptr;
  Kind mode = Kind::Static;
  ssl::context* tls = nullptr;
  tcp::endpoint endpoint;
  std::string host;
  Steady::time_point deadline;
  int64_t maxRequests = 0;
  std::atomic<int64_t> issued{0};
  Steady::duration interval{};  // between one connection's requests when paced; zero when not
};

// The figures of one thread's connections (the thread's own, so never shared while it runs), and
// how many of them are still running.
struct Tally {
  std::vector<double> latencies;  // milliseconds, of the answers with status 200
  int64_t errors = 0;
  int64_t bytes = 0;
  int running = 0;
  Steady::time_point finished;            // when the last of them finished
  net::steady_timer* watchdog = nullptr;  // stopped then
};

class Connection {
 public:
  Connection(net::io_context& io, Plan& plan, Tally& tally, uint64_t seed)
      : io_(io), plan_(plan), tally_(tally), timer_(io), rng_(seed) {}

  // Connects and completes the TLS handshake, blocking: done for every connection before the clock
  // starts. A connection that fails here tries again on its first request.
  bool Open(ErrorCode& ec) {
    NewStream();
    stream_->next_layer().connect(plan_.endpoint, ec);
    if (!ec) stream_->next_layer().set_option(tcp::no_delay(true), ec);
    if (!ec) stream_->handshake(ssl::stream_base::client, ec);
    open_ = !ec;
    return open_;
  }

  // Starts the loop; when paced, the first request goes at `first`.
  void Start(Steady::time_point first) {
    next_ = first;
    ++tally_.running;
    net::post(io_, [this] { Next(); });
  }

  // The watchdog's look, once a second: a request (or reconnection) pending for longer than the
  // timeout has its socket closed, which fails it.
  void Watch(Steady::time_point now) {
    if (busy_ && now - since_ > kTimeout) {
      ErrorCode ignored;
      stream_->next_layer().close(ignored);
    }
  }

 private:
  void NewStream() {
    stream_.emplace(io_, *plan_.tls);
    // Asio asks OpenSSL to free a connection's record buffers whenever they fall empty, which
    // allocates and frees some 34 KB per request; a connection keeps its own instead.
    SSL_clear_mode(stream_->native_handle(), SSL_MODE_RELEASE_BUFFERS);
    stream_->set_verify_callback(ssl::host_name_verification(plan_.host));
    in_.clear();
  }

  // The next request, unless the time or the requests are used up; when paced, at its time. A
  // connection that falls more than a second behind its schedule starts it anew rather than
  // catching up in a burst.
  void Next() {
    if (Steady::now() >= plan_.deadline || plan_.issued.fetch_add(1, std::memory_order_relaxed) >= plan_.maxRequests) {
      if (--tally_.running == 0) {
        tally_.finished = Steady::now();
        tally_.watchdog->cancel();
      }
      return;
    }
    if (plan_.interval > Steady::duration::zero()) {
      const auto now = Steady::now();
      if (now - next_ > std::chrono::seconds(1)) next_ = now;
      const auto at = next_;
      next_ += plan_.interval;
      if (at > now) {
        timer_.expires_at(at);
        timer_.async_wait([this](ErrorCode) { Send(); });
        return;
      }
    }
    Send();
  }

  void Send() {
    busy_ = true;
    since_ = Steady::now();
    if (open_) {
      Write();
      return;
    }
    // Reconnecting, after a dropped connection or a reply that closed it. (Never from within a
    // handler of the old stream, which this replaces.)
    NewStream();
    stream_->next_layer().async_connect(plan_.endpoint, [this](ErrorCode ec) {
      if (!ec) stream_->next_layer().set_option(tcp::no_delay(true), ec);
      if (ec) return Drop();
      stream_->async_handshake(ssl::stream_base::client, [this](ErrorCode ec2) {
        if (ec2) return Drop();
        open_ = true;
        since_ = Steady::now();
        Write();
      });
    });
  }

  void Write() {
    const Kind kind = plan_.mode == Kind::Mix ? MixKind() : plan_.mode;
    plan_.requests->Build(kind, rng_, out_);
    reply_.emplace();
    reply_->eager(true);
    sent_ = Steady::now();
    net::async_write(*stream_, net::buffer(out_), [this](ErrorCode ec, size_t) {
      if (ec) return Drop();
      http::async_read(*stream_, in_, *reply_, [this](ErrorCode ec2, size_t) { Answered(ec2); });
    });
  }

  void Answered(ErrorCode ec) {
    if (ec) return Drop();
    busy_ = false;
    const double ms = std::chrono::duration<double, std::milli>(Steady::now() - sent_).count();
    if (reply_->status == 200) {
      tally_.latencies.push_back(ms);
      tally_.bytes += static_cast<int64_t>(reply_->bodyBytes);
    } else {
      ++tally_.errors;
    }
    if (reply_->keep_alive()) {
      Next();
      return;
    }
    // A reply that closes the connection is followed by a new connection, not counted as a failure.
    Close();
    net::post(io_, [this] { Next(); });
  }

  // A failed connection, request or response: counted, and the next request reconnects.
  void Drop() {
    busy_ = false;
    ++tally_.errors;
    Close();
    net::post(io_, [this] { Next(); });
  }

  void Close() {
    ErrorCode ignored;
    stream_->next_layer().close(ignored);
    open_ = false;
  }

  // The mix: what a day of players asks, most often their gift boxes and the rankings.
  Kind MixKind() {
    const int roll = rng_.Range(0, 100);
    return roll < 10   ? Kind::Init
           : roll < 20 ? Kind::Login
           : roll < 45 ? Kind::Ranking
           : roll < 70 ? Kind::RankingMe
                       : Kind::GiftBox;
  }

  net::io_context& io_;
  Plan& plan_;
  Tally& tally_;
  std::optional<Stream> stream_;
  bool open_ = false;  // connected and handshaken
  bool busy_ = false;  // a request or reconnection pending, since since_
  Steady::time_point since_;
  net::steady_timer timer_;
  beast::flat_buffer in_;
  std::optional<Reply> reply_;
  std::string out_;
  Steady::time_point sent_;
  Steady::time_point next_;
  engine::Random rng_;
};

// One client thread: its io_context, its connections and their figures. The watchdog looks at the
// connections once a second (rather than a timer per request), until all have finished.
struct Worker {
  net::io_context io{1};
  net::steady_timer watchdog{io};
  std::vector<std::unique_ptr<Connection>> connections;
  Tally tally;

  Worker() { tally.watchdog = &watchdog; }

  void Watch() {
    watchdog.expires_after(std::chrono::seconds(1));
    watchdog.async_wait([this](ErrorCode ec) {
      if (ec || tally.running == 0) return;
      const auto now = Steady::now();
      for (auto& c : connections) c->Watch(now);
      Watch();
    });
  }
};

}  // namespace

bool NeedsSessions(const std::string& mode) {
  return mode == "ranking" || mode == "ranking-me" || mode == "giftbox" || mode == "mix";
}

int RunLoad(const RunOptions& o, const std::vector<Session>& sessions) {
  const std::optional<Kind> mode = KindNamed(o.mode);
  if (!mode) {
    std::cerr << "run: unknown mode \"" << o.mode << "\"\n";
    return 2;
  }
  if (o.connections < 1 || o.threads < 1) {
    std::cerr << "run: --connections and --threads are 1 at least\n";
    return 2;
  }
  if (NeedsSessions(o.mode) && sessions.empty()) {
    std::cerr << "run: no session for the set-up\n";
    return 1;
  }
  ssl::context tls(ssl::context::tls_client);
  ErrorCode ec;
  tls.load_verify_file(o.ca, ec);
  if (ec) {
    std::cerr << "run: cannot read the authority " << o.ca << ": " << ec.message() << "\n";
    return 1;
  }
  tls.set_verify_mode(ssl::verify_peer);
  const std::string bare = o.url.host.size() > 2 && o.url.host.front() == '['
                               ? o.url.host.substr(1, o.url.host.size() - 2)
                               : o.url.host;
  net::io_context resolving;
  tcp::resolver resolver(resolving);
  const auto found = resolver.resolve(bare, std::to_string(o.url.port), ec);
  if (ec || found.empty()) {
    std::cerr << "run: cannot resolve " << o.url.host << ": " << ec.message() << "\n";
    return 1;
  }

  const Requests requests(o.url, sessions, o.players);
  Plan plan;
  plan.requests = &requests;
  plan.mode = *mode;
  plan.tls = &tls;
  plan.endpoint = *found.begin();
  plan.host = bare;
  plan.maxRequests = o.maxRequests;
  if (o.rate > 0) {
    plan.interval = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(o.connections / o.rate));
  }

  // The connections, dealt round the threads, all connected before the clock starts.
  const int threadCount = std::min(o.threads, o.connections);
  std::vector<std::unique_ptr<Worker>> workers;
  for (int t = 0; t < threadCount; ++t) {
    workers.push_back(std::make_unique<Worker>());
    workers.back()->tally.latencies.reserve(
        static_cast<size_t>(std::clamp<int64_t>(o.maxRequests / threadCount + 1, 1, 4000000)));
  }
  int unopened = 0;
  std::string firstFailure;
  for (int c = 0; c < o.connections; ++c) {
    Worker& w = *workers[static_cast<size_t>(c % threadCount)];
    w.connections.push_back(std::make_unique<Connection>(w.io, plan, w.tally, static_cast<uint64_t>(c) * 7919 + 1));
    if (!w.connections.back()->Open(ec)) {
      if (unopened++ == 0) firstFailure = ec.message();
    }
  }
  if (unopened > 0) {
    std::cerr << "run: " << unopened << " of " << o.connections << " connections not opened (" << firstFailure
              << "); they retry on their first request\n";
  }

  const auto start = Steady::now();
  plan.deadline = start + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(o.seconds));
  for (int c = 0; c < o.connections; ++c) {
    Worker& w = *workers[static_cast<size_t>(c % threadCount)];
    w.connections[static_cast<size_t>(c / threadCount)]->Start(start + plan.interval * c / o.connections);
  }
  std::vector<std::thread> threads;
  for (auto& w : workers) {
    w->Watch();
    threads.emplace_back([&io = w->io] { io.run(); });
  }
  for (auto& th : threads) th.join();
  Steady::time_point end = start;
  for (auto& w : workers) end = std::max(end, w->tally.finished);
  const double elapsed = std::chrono::duration<double>(end - start).count();

  std::vector<double> latencies;
  int64_t errors = 0;
  int64_t bytes = 0;
  for (auto& w : workers) {
    latencies.insert(latencies.end(), w->tally.latencies.begin(), w->tally.latencies.end());
    errors += w->tally.errors;
    bytes += w->tally.bytes;
  }
  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double q) {
    if (latencies.empty()) return 0.0;
    return latencies[std::min(latencies.size() - 1, static_cast<size_t>(q * static_cast<double>(latencies.size())))];
  };
  const double n = static_cast<double>(latencies.size());
  std::printf(
      "mode=%s players=%lld connections=%d requests=%zu errors=%lld rps=%.0f p50_ms=%.2f p99_ms=%.2f "
      "avg_body=%.0f\n",
      o.mode.c_str(), static_cast<long long>(o.players), o.connections, latencies.size(),
      static_cast<long long>(errors), n / elapsed, pct(0.50), pct(0.99), n > 0 ? static_cast<double>(bytes) / n : 0.0);
  return 0;
}

}  // namespace fw::load
