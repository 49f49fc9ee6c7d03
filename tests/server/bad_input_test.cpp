// Bodies and sessions that must be refused: no crash, the right status, and nothing changed.
#include <gtest/gtest.h>

#include "engine/random.h"
#include "server/crypto.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Sends a request handler bodies and sessions it has to turn away, and checks both the answer and
// that a digest of two players' stored state is the same before and after. SetUp logs in two
// guests, gives b_ an open gift box and creates a coupon, so that a request let through by mistake
// has something to change. Raw takes exact bytes and an exact authorization header, for input no
// proper client would send, while Send and Ask carry a player's own session. A test takes its
// first digest after any change that is meant to happen, since anything later counts as damage.
class BadInputTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    db_ = TestDb::Open(GetParam());
    ASSERT_NE(db_, nullptr);
    handler_ = std::make_unique<RequestHandler>(db_->storage(), db_->clockPtr());
    a_ = LoginGuest(*handler_);
    b_ = LoginGuest(*handler_);
    GiftBoxContents terms;
    terms.rewardAmount = 10;
    ASSERT_TRUE(db_->storage().SendGiftBox(b_.id, terms, "t").ok());
    auto boxes = db_->storage().OpenGiftBoxes(b_.id, 10);
    // Exactly one open box ties bBox_ to the box just sent, the one a_ later tries to claim.
    ASSERT_TRUE(boxes.ok() && boxes->size() == 1);
    bBox_ = boxes.value()[0].id;
    CouponTerms c;
    c.code = "REPLAYME0001";
    c.rewards = {terms};
    ASSERT_TRUE(db_->storage().CreateCoupon(c).ok());
  }
  StateDigest Now() { return Digest(db_->storage(), {a_.id, b_.id}); }
  HttpReply Raw(const std::string& body, const std::string& auth) { return handler_->Handle(body, auth); }

  std::unique_ptr<TestDb> db_;
  std::unique_ptr<RequestHandler> handler_;
  Player a_, b_;
  int64_t bBox_ = 0;
};

std::string LoginBytes() {
  // The empty platform id is set on purpose: the field is then present in the bytes, and a Login
  // lacking it is refused with 400, as MalformedEnvelopes shows.
  puff::Login login;
  login.set_platformid("");
  login.set_deviceuid("device-xyz");
  return Encode(MakePacket(puff::Packet::Login, login));
}

TEST_P(BadInputTest, EveryTruncationOfALoginIsRefused) {
  const StateDigest before = Now();
  const std::string full = LoginBytes();
  // The loop stops one short of the full Login, which would be accepted. A cut just after the type
  // field is still well-formed protobuf, but it has no payload and must be refused too.
  for (size_t n = 0; n < full.size(); ++n) {
    HttpReply r = Raw(full.substr(0, n), "");
    EXPECT_EQ(r.status, 400) << n << " of " << full.size() << " bytes";
  }
  EXPECT_EQ(Now(), before);
}

