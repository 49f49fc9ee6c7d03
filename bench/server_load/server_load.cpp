// fernwick-server-load: seeds a server database with many players, and drives a running server (or
// a static HTTPS server for comparison) with keep-alive connections, reporting requests per second
// and latency percentiles. Every run is bounded in requests and in time, and targets the loopback
// address given.
//
//   fernwick-server-load seed --db DB --players N
//   fernwick-server-load run --url https://127.0.0.1:PORT/PATH --ca FILE --mode MODE --players N
//                        [--connections 64] [--threads 2] [--seconds 10] [--max-requests 1000000]
//                        [--setup 2000] [--rate REQUESTS_PER_SECOND]
//       MODE: init | login | ranking | ranking-me | giftbox | mix (all five, as a game's day) |
//             static (GET of the url)
//       --threads: the client's event-loop threads, the connections dealt among them
//       --rate: paced to that many requests per second in all (default: as fast as answered)
//   fernwick-server-load rank-cost --db DB [--samples 200]
//   fernwick-server-load sizes --url ... --ca FILE   (the body sizes of the five replies)
//
// The timed run is load_run.cpp's; the untimed set-up (the logins it needs, `sizes`) uses
// cpp-httplib's blocking client.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>

#include "bench/server_load/load_common.h"
#include "bench/server_load/load_run.h"
#include "engine/random.h"
#include "server/storage/storage.h"

using namespace fw::server;
using fw::load::Encode;
using fw::load::ParseUrl;
using fw::load::PlatformID;
using fw::load::Session;
using fw::load::Url;
using Steady = std::chrono::steady_clock;

