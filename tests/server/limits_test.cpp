// The limits of one client: guest accounts per address (the bucket, and the handler's answer), and
// refused requests logged as a summary per reason.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>

#include "base/log.h"
#include "server/http_server.h"
#include "server/limits.h"
#include "server/tls.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Checks how many guest accounts one client address may open and how repeated refusals are
// condensed in the log. The limiter and log tests pass in their own times in microseconds, so
// minutes of refill or a whole log window go by without waiting. The fixture tests then drive a
// RequestHandler with a small limit, directly and once over HTTPS, to show that both pieces work
// together during a login. Captured log output is shared by the process and emptied by reading, so
// tests that count lines discard older ones first.
constexpr int64_t kSecond = 1000000;

TEST(GuestLimiter, BurstThenRefillsOverTime) {
  GuestLimiter limit({3, 6, 100});  // 3 at once, then one every 10 s
  int64_t t = 1000 * kSecond;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.Take("203.0.113.5", t)) << i;
  EXPECT_FALSE(limit.Take("203.0.113.5", t));
  EXPECT_TRUE(limit.Take("198.51.100.7", t)) << "another address has its own bucket";
  // 9 s at one token per 10 s gives 0.9, which is refused. That refusal must not restart the
  // refill: the next second has to bring the bucket to 1.0, not to 0.1.
  t += 9 * kSecond;
  EXPECT_FALSE(limit.Take("203.0.113.5", t)) << "not yet a whole account refilled";
  t += 1 * kSecond;
  EXPECT_TRUE(limit.Take("203.0.113.5", t));
  EXPECT_FALSE(limit.Take("203.0.113.5", t));
  // An hour would earn 360 tokens at this rate, but the bucket holds 3. The loop's bound of 10
  // ends it soon even if the cap were missing.
  t += 3600 * kSecond;
  int taken = 0;
  while (taken < 10 && limit.Take("203.0.113.5", t)) ++taken;
  EXPECT_EQ(taken, 3) << "a long pause refills up to the burst, no more";
  EXPECT_FALSE(limit.Take("203.0.113.5", t - 100 * kSecond)) << "a clock that steps back refills nothing";
}

TEST(GuestLimiter, AddressesAndTheirForms) {
  EXPECT_EQ(ClientKey("203.0.113.5"), "203.0.113.5");
  // An IPv4 address mapped into IPv6 is reduced to its plain form, so a client cannot get a second
  // bucket by the way it connects.
  EXPECT_EQ(ClientKey("::ffff:203.0.113.5"), "203.0.113.5");
  // IPv6 is cut to its first four groups, 64 bits, because one subscriber commonly holds a whole
  // /64 and could change the rest at will.
  EXPECT_EQ(ClientKey("2001:db8:a:b:1:2:3:4"), "2001:db8:a:b::/64");
  EXPECT_EQ(ClientKey("2001:db8:a:b::ffff"), "2001:db8:a:b::/64");
  EXPECT_NE(ClientKey("2001:db8:a:c::1"), ClientKey("2001:db8:a:b::1"));

  GuestLimiter limit({1, 1, 100});
  // All calls here use time 0, so nothing refills and a refusal can only mean that two spellings
  // share a bucket.
  EXPECT_TRUE(limit.Take("2001:db8:a:b::1", 0));
  EXPECT_FALSE(limit.Take("2001:db8:a:b::2", 0)) << "one /64 is one client";
  EXPECT_TRUE(limit.Take("2001:db8:a:c::1", 0));
  EXPECT_TRUE(limit.Take("::ffff:192.0.2.1", 0));
  EXPECT_FALSE(limit.Take("192.0.2.1", 0)) << "the same IPv4 address written as IPv6";
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(limit.Take("", 0)) << "callers in the process are not limited";
}

TEST(GuestLimiter, TheTableOfAddressesStaysBounded) {
  GuestLimiter limit({2, 2, 2});  // two addresses tracked; a bucket is full again after 60 s
  EXPECT_TRUE(limit.Take("192.0.2.1", 0));
  EXPECT_TRUE(limit.Take("192.0.2.2", 0));
  // Each bucket holds about 1.03 of 2 tokens, so dropping either would forget a guest already
  // counted. The newcomer is refused instead.
  EXPECT_FALSE(limit.Take("192.0.2.3", kSecond)) << "no room while both buckets still count";
  // Takes the bucket from about 1.03 to 0.03 tokens, which is why the next call is refused.
  EXPECT_TRUE(limit.Take("192.0.2.1", kSecond)) << "those already counted keep their bucket";
  EXPECT_FALSE(limit.Take("192.0.2.1", kSecond));
  // At 31 s 192.0.2.2 is full again (1 + 31/30 tokens); 192.0.2.1 is not (it took one more at 1 s).
  EXPECT_TRUE(limit.Take("192.0.2.3", 31 * kSecond)) << "192.0.2.2's full bucket makes room";
  // 0.03 tokens left at 1 s plus 30 s of refill make about 1.03, enough for one guest. Had this
  // bucket been dropped and made anew it would hold 2, and the next call would pass.
  EXPECT_TRUE(limit.Take("192.0.2.1", 31 * kSecond));
  EXPECT_FALSE(limit.Take("192.0.2.1", 31 * kSecond)) << "192.0.2.1 kept its count";
}