TEST_P(BadInputTest, MalformedEnvelopes) {
  const StateDigest before = Now();
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::string token = "Bearer " + a_.token;
  // The lengths given to std::string matter: several bodies contain zero bytes, and building from
  // the pointer alone would stop at the first.
  const Case cases[] = {
      {"empty body", ""},
      {"not protobuf", "hello, server"},
      {"type 202 (no such kind)", std::string("\x08\xCA\x01", 3)},
      {"type 5000", std::string("\x08\x88\x27", 3)},
      {"a reply type: LoginResult", std::string("\x08\x65\xAA\x06\x00", 5)},
      {"a reply type: InitResult", std::string("\x08\xE7\x07\xBA\x3E\x00", 6)},
      {"Login without its platform id", std::string("\x08\x64\xA2\x06\x00", 5)},
      {"Login with clientOS 7", std::string("\x08\x64\xA2\x06\x04\x0A\x00\x10\x07", 9)},
      {"Ranking with type 9", std::string("\x08\xD9\x01\xCA\x0D\x02\x08\x09", 8)},
      {"Ranking without its type", std::string("\x08\xD9\x01\xCA\x0D\x02\x10\x01", 8)},
      {"type sent as text", std::string("\x0A\x01\x64", 3)},
      {"a device id that is not UTF-8", std::string("\x08\x64\xA2\x06\x05\x0A\x00\x22\x01\xFF", 10)},
      {"a nickname that is not UTF-8", std::string("\x08\xD7\x01\xBA\x0D\x03\x12\x01\xC3", 9)},
      {"payload length past the end", std::string("\x08\x64\xA2\x06\x7F\x0A\x00", 7)},
      {"a length of 2^35", std::string("\x08\x64\xA2\x06\x80\x80\x80\x80\x80\x01", 10)},
      {"unterminated varint", std::string("\x08\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)},
  };
  for (const Case& c : cases) {
    // Each body goes out without a session and with a valid one. Expecting 400 both times fixes
    // the order of the checks: a malformed Ranking without a session is a bad request, not a 401.
    for (const std::string& auth : {std::string(), token}) {
      HttpReply r = Raw(c.bytes, auth);
      EXPECT_EQ(r.status, 400) << c.what;
      EXPECT_TRUE(r.body.empty()) << c.what;
    }
  }
  EXPECT_EQ(Now(), before);
}

TEST_P(BadInputTest, RandomBodiesNeverFailTheServer) {
  const StateDigest before = Now();
  // The seed is fixed so that a failure reported as body 17 can be produced again.
  engine::Random rng(20240601);
  const std::string login = LoginBytes();
  for (int i = 0; i < 300; ++i) {
    std::string body;
    if (i % 2 == 0) {
      body.resize(static_cast<size_t>(rng.Range(0, 200)));
      for (char& c : body) c = static_cast<char>(rng.Range(0, 256));
    } else {
      // A valid request with a few bytes flipped.
      body = login;
      // One to three bytes change, as the upper bound of Range must be exclusive for the index to
      // stay inside the body. The mask is never 0, so each step alters its byte, though two steps
      // on one byte can cancel out.
      for (int k = rng.Range(1, 4); k > 0; --k) {
        body[static_cast<size_t>(rng.Range(0, static_cast<int>(body.size())))] ^= static_cast<char>(rng.Range(1, 256));
      }
    }
    // The valid session lets a body that still decodes get past the session check and into the
    // code behind it.
    HttpReply r = Raw(body, "Bearer " + a_.token);
    EXPECT_NE(r.status, 500) << "body " << i << ": " << r.refusal;
  }
  // Flipped Logins that still decode may make guests; nothing else may change.
  StateDigest after = Now();
  after.players = before.players;
  EXPECT_EQ(after, before);
}

TEST_P(BadInputTest, MissingForgedAndExpiredSessions) {
  const StateDigest before = Now();
  puff::LoadGiftBox load;
  load.set_playerid(a_.id);
  puff::Coupon coupon;
  coupon.set_playerid(a_.id);
  coupon.set_couponno("REPLAYME0001");
  // 32 random bytes make 64 hex digits, the length of a real token, so its form cannot give it
  // away.
  const std::string forged = ToHex(SecureRandomBytes(32));
  const std::string auths[] = {
      "",
      "Bearer",
      "Bearer ",
      "Basic " + a_.token,
      "Bearer " + forged,
      "Bearer " + a_.token.substr(0, 63),
      "Bearer " + a_.token + "0",
      "Bearer " + Sha256Hex(a_.token),  // the stored hash is not a token
      "Bearer ' OR 1=1 --",
  };
  for (const std::string& auth : auths) {
    EXPECT_EQ(Raw(Encode(MakePacket(puff::Packet::LoadGiftBox, load)), auth).status, 401) << auth;
    // The coupon exists and a_ has not used it, so the header is the only ground for refusal.
    EXPECT_EQ(Raw(Encode(MakePacket(puff::Packet::Coupon, coupon)), auth).status, 401) << auth;
  }
  EXPECT_EQ(Now(), before);
  // The same request with the real token succeeds, which shows that the refusals above came from
  // the headers. Extra spaces around the token are tolerated.
  EXPECT_EQ(Raw(Encode(MakePacket(puff::Packet::LoadGiftBox, load)), "bearer  " + a_.token + " ").status, 200)
      << "the scheme is case-insensitive";

  // a_ was active a moment ago and b_ not since its login; after 31 days both sessions have
  // lapsed.
  db_->clock().AdvanceSeconds(31LL * 24 * 3600);
  EXPECT_EQ(Send(*handler_, a_, puff::Packet::LoadGiftBox, load).status, 401) << "expired";
  EXPECT_EQ(Send(*handler_, b_, puff::Packet::LoadGiftBox, puff::LoadGiftBox()).status, 401) << "expired";
  EXPECT_EQ(Send(*handler_, a_, puff::Packet::Coupon, coupon).status, 401) << "expired";
  EXPECT_EQ(Now(), before);
}

TEST_P(BadInputTest, AnotherPlayersBoxAndAReplayedCouponChangeNothing) {
  puff::GiftBoxReward steal;
  steal.set_id(bBox_);
  puff::Coupon coupon;
  coupon.set_playerid(a_.id);
  coupon.set_couponno("REPLAYME0001");
  ASSERT_EQ(Ask(*handler_, a_, puff::Packet::Coupon, coupon).couponresult().status(), puff::SUCCESS);
  // The digest comes after the genuine redemption, so it already includes that change and the
  // replay must add nothing.
  const StateDigest before = Now();
  EXPECT_EQ(Ask(*handler_, a_, puff::Packet::GiftBoxReward, steal).giftboxrewardresult().status(), puff::NOT_FOUND);
  EXPECT_EQ(Ask(*handler_, a_, puff::Packet::Coupon, coupon).couponresult().status(), puff::EXIST);
  // The body names b_ under a_'s session. That is refused with an HTTP status, whereas the two
  // refusals above are statuses inside an ordinary reply.
  puff::Coupon asOther = coupon;
  asOther.set_playerid(b_.id);
  EXPECT_EQ(Send(*handler_, a_, puff::Packet::Coupon, asOther).status, 401);
  EXPECT_EQ(Now(), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, BadInputTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing
