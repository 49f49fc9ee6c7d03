// Two and four server programs on one address (--reuse-port) and one PostgreSQL database: the kernel
// spreads the clients' connections among them, and 150 clients racing for one gift box, a coupon's
// uses, one redemption and one nickname still get exact answers; every process gives the same
// rankings.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/tls.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

#ifdef FW_SERVER_BINARY

constexpr int kClients = 150;
constexpr int kSeeded = 1000;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One fernwick-server process; its standard output and error go to files in `dir`.
class ServerProcess {
 public:
  ServerProcess(const std::string& dir, const std::string& name, std::vector<std::string> args)
      : out_(dir + "/" + name + ".out"), err_(dir + "/" + name + ".err") {
    args.insert(args.begin(), FW_SERVER_BINARY);
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen(out_.c_str(), "w", stdout) || !freopen(err_.c_str(), "w", stderr)) _exit(126);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Waits until the program listens (its port) or exits (0).
  int WaitForPort() {
    const std::regex listening(R"(listening on https://[^ ]+:([0-9]+)/)");
    for (int i = 0; i < 600 && pid_ > 0; ++i) {
      std::smatch m;
      const std::string out = ReadFile(out_);
      if (std::regex_search(out, m, listening)) return std::stoi(m[1]);
      if (waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  // The exit status once it has exited by itself, waiting up to 30 s; -1 while it runs.
  int WaitForExit() {
    for (int i = 0; i < 600 && pid_ > 0; ++i) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = 0;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return pid_ > 0 ? -1 : WIFEXITED(status_) ? WEXITSTATUS(status_) : 128;
  }
  // SIGTERM, then the exit status.
  int Stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    return WaitForExit();
  }
  // "answered N requests on M connections", printed as it stops; {-1, -1} when missing.
  std::pair<int64_t, int64_t> Answered() const {
    const std::regex line(R"(answered ([0-9]+) requests on ([0-9]+) connections)");
    std::smatch m;
    const std::string out = ReadFile(out_);
    if (!std::regex_search(out, m, line)) return {-1, -1};
    return {std::stoll(m[1]), std::stoll(m[2])};
  }
  std::string Errors() const { return ReadFile(err_); }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
  int status_ = 0;
};

// A client of its own connection (kept alive), logged in as a guest of its own.
struct Client {
  std::unique_ptr<httplib::SSLClient> http;
  int64_t id = 0;
  std::string token;
};

class ServerProcessesTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(Backend::Postgres);
    db_ = TestDb::Open(Backend::Postgres);
    ASSERT_NE(db_, nullptr);
    // The server processes keep real time; so does the test's own view of the database.
    auto s = OpenStorage(db_->dbName(), std::make_shared<SystemClock>());
    ASSERT_TRUE(s.ok()) << s.error();
    storage_ = std::move(s.value());
    auto tls = EnsureServerCertificate(dir_.path() + "/tls", {});
    ASSERT_TRUE(tls.ok()) << tls.error();
    tls_ = tls.value();
  }

  std::vector<std::string> ServerArgs(int port, bool reusePort) const {
    std::vector<std::string> a = {"--port", std::to_string(port), "--db", db_->dbName(), "--data-dir", dir_.path(),
                                  "--cert", tls_.certFile, "--key", tls_.keyFile, "--threads", "8", "--io-threads",
                                  "2", "--db-connections", "8", "--rank-refresh", "0", "--guest-per-minute", "0"};
    if (reusePort) a.push_back("--reuse-port");
    return a;
  }

  // Runs body(i, client i) on one thread per client, all released at once.
  void Race(const std::function<void(int, Client&)>& body) {
    std::latch start(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        body(i, clients_[static_cast<size_t>(i)]);
      });
    }
    for (std::thread& t : threads) t.join();
  }

  // One POST on the client's connection with `token`'s session; the reply decoded, or an empty
  // packet of type 0 when it did not come back as 200.
  puff::Packet Post(Client& c, const std::string& token, puff::Packet::Type type, const google::protobuf::Message& m,
                    std::string* body = nullptr) {
    ++sent_;
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto r = c.http->Post(kRequestPath, headers, Encode(MakePacket(type, m)), "application/octet-stream");
    if (!r || r->status != 200) return {};
    if (body) *body = r->body;
    return DecodeReply(r->body);
  }

  // Counts the answers of each status.
  static std::map<puff::STATUS, int> Tally(const std::vector<puff::STATUS>& s) {
    std::map<puff::STATUS, int> t;
    for (puff::STATUS x : s) ++t[x];
    return t;
  }

  TempDir dir_;
  std::unique_ptr<TestDb> db_;
  std::unique_ptr<Storage> storage_;
  TlsFiles tls_;
  std::vector<Client> clients_;
  std::atomic<int64_t> sent_{0};
};