// Reading empties the capture, so each call returns only the refusals logged since the last one;
// captured lines without the word "refused" are thrown away.
std::vector<std::string> Refusals() {
  std::vector<std::string> out;
  for (std::string& line : engine::Log::TakeCaptured()) {
    if (line.find("refused") != std::string::npos) out.push_back(std::move(line));
  }
  return out;
}

TEST(RefusalLog, OneLinePerReasonAndWindowThenACount) {
  engine::Log::TakeCaptured();
  {
    // The inner scope matters: the log's destructor writes the count still open, and the last
    // check reads that line after the block.
    RefusalLog log(10);
    int64_t t = 5000 * kSecond;
    // The 50 notes span 49 ms, well inside the window of 10 s. The first is written at once and
    // the other 49 are only counted.
    for (int i = 0; i < 50; ++i) log.Note(401, "Coupon without a session", t + i * 1000);
    log.Note(400, "not a request kind", t + 1);
    std::vector<std::string> lines = Refusals();
    ASSERT_EQ(lines.size(), 2u) << "the first of each reason at once";
    EXPECT_NE(lines[0].find("refused (401): Coupon without a session"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("refused (400): not a request kind"), std::string::npos) << lines[1];

    log.Flush(t + 9 * kSecond);
    EXPECT_TRUE(Refusals().empty()) << "the window is not over";
    // Exactly 10 s after the first note the window is over. This call first writes the old
    // window's count of 49, then opens a new window with a line of its own.
    log.Note(401, "Coupon without a session", t + 10 * kSecond);
    lines = Refusals();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("refused (401) 49 more times within 10 s: Coupon without a session"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("refused (401): Coupon without a session"), std::string::npos) << lines[1];
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("not a request kind") != std::string::npos;
    })) << "a reason refused once has no count to write";

    // Falls in the window opened at 10 s, so it is counted silently and appears as "1 more time"
    // when the log is destroyed.
    log.Note(401, "Coupon without a session", t + 11 * kSecond);
    EXPECT_TRUE(Refusals().empty());
  }
  const std::vector<std::string> last = Refusals();
  ASSERT_EQ(last.size(), 1u) << "the count still open is written when the log goes";
  EXPECT_NE(last[0].find("1 more time within 10 s"), std::string::npos) << last[0];
}

TEST(RefusalLog, ManyReasonsShareOneLineOnceTheTableIsFull) {
  engine::Log::TakeCaptured();
  RefusalLog log(10);
  // Times run from 0 to 499 microseconds, so no window ends and no reason leaves the table. The
  // first kMaxReasons reasons get a line each; those after them share a single one. The check
  // needs kMaxReasons to be below 500.
  for (int i = 0; i < 500; ++i) log.Note(400, "reason " + std::to_string(i), i);
  const std::vector<std::string> lines = Refusals();
  EXPECT_EQ(lines.size(), RefusalLog::kMaxReasons + 1);
  EXPECT_NE(lines.back().find("other reasons"), std::string::npos) << lines.back();
}

// Calls the handler without a network, so a test can claim any client address. Refill time comes
// from the test database's clock, which a test moves by hand.
class GuestLimitTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    db_ = TestDb::Open(GetParam());
    ASSERT_NE(db_, nullptr);
    HandlerOptions options;
    options.guests.burst = 2;
    options.guests.perMinute = 2;  // one every 30 s
    handler_ = std::make_unique<RequestHandler>(db_->storage(), db_->clockPtr(), options);
  }

  // A login refused by the limit is still HTTP 200 with a LoginResult inside, so the status is
  // expected to be 200 for both outcomes and callers look at the result's own status.
  puff::LoginResult LoginFrom(const std::string& address, const std::string& platformID = "") {
    puff::Login login;
    login.set_platformid(platformID);
    const HttpReply r = handler_->Handle(Encode(MakePacket(puff::Packet::Login, login)), "", address);
    EXPECT_EQ(r.status, 200) << r.refusal;
    const puff::Packet p = DecodeReply(r.body);
    EXPECT_EQ(p.type(), puff::Packet::LoginResult);
    return p.loginresult();
  }

  // Returns -1 when the count fails. The failure is recorded with EXPECT because gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  int64_t Players() {
    auto n = db_->storage().PlayerCount();
    EXPECT_TRUE(n.ok());
    return n.ok() ? n.value() : -1;
  }

  std::unique_ptr<TestDb> db_;
  std::unique_ptr<RequestHandler> handler_;
};