namespace {

std::map<std::string, std::string> Options(int argc, char** argv, int from) {
  std::map<std::string, std::string> o;
  for (int i = from; i + 1 < argc; i += 2) o[argv[i]] = argv[i + 1];
  return o;
}

int64_t Int(const std::map<std::string, std::string>& o, const std::string& k, int64_t d) {
  auto it = o.find(k);
  return it == o.end() ? d : std::stoll(it->second);
}

std::string Str(const std::map<std::string, std::string>& o, const std::string& k) {
  auto it = o.find(k);
  return it == o.end() ? std::string() : it->second;
}

std::unique_ptr<httplib::SSLClient> Connect(const Url& u, const std::string& ca) {
  auto c = std::make_unique<httplib::SSLClient>(u.host, u.port);
  c->set_ca_cert_path(ca.c_str());
  c->enable_server_certificate_verification(true);
  c->set_keep_alive(true);
  c->set_tcp_nodelay(true);
  c->set_read_timeout(10, 0);
  return c;
}

std::unique_ptr<Storage> OpenDb(const std::string& name, size_t pool) {
  StorageOptions o;
  o.poolSize = pool;
  auto s = OpenStorage(name, std::make_shared<SystemClock>(), o);
  if (!s) {
    std::cerr << "cannot open the database: " << s.error() << "\n";
    std::exit(1);
  }
  return std::move(s.value());
}

int Seed(const std::map<std::string, std::string>& o) {
  auto storage = OpenDb(Str(o, "--db"), 1);
  const int64_t n = Int(o, "--players", 10000);
  auto have = storage->PlayerCount();
  if (have.ok() && have.value() >= n) {
    std::cout << "seed: " << have.value() << " players already\n";
    return 0;
  }
  fw::engine::Random rng(12345);
  const auto start = Steady::now();
  const int64_t chunk = 50000;
  const int64_t base = 1700000000;
  for (int64_t from = have.ok() ? have.value() : 0; from < n; from += chunk) {
    std::vector<PlayerRecord> players;
    for (int64_t i = from; i < std::min(n, from + chunk); ++i) {
      PlayerRecord p;
      p.platformID = PlatformID(i);
      p.csCode = "B" + std::to_string(i);
      if (i % 3 == 0) p.nickName = "Puff" + std::to_string(i);
      // Many equal values, as real rankings have.
      p.highestDistance = rng.Range(0, 20000) + 0.5;
      p.totalMadePuff = rng.Range(0, 100000);
      p.createdAt = base + i;
      players.push_back(std::move(p));
    }
    if (auto s = storage->BulkInsertPlayers(players); !s) {
      std::cerr << "seed: " << s.error() << "\n";
      return 1;
    }
  }
  // Two gift boxes for every player, so that LoadGiftBox lists something.
  GiftBoxContents box;
  box.rewardAmount = 500;
  box.validSeconds = 30LL * 86400;
  box.localizeKey = "S00190";
  for (int k = 0; k < 2; ++k) {
    if (auto sent = storage->SendGiftBox(std::nullopt, box, "bench"); !sent) {
      std::cerr << "seed: gift boxes: " << sent.error() << "\n";
      return 1;
    }
  }
  const double secs = std::chrono::duration<double>(Steady::now() - start).count();
  const auto marks = Steady::now();
  if (auto s = storage->RefreshRankMarks(0); !s) std::cerr << "seed: marks: " << s.error() << "\n";
  const double markSecs = std::chrono::duration<double>(Steady::now() - marks).count();
  std::printf("seed: %lld players in %.1f s; rank marks renewed in %.3f s\n", static_cast<long long>(n), secs,
              markSecs);
  return 0;
}

// Login of `count` seeded players (untimed set-up), giving their ids and tokens. They are drawn
// from the upper half of the players: the timed logins of a mix draw from the lower half, since a
// player who logs in 20 more times loses the oldest session, and the run's would be refused.
std::vector<Session> LogIn(const Url& u, const std::string& ca, int64_t players, int64_t count) {
  std::vector<Session> out;
  auto c = Connect(u, ca);
  fw::engine::Random rng(99);
  const int top = static_cast<int>(std::min<int64_t>(players, INT32_MAX));
  for (int64_t k = 0; k < count; ++k) {
    puff::Login login;
    login.set_platformid(PlatformID(rng.Range(top / 2, top)));
    auto r = c->Post(u.path, Encode(puff::Packet::Login, login), "application/octet-stream");
    if (!r || r->status != 200) continue;
    auto p = fw::PacketSerializer::Shared().Decode<puff::Packet>(r->body);
    if (!p.ok() || p->loginresult().status() != puff::SUCCESS) continue;
    out.push_back({p->loginresult().player().id(), p->loginresult().sessiontoken()});
  }
  return out;
}

int Run(const std::map<std::string, std::string>& o) {
  fw::load::RunOptions r;
  r.url = ParseUrl(Str(o, "--url"));
  r.ca = Str(o, "--ca");
  r.mode = Str(o, "--mode");
  r.players = Int(o, "--players", 10000);
  r.connections = static_cast<int>(Int(o, "--connections", 64));
  r.threads = static_cast<int>(Int(o, "--threads", 2));
  r.seconds = static_cast<double>(Int(o, "--seconds", 10));
  r.maxRequests = Int(o, "--max-requests", 1000000);
  r.rate = static_cast<double>(Int(o, "--rate", 0));
  if (!fw::load::IsLoopback(r.url.host)) {
    std::cerr << "run: only loopback addresses are driven\n";
    return 2;
  }
  std::vector<Session> sessions;
  if (fw::load::NeedsSessions(r.mode)) {
    sessions = LogIn(r.url, r.ca, r.players, Int(o, "--setup", 2000));
    if (sessions.empty()) {
      std::cerr << "run: no session for the set-up\n";
      return 1;
    }
  }
  return fw::load::RunLoad(r, sessions);
}

// The body sizes of one reply of each timed kind, for the static comparison.
int Sizes(const std::map<std::string, std::string>& o) {
  const Url u = ParseUrl(Str(o, "--url"));
  const std::string ca = Str(o, "--ca");
  const int64_t players = Int(o, "--players", 10000);
  auto c = Connect(u, ca);
  auto sessions = LogIn(u, ca, players, 1);
  if (sessions.empty()) return 1;
  const char* type = "application/octet-stream";
  auto i = c->Post(u.path, Encode(puff::Packet::Init, puff::Init()), type);
  puff::Login login;
  login.set_platformid(PlatformID(1));
  auto l = c->Post(u.path, Encode(puff::Packet::Login, login), type);
  puff::Ranking rk;
  rk.set_type(puff::MADE_PUFF_TOT);
  rk.set_page(2);
  httplib::Headers h{{"Authorization", "Bearer " + sessions[0].token}};
  auto r = c->Post(u.path, h, Encode(puff::Packet::Ranking, rk), type);
  puff::Ranking me;
  me.set_type(puff::MADE_PUFF_ME);
  me.set_page(1);
  me.set_playerid(sessions[0].id);
  auto m = c->Post(u.path, h, Encode(puff::Packet::Ranking, me), type);
  puff::LoadGiftBox g;
  g.set_playerid(sessions[0].id);
  auto b = c->Post(u.path, h, Encode(puff::Packet::LoadGiftBox, g), type);
  for (const auto* reply : {&i, &l, &r, &m, &b}) {
    if (!*reply || (*reply)->status != 200) {
      std::cerr << "sizes: a request was not answered\n";
      return 1;
    }
  }
  std::printf("init=%zu login=%zu ranking=%zu ranking-me=%zu giftbox=%zu\n", i->body.size(), l->body.size(),
              r->body.size(), m->body.size(), b->body.size());
  return 0;
}

int RankCost(const std::map<std::string, std::string>& o) {
  auto storage = OpenDb(Str(o, "--db"), 1);
  const int samples = static_cast<int>(Int(o, "--samples", 200));
  auto total = storage->PlayerCount();
  if (!total.ok() || total.value() == 0) return 1;
  const int64_t n = total.value();
  fw::engine::Random rng(5);
  auto time = [&](const char* what, const std::function<void(int)>& f) {
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
      const auto t0 = Steady::now();
      f(i);
      ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    std::printf("rank-cost players=%lld %-28s mean_ms=%.3f p99_ms=%.3f\n", static_cast<long long>(n), what,
                sum / samples, ms[static_cast<size_t>(0.99 * (samples - 1))]);
  };
  time("page 1", [&](int) { (void)storage->RankingPage(RankKind::MadePuff, 1, 30); });
  time("page at random depth", [&](int) {
    (void)storage->RankingPage(RankKind::MadePuff, rng.Range(1, static_cast<int>(n / 30) + 1), 30);
  });
  time("last page", [&](int) { (void)storage->RankingPage(RankKind::Distance, n / 30 + 1, 30); });
  time("around a random player", [&](int) {
    (void)storage->RankingAround(RankKind::MadePuff, rng.Range(1, static_cast<int>(n) + 1), 30);
  });
  const auto t0 = Steady::now();
  (void)storage->RefreshRankMarks(0);
  std::printf("rank-cost players=%lld %-28s total_ms=%.1f\n", static_cast<long long>(n), "renewing both marks",
              std::chrono::duration<double, std::milli>(Steady::now() - t0).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fernwick-server-load seed|run|rank-cost|sizes OPTIONS\n";
    return 2;
  }
  const std::string cmd = argv[1];
  const auto o = Options(argc, argv, 2);
  if (cmd == "seed") return Seed(o);
  if (cmd == "run") return Run(o);
  if (cmd == "rank-cost") return RankCost(o);
  if (cmd == "sizes") return Sizes(o);
  std::cerr << "unknown command " << cmd << "\n";
  return 2;
}