TEST_P(ServerProcessesTest, ProcessesOnOneAddressKeepTheRacesExact) {
  // Seeded players under the real ones make the rankings longer than one mark interval.
  std::vector<PlayerRecord> seeds;
  for (int k = 0; k < kSeeded; ++k) {
    PlayerRecord p;
    p.platformID = "SEED" + std::to_string(k);
    p.csCode = "SEEDCS" + std::to_string(k);
    p.highestDistance = 2.0 * k;  // even: no real player ties with a seed
    p.totalMadePuff = 2 * k;
    p.createdAt = 1700000000 + k;
    seeds.push_back(std::move(p));
  }
  ASSERT_TRUE(storage_->BulkInsertPlayers(seeds).ok());

  std::vector<std::unique_ptr<ServerProcess>> servers;
  servers.push_back(std::make_unique<ServerProcess>(dir_.path(), "server1", ServerArgs(0, true)));
  const int port = servers[0]->WaitForPort();
  ASSERT_GT(port, 0) << servers[0]->Errors();
  for (int k = 2; k <= GetParam(); ++k) {
    servers.push_back(std::make_unique<ServerProcess>(dir_.path(), "server" + std::to_string(k), ServerArgs(port, true)));
    ASSERT_EQ(servers.back()->WaitForPort(), port) << servers.back()->Errors();
  }
  {
    ServerProcess unshared(dir_.path(), "unshared", ServerArgs(port, false));
    EXPECT_EQ(unshared.WaitForExit(), 1) << "a port in use is shared only when asked for";
    EXPECT_NE(unshared.Errors().find("cannot listen"), std::string::npos) << unshared.Errors();
  }

  for (int i = 0; i < kClients; ++i) {
    Client c;
    c.http = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    c.http->set_ca_cert_path(tls_.caFile.c_str());
    c.http->enable_server_certificate_verification(true);
    c.http->set_keep_alive(true);
    c.http->set_tcp_nodelay(true);
    c.http->set_read_timeout(30, 0);
    clients_.push_back(std::move(c));
  }
  // Each client opens its connection with its login, all at once, so the kernel spreads them.
  Race([&](int i, Client& c) {
    puff::Login login;
    login.set_platformid("");  // a new guest
    login.set_deviceuid("device-" + std::to_string(i));
    const puff::Packet r = Post(c, "", puff::Packet::Login, login);
    c.id = r.loginresult().player().id();
    c.token = r.loginresult().sessiontoken();
  });
  for (const Client& c : clients_) ASSERT_FALSE(c.token.empty()) << "every guest logs in";
  const Client owner = {nullptr, clients_[0].id, clients_[0].token};

  // Every client claims the owner's one gift box at once: one claim pays.
  GiftBoxContents gift;
  gift.rewardAmount = 500;
  auto box = storage_->SendGiftBox(owner.id, gift, "test");
  ASSERT_TRUE(box.ok()) << box.error();
  std::vector<puff::STATUS> claims(kClients, puff::ERROR);
  Race([&](int i, Client& c) {
    puff::GiftBoxReward claim;
    claim.set_id(box.value());
    claims[static_cast<size_t>(i)] = Post(c, owner.token, puff::Packet::GiftBoxReward, claim).giftboxrewardresult().status();
  });
  auto claimTally = Tally(claims);
  EXPECT_EQ(claimTally[puff::SUCCESS], 1);
  EXPECT_EQ(claimTally[puff::EXIST], kClients - 1);
  auto ownerBoxes = storage_->AllGiftBoxes(owner.id);
  ASSERT_TRUE(ownerBoxes.ok());
  ASSERT_EQ(ownerBoxes->size(), 1u);
  EXPECT_TRUE(ownerBoxes.value()[0].claimedAt.has_value());

  // Every player redeems a coupon of 40 uses at once.
  CouponTerms limited;
  limited.code = "FORTYUSES000";
  limited.maxUses = 40;
  GiftBoxContents couponGift;
  couponGift.localizeKey = "FORTY";
  limited.rewards = {couponGift};
  ASSERT_TRUE(storage_->CreateCoupon(limited).ok());
  std::vector<puff::STATUS> uses(kClients, puff::ERROR);
  Race([&](int i, Client& c) {
    puff::Coupon m;
    m.set_playerid(c.id);
    m.set_couponno(limited.code);
    uses[static_cast<size_t>(i)] = Post(c, c.token, puff::Packet::Coupon, m).couponresult().status();
  });
  auto useTally = Tally(uses);
  EXPECT_EQ(useTally[puff::SUCCESS], 40);
  EXPECT_EQ(useTally[puff::ERROR], kClients - 40) << "used up";
  auto coupon = storage_->FindCoupon(limited.code);
  ASSERT_TRUE(coupon.ok() && coupon.value().has_value());
  EXPECT_EQ(coupon.value()->usedCount, 40);
  int couponBoxes = 0;
  for (const Client& c : clients_) {
    auto boxes = storage_->OpenGiftBoxes(c.id, 100);
    ASSERT_TRUE(boxes.ok());
    for (const GiftBox& b : boxes.value()) couponBoxes += b.localizeKey == "FORTY";
  }
  EXPECT_EQ(couponBoxes, 40) << "a box for each use, none more";

  // One player's redemption sent on every connection at once: it counts once.
  CouponTerms once;
  once.code = "ONCEEACH0000";
  GiftBoxContents onceGift;
  onceGift.localizeKey = "ONCE";
  once.rewards = {onceGift};
  ASSERT_TRUE(storage_->CreateCoupon(once).ok());
  std::vector<puff::STATUS> redemptions(kClients, puff::ERROR);
  Race([&](int i, Client& c) {
    puff::Coupon m;
    m.set_playerid(owner.id);
    m.set_couponno(once.code);
    redemptions[static_cast<size_t>(i)] = Post(c, owner.token, puff::Packet::Coupon, m).couponresult().status();
  });
  auto onceTally = Tally(redemptions);
  EXPECT_EQ(onceTally[puff::SUCCESS], 1);
  EXPECT_EQ(onceTally[puff::EXIST], kClients - 1);
  auto ownerOpen = storage_->OpenGiftBoxes(owner.id, 100);
  ASSERT_TRUE(ownerOpen.ok());
  EXPECT_EQ(std::count_if(ownerOpen->begin(), ownerOpen->end(), [](const GiftBox& b) { return b.localizeKey == "ONCE"; }), 1);

  // One nickname, asked for by every player in two spellings of one name.
  std::vector<puff::STATUS> names(kClients, puff::ERROR);
  Race([&](int i, Client& c) {
    puff::NickNameChange m;
    m.set_playerid(c.id);
    m.set_nickname(i % 2 ? "Bramble" : "BRAMBLE");
    names[static_cast<size_t>(i)] = Post(c, c.token, puff::Packet::NickNameChange, m).nicknamechangeresult().status();
  });
  auto nameTally = Tally(names);
  EXPECT_EQ(nameTally[puff::SUCCESS], 1);
  EXPECT_EQ(nameTally[puff::EXIST], kClients - 1);

  // Rankings: every player saves a best distance and a count of Puffs (odd numbers, between the
  // seeds' even ones), the marks are renewed, and every connection asks the same pages.
  auto distanceOf = [](int i) { return 12 * i + 1; };
  auto madeOf = [](int i) { return 12 * (kClients - 1 - i) + 1; };
  Race([&](int i, Client& c) {
    puff::SaveAdventure a;
    a.mutable_player()->set_id(c.id);
    a.mutable_adventure()->set_highestdistance(distanceOf(i));
    a.mutable_adventure()->set_totalmadepuff(madeOf(i));
    (void)Post(c, c.token, puff::Packet::SaveAdventure, a);
  });
  ASSERT_TRUE(storage_->RefreshRankMarks(0).ok());
  // The values of each ranking from the top, and who holds the real players' values.
  std::map<puff::RANKING_TYPE, std::vector<int64_t>> expected;
  std::map<puff::RANKING_TYPE, std::map<int64_t, int64_t>> holder;
  for (int k = 0; k < kSeeded; ++k) {
    expected[puff::ADVENTURE_LEVEL_TOT].push_back(2 * k);
    expected[puff::MADE_PUFF_TOT].push_back(2 * k);
  }
  for (int i = 0; i < kClients; ++i) {
    expected[puff::ADVENTURE_LEVEL_TOT].push_back(distanceOf(i));
    expected[puff::MADE_PUFF_TOT].push_back(madeOf(i));
    holder[puff::ADVENTURE_LEVEL_TOT][distanceOf(i)] = clients_[static_cast<size_t>(i)].id;
    holder[puff::MADE_PUFF_TOT][madeOf(i)] = clients_[static_cast<size_t>(i)].id;
  }
  for (auto& [kind, values] : expected) std::sort(values.rbegin(), values.rend());
  const int64_t total = kSeeded + kClients;
  const int lastPage = static_cast<int>((total + 29) / 30);

  // The rows of one answer against the expectation: places in order, each the value at its place,
  // a real player's value held by that player.
  auto checkRows = [&](puff::RANKING_TYPE kind, const puff::RankingResult& r, const std::string& what) {
    EXPECT_EQ(r.totalcount(), total) << what;
    for (int j = 0; j < r.ranklist_size(); ++j) {
      const puff::TRanking& row = r.ranklist(j);
      ASSERT_GE(row.rank(), 1) << what;
      ASSERT_LE(row.rank(), total) << what;
      if (j > 0) {
        EXPECT_EQ(row.rank(), r.ranklist(j - 1).rank() + 1) << what;
      }
      const int64_t value = kind == puff::ADVENTURE_LEVEL_TOT ? row.highestdistance() : row.totalmadepuff();
      EXPECT_EQ(value, expected[kind][static_cast<size_t>(row.rank() - 1)]) << what << " place " << row.rank();
      if (value % 2 == 1) {
        EXPECT_EQ(row.playerid(), holder[kind][value]) << what << " place " << row.rank();
      }
    }
  };

  const std::vector<int> pages = {1, 2, 17, lastPage};
  const std::vector<puff::RANKING_TYPE> kinds = {puff::ADVENTURE_LEVEL_TOT, puff::MADE_PUFF_TOT};
  std::mutex mu;
  std::map<std::pair<int, int>, std::set<std::string>> bodies;  // (kind, page) -> distinct answers
  std::vector<std::string> failures;
  Race([&](int i, Client& c) {
    std::map<std::pair<int, int>, std::string> mine;
    for (puff::RANKING_TYPE kind : kinds) {
      for (int page : pages) {
        puff::Ranking q;
        q.set_type(kind);
        q.set_page(page);
        std::string body;
        (void)Post(c, c.token, puff::Packet::Ranking, q, &body);
        mine[{kind, page}] = body;
      }
      // Around me: the player's own row at its exact place.
      puff::Ranking me;
      me.set_type(kind == puff::ADVENTURE_LEVEL_TOT ? puff::ADVENTURE_LEVEL_ME : puff::MADE_PUFF_ME);
      me.set_playerid(c.id);
      const puff::Packet r = Post(c, c.token, puff::Packet::Ranking, me);
      const int64_t value = kind == puff::ADVENTURE_LEVEL_TOT ? distanceOf(i) : madeOf(i);
      const auto& values = expected[kind];
      const int64_t place = std::find(values.begin(), values.end(), value) - values.begin() + 1;
      bool found = false;
      for (const puff::TRanking& row : r.rankingresult().ranklist()) found |= row.playerid() == c.id && row.rank() == place;
      if (!found) {
        std::lock_guard<std::mutex> lock(mu);
        failures.push_back("player " + std::to_string(i) + " not at place " + std::to_string(place));
      }
    }
    std::lock_guard<std::mutex> lock(mu);
    for (auto& [key, body] : mine) bodies[key].insert(body);
  });
  EXPECT_TRUE(failures.empty()) << failures.size() << " misplaced, first: " << failures.front();
  for (puff::RANKING_TYPE kind : kinds) {
    for (int page : pages) {
      const auto& answers = bodies[{kind, page}];
      ASSERT_EQ(answers.size(), 1u) << "kind " << kind << " page " << page << ": every connection, either process";
      const puff::Packet p = DecodeReply(*answers.begin());
      ASSERT_EQ(p.type(), puff::Packet::RankingResult);
      EXPECT_EQ(p.rankingresult().ranklist_size(), page == lastPage ? total - 30 * (lastPage - 1) : 30);
      checkRows(kind, p.rankingresult(), "kind " + std::to_string(kind) + " page " + std::to_string(page));
    }
  }

  // A process may answer a page from its copy for up to a second after another process's change,
  // and no longer: one player takes the top through its own process, and a second later every
  // connection, on every process, has it on top.
  {
    Client& first = clients_.front();
    puff::SaveAdventure a;
    a.mutable_player()->set_id(first.id);
    a.mutable_adventure()->set_highestdistance(1000000);
    (void)Post(first, first.token, puff::Packet::SaveAdventure, a);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::atomic<int> stale{0};
  Race([&](int, Client& c) {
    puff::Ranking q;
    q.set_type(puff::ADVENTURE_LEVEL_TOT);
    q.set_page(1);
    const puff::Packet r = Post(c, c.token, puff::Packet::Ranking, q);
    const auto& rows = r.rankingresult().ranklist();
    if (rows.empty() || rows[0].playerid() != clients_.front().id || rows[0].highestdistance() != 1000000) ++stale;
  });
  EXPECT_EQ(stale.load(), 0) << "connections still answered the page as it was more than a second ago";

  // Every process took part: each answered requests, and together every one sent.
  clients_.clear();
  int64_t requests = 0;
  int64_t connections = 0;
  for (size_t k = 0; k < servers.size(); ++k) {
    EXPECT_EQ(servers[k]->Stop(), 0) << "server " << k + 1;
    const auto [answered, on] = servers[k]->Answered();
    EXPECT_GT(answered, 0) << "server " << k + 1 << " answered nothing";
    requests += answered;
    connections += on;
  }
  EXPECT_EQ(requests, sent_.load());
  EXPECT_GE(connections, kClients);
}

INSTANTIATE_TEST_SUITE_P(Processes, ServerProcessesTest, ::testing::Values(2, 4),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });

#endif

}  // namespace
}  // namespace fw::server::testing