TEST_P(GuestLimitTest, NewGuestsPerAddressAreRefusedAsAFailedLogin) {
  const puff::LoginResult first = LoginFrom("203.0.113.9");
  EXPECT_EQ(first.status(), puff::SUCCESS);
  EXPECT_EQ(LoginFrom("203.0.113.9").status(), puff::SUCCESS);
  const int64_t before = Players();
  // The first player's ID is passed along so that the comparison covers that account too, not just
  // the totals.
  const StateDigest state = Digest(db_->storage(), {first.player().id()});
  engine::Log::TakeCaptured();
  for (int i = 0; i < 20; ++i) {
    const puff::LoginResult refused = LoginFrom("203.0.113.9");
    EXPECT_EQ(refused.status(), puff::ERROR) << "the game shows its failed-login popup";
    EXPECT_FALSE(refused.has_player());
    EXPECT_TRUE(refused.sessiontoken().empty());
  }
  EXPECT_EQ(Players(), before) << "no account made by a refused login";
  EXPECT_EQ(Digest(db_->storage(), {first.player().id()}), state);
  EXPECT_EQ(Refusals().size(), 1u) << "twenty refusals, one line";

  // The address has no tokens left at this point, so success shows that logging in to a known
  // account does not draw on the bucket.
  EXPECT_EQ(LoginFrom("203.0.113.9", first.player().platformid()).status(), puff::SUCCESS)
      << "an existing account still logs in";
  EXPECT_EQ(LoginFrom("198.51.100.20").status(), puff::SUCCESS) << "another address";
  // At 2 per minute, 30 s earn exactly one token: the next guest succeeds and the one after is
  // refused.
  db_->clock().AdvanceSeconds(30);
  EXPECT_EQ(LoginFrom("203.0.113.9").status(), puff::SUCCESS) << "refilled after 30 s";
  EXPECT_EQ(LoginFrom("203.0.113.9").status(), puff::ERROR);
}

// Over HTTPS the front hands the peer's address to the handler: one guest from 127.0.0.1, then the
// refusal.
TEST_P(GuestLimitTest, TheFrontPassesTheClientsAddress) {
  TempDir dir;
  auto tls = EnsureServerCertificate(dir.path() + "/tls", {});
  ASSERT_TRUE(tls.ok()) << tls.error();
  HandlerOptions options;
  options.guests.burst = 1;
  // A handler of its own with a burst of 1, apart from the fixture's. It is declared before the
  // server that uses it, so it is destroyed after it.
  RequestHandler handler(db_->storage(), db_->clockPtr(), options);
  HttpServerConfig config;
  config.port = 0;
  config.certFile = tls->certFile;
  config.keyFile = tls->keyFile;
  config.threads = 2;
  config.rankRefreshSeconds = 0;
  HttpServer server(db_->storage(), handler, config);
  auto port = server.Start();
  ASSERT_TRUE(port.ok()) << port.error();
  httplib::SSLClient client("127.0.0.1", port.value());
  client.set_ca_cert_path(tls->caFile.c_str());
  client.enable_server_certificate_verification(true);
  puff::Login login;
  login.set_platformid("");
  const std::string body = Encode(MakePacket(puff::Packet::Login, login));
  std::vector<puff::STATUS> got;
  // Both requests come from 127.0.0.1. If the front did not pass the address on, the second would
  // succeed as well.
  for (int i = 0; i < 2; ++i) {
    auto r = client.Post(kRequestPath, body, "application/octet-stream");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    ASSERT_EQ(r->status, 200);
    got.push_back(DecodeReply(r->body).loginresult().status());
  }
  server.Stop();
  EXPECT_EQ(got, (std::vector<puff::STATUS>{puff::SUCCESS, puff::ERROR}));
  // LoginFrom uses the fixture's handler_, whose limiter is separate from the one just used up
  // over HTTPS.
  EXPECT_EQ(LoginFrom("").status(), puff::SUCCESS) << "in the process: no address, no limit";
}

// Runs each fixture test once per backend; the plain limiter and log tests need no storage and run
// once.
INSTANTIATE_TEST_SUITE_P(Backends, GuestLimitTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing
