// Every request kind through the request handler, on both backends.
#include <gtest/gtest.h>

#include "server/crypto.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Drives the request handler in process, without sockets, and checks each reply against what the
// storage holds. Each test gets its own database, handler and test clock from SetUp. Most tests
// log in guests first, since a guest's token and id are needed for every kind but Init and Login;
// the helpers then wrap one exchange each, checking the reply's type and returning its useful
// part. Some setup, such as coupons, boxes and settings, goes straight into the storage because
// players have no request for it. Refusals come in two forms: an HTTP status for a wrong session
// or player, and a status inside a 200 reply for a rule of the game.
class HandlerTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    db_ = TestDb::Open(GetParam());
    ASSERT_NE(db_, nullptr);
    handler_ = std::make_unique<RequestHandler>(db_->storage(), db_->clockPtr());
  }
  RequestHandler& h() { return *handler_; }
  Storage& s() { return db_->storage(); }

  puff::STATUS NickStatus(const Player& p, const std::string& name) {
    puff::NickNameChange m;
    m.set_playerid(p.id);
    m.set_nickname(name);
    const puff::Packet r = Ask(h(), p, puff::Packet::NickNameChange, m);
    // A reply of the wrong type is recorded as a failure but does not stop the test; the status
    // returned is then whatever an unset result reads as.
    EXPECT_EQ(r.type(), puff::Packet::NickNameChangeResult);
    return r.nicknamechangeresult().status();
  }

  puff::STATUS CouponStatus(const Player& p, const std::string& code) {
    puff::Coupon m;
    m.set_playerid(p.id);
    m.set_couponno(code);
    const puff::Packet r = Ask(h(), p, puff::Packet::Coupon, m);
    EXPECT_EQ(r.type(), puff::Packet::CouponResult);
    return r.couponresult().status();
  }

  std::vector<puff::TGiftBox> Boxes(const Player& p) {
    puff::LoadGiftBox m;
    m.set_playerid(p.id);
    const puff::Packet r = Ask(h(), p, puff::Packet::LoadGiftBox, m);
    EXPECT_EQ(r.type(), puff::Packet::LoadGiftBoxResult);
    // The boxes are copied out because the reply that owns them is gone once this returns.
    return {r.loadgiftboxresult().giftboxes().begin(), r.loadgiftboxresult().giftboxes().end()};
  }

  puff::GiftBoxRewardResult Claim(const Player& p, int64_t id) {
    // The request holds only the box's id. Whose box it may be is decided by the session of p,
    // which lets a test claim a box as the wrong player.
    puff::GiftBoxReward m;
    m.set_id(id);
    const puff::Packet r = Ask(h(), p, puff::Packet::GiftBoxReward, m);
    EXPECT_EQ(r.type(), puff::Packet::GiftBoxRewardResult);
    return r.giftboxrewardresult();
  }

  std::unique_ptr<TestDb> db_;
  std::unique_ptr<RequestHandler> handler_;
};

TEST_P(HandlerTest, InitReportsTheSettings) {
  // The settings are stored after the handler was built, so Init has to report values newer than
  // the handler itself.
  ASSERT_TRUE(s().PutSettings({1, 0, 1002003, "", "market://details?id=fernwick", ""}).ok());
  // The authorization is empty because a client asks for Init before it has a session.
  HttpReply r = h().Handle(Encode(MakePacket(puff::Packet::Init, puff::Init())), "");
  ASSERT_EQ(r.status, 200);
  const puff::Packet p = DecodeReply(r.body);
  EXPECT_EQ(p.type(), puff::Packet::InitResult);
  ASSERT_TRUE(p.initresult().has_common());
  EXPECT_EQ(p.initresult().common().status(), 1);
  EXPECT_EQ(p.initresult().common().latestandroidversion(), 1002003);
  EXPECT_EQ(p.initresult().common().androidlink(), "market://details?id=fernwick");
}

TEST_P(HandlerTest, InitIsTheSixByteRequest) {
  // The bytes are written out by hand so that the test does not depend on the encoder agreeing
  // with itself. The length is needed because the last byte is zero.
  const std::string init("\x08\xE6\x07\xB2\x3E\x00", 6);
  HttpReply r = h().Handle(init, "");
  ASSERT_EQ(r.status, 200) << r.refusal;
  EXPECT_EQ(DecodeReply(r.body).type(), puff::Packet::InitResult);
}

// Which requests the front may answer on its io thread: Init always, the read-only kinds only
// beside an in-process database, nothing that writes or that cannot be told from its first bytes.
TEST_P(HandlerTest, OnlyInitAndQuickReadsAreAnsweredAtOnce) {
  HandlerOptions quick;
  quick.quickReads = true;
  // Both handlers share one storage and one clock and differ only in quickReads, so any difference
  // between the two answers is due to that option.
  RequestHandler quickHandler(s(), db_->clockPtr(), quick);
  puff::Ranking ranking;
  ranking.set_type(puff::MADE_PUFF_TOT);
  puff::LoadGiftBox boxes;
  // No player 1 exists and no session is passed: the decision rests on the body alone, before any
  // of it is carried out.
  boxes.set_playerid(1);
  puff::GiftBoxReward claim;
  claim.set_id(1);
  const std::string init = Encode(MakePacket(puff::Packet::Init, puff::Init()));
  struct Case {
    std::string what, body;
    bool plain, withQuickReads;
  };
  // A false answer refuses nothing; it only says that the request may not be answered at once.
  // That is why even a complete Init counts as false when another field comes before its type, and
  // so do types whose number is cut short or never ends.
  const Case cases[] = {
      {"Init", init, true, true},
      {"Ranking", Encode(MakePacket(puff::Packet::Ranking, ranking)), false, true},
      {"LoadGiftBox", Encode(MakePacket(puff::Packet::LoadGiftBox, boxes)), false, true},
      {"GiftBoxReward", Encode(MakePacket(puff::Packet::GiftBoxReward, claim)), false, false},
      {"Login", Encode(MakePacket(puff::Packet::Login, puff::Login())), false, false},
      {"empty", "", false, false},
      {"another field first", std::string("\x12\x00", 2) + init, false, false},
      {"a type cut short", init.substr(0, 2), false, false},
      {"a type too long", "\x08" + std::string(8, '\xff'), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h().AnswersAtOnce(c.body), c.plain) << c.what;
    EXPECT_EQ(quickHandler.AnswersAtOnce(c.body), c.withQuickReads) << c.what << " (quick reads)";
  }
}

TEST_P(HandlerTest, GuestLoginMakesAnAccountWithEveryRecordAndASession) {
  const Player p = LoginGuest(h());
  EXPECT_EQ(p.login.status(), puff::SUCCESS);
  EXPECT_GT(p.id, 0);
  // A guest id is G_ and 32 lower-case hex digits, 34 characters in all. The search below starts
  // at index 2 because the prefix is not hex.
  ASSERT_EQ(p.platformID.size(), 2u + 32u);
  EXPECT_EQ(p.platformID.substr(0, 2), "G_");
  EXPECT_EQ(p.platformID.find_first_not_of("0123456789abcdef", 2), std::string::npos);
  EXPECT_EQ(p.login.player().cscode().size(), 10u);
  EXPECT_TRUE(p.login.has_basket());
  EXPECT_TRUE(p.login.has_adventure());
  EXPECT_TRUE(p.login.has_shop());
  EXPECT_TRUE(p.login.has_ad());
  // A new account starts as a new game does, since the game takes these records as they are.
  const auto& shop = p.login.shop();
  // All twelve shop levels must start at 1; a level left at 0 would reach the game as it is.
  for (int level : {shop.makepuff(), shop.automerge(), shop.treelevel(), shop.basketcap(), shop.poopspeed(),
                    shop.poopofftime(), shop.heartprobability(), shop.leafprobability(), shop.reduceblockdamage(),
                    shop.reduceplanedamage(), shop.reducebirddamage(), shop.plusheart()})
    EXPECT_EQ(level, 1);
  EXPECT_EQ(p.login.adventure().treepuffcount(), 3);
  EXPECT_EQ(p.login.basket().highestpufflevel(), 1);
  EXPECT_EQ(p.login.ad().lastfreepaperboxtime(), "636188256000000000");
  EXPECT_EQ(p.login.ad().lastwatchadtime(), "636188256000000000");
  EXPECT_EQ(p.login.ad().lastfreefebricboxtime(), "636188256000000000");
  EXPECT_EQ(p.token.size(), 64u);
  // A second guest shows that the row id, platform id, support code and token are made anew for
  // each account and not fixed.
  const Player q = LoginGuest(h());
  EXPECT_NE(q.id, p.id);
  EXPECT_NE(q.platformID, p.platformID);
  EXPECT_NE(q.login.player().cscode(), p.login.player().cscode());
  EXPECT_NE(q.token, p.token);
}

TEST_P(HandlerTest, LoginWithAKnownIdGivesWhatWasSavedOnAnotherDevice) {
  Player first = LoginGuest(h());
  puff::SaveGame g;
  // Each save names its player inside the message, and that id has to match the session or the
  // save is refused with 401.
  g.mutable_player()->set_id(first.id);
  g.mutable_player()->set_gold(777);
  g.mutable_player()->set_leaf(33);
  g.mutable_basket()->set_highestpufflevel(9);
  g.mutable_basket()->set_basketpuff("3:0:0|4:1:12.5");
  // The tree count and the total made are sent in both SaveGame and SaveAdventure. They carry
  // equal values here, so the test does not depend on which save is applied last.
  g.set_treepuffcount(4);
  g.set_totalmadepuff(120);
  puff::SaveAdventure a;
  a.mutable_player()->set_id(first.id);
  a.mutable_adventure()->set_highestdistance(1234.5);
  a.mutable_adventure()->set_treepuffcount(4);
  a.mutable_adventure()->set_totalmadepuff(120);
  a.mutable_adventure()->set_mybookinfo("1,1,0,1");
  puff::SaveShop sh;
  sh.mutable_player()->set_id(first.id);
  sh.mutable_shop()->set_makepuff(3);
  sh.mutable_shop()->set_deltaautomergetime(45);
  puff::SaveAd ad;
  ad.mutable_player()->set_id(first.id);
  ad.mutable_ad()->set_lastwatchadtime("636188256000000000");
  ad.mutable_ad()->set_freeadcount(2);
  // A stored save is answered with 204, so there is no reply to decode; the login below is what
  // proves that the values arrived.
  EXPECT_EQ(Send(h(), first, puff::Packet::SaveGame, g).status, 204);
  EXPECT_EQ(Send(h(), first, puff::Packet::SaveAdventure, a).status, 204);
  EXPECT_EQ(Send(h(), first, puff::Packet::SaveShop, sh).status, 204);
  EXPECT_EQ(Send(h(), first, puff::Packet::SaveAd, ad).status, 204);
  EXPECT_EQ(NickStatus(first, "Fern"), puff::SUCCESS);

  // The second device knows only the platform id, so everything checked from here on must come
  // from the database.
  const Player second = LoginAs(h(), first.platformID);
  const puff::LoginResult& r = second.login;
  EXPECT_EQ(r.status(), puff::SUCCESS);
  EXPECT_EQ(r.player().id(), first.id);
  EXPECT_EQ(r.player().gold(), 777);
  EXPECT_EQ(r.player().leaf(), 33);
  EXPECT_EQ(r.player().nickname(), "Fern");
  EXPECT_EQ(r.player().cscode(), first.login.player().cscode());
  EXPECT_EQ(r.basket().highestpufflevel(), 9);
  EXPECT_EQ(r.basket().basketpuff(), "3:0:0|4:1:12.5");
  EXPECT_DOUBLE_EQ(r.adventure().highestdistance(), 1234.5);
  EXPECT_EQ(r.adventure().totalmadepuff(), 120);
  EXPECT_EQ(r.adventure().mybookinfo(), "1,1,0,1");
  EXPECT_EQ(r.shop().makepuff(), 3);
  EXPECT_EQ(r.shop().deltaautomergetime(), 45);
  EXPECT_EQ(r.ad().lastwatchadtime(), "636188256000000000");
  EXPECT_EQ(r.ad().freeadcount(), 2);
  EXPECT_NE(second.token, first.token);
  // Both devices keep working.
  EXPECT_EQ(Boxes(first).size(), 0u);
  EXPECT_EQ(Boxes(second).size(), 0u);
}

TEST_P(HandlerTest, LoginWithAnUnknownIdIsNotFound) {
  // The ids are one shaped like a guest's, one of another form and one with a control character.
  // All are answered as unknown with a 200, not as malformed requests.
  for (const char* id : {"G_00000000000000000000000000000000", "someone-else", "bad\x01id"}) {
    puff::Login login;
    login.set_platformid(id);
    HttpReply r = h().Handle(Encode(MakePacket(puff::Packet::Login, login)), "");
    ASSERT_EQ(r.status, 200);
    const puff::Packet p = DecodeReply(r.body);
    EXPECT_EQ(p.loginresult().status(), puff::NOT_FOUND) << id;
    EXPECT_TRUE(p.loginresult().sessiontoken().empty());
  }
  auto count = s().PlayerCount();
  ASSERT_TRUE(count.ok());
  // Nobody logged in before this, so a count above zero would mean that an unknown id had quietly
  // created an account.
  EXPECT_EQ(count.value(), 0);
}

TEST_P(HandlerTest, RankingWholeAndAroundThePlayer) {
  std::vector<Player> players;
  for (int i = 0; i < 35; ++i) {
    players.push_back(LoginGuest(h()));
    puff::SaveAdventure a;
    a.mutable_player()->set_id(players.back().id);
    // Distances rise from 0 to 340 while puffs made fall from 100 to 66. The two rankings
    // therefore run in opposite orders, and sorting by the wrong column puts the wrong player
    // first.
    a.mutable_adventure()->set_highestdistance(10.0 * i);
    a.mutable_adventure()->set_totalmadepuff(100 - i);
    ASSERT_EQ(Send(h(), players.back(), puff::Packet::SaveAdventure, a).status, 204);
  }
  const Player& me = players[20];
  puff::Ranking req;
  req.set_type(puff::ADVENTURE_LEVEL_TOT);
  req.set_page(1);
  puff::Packet r = Ask(h(), me, puff::Packet::Ranking, req);
  ASSERT_EQ(r.type(), puff::Packet::RankingResult);
  EXPECT_EQ(r.rankingresult().type(), puff::ADVENTURE_LEVEL_TOT);
  EXPECT_EQ(r.rankingresult().totalcount(), 35);
  // A page holds 30 rows, so 35 players fill page 1 and leave ranks 31 to 35 for page 2.
  ASSERT_EQ(r.rankingresult().ranklist_size(), 30);
  EXPECT_EQ(r.rankingresult().ranklist(0).playerid(), players[34].id);
  EXPECT_EQ(r.rankingresult().ranklist(0).rank(), 1);
  EXPECT_EQ(r.rankingresult().ranklist(0).highestdistance(), 340);
  req.set_page(2);
  r = Ask(h(), me, puff::Packet::Ranking, req);
  ASSERT_EQ(r.rankingresult().ranklist_size(), 5);
  EXPECT_EQ(r.rankingresult().ranklist(0).rank(), 31);
  // The last row is the player whose distance is 0: a score of zero is still ranked.
  EXPECT_EQ(r.rankingresult().ranklist(4).playerid(), players[0].id);

  puff::Ranking mine;
  mine.set_type(puff::MADE_PUFF_ME);
  mine.set_page(1);
  mine.set_playerid(me.id);
  r = Ask(h(), me, puff::Packet::Ranking, mine);
  EXPECT_EQ(r.rankingresult().type(), puff::MADE_PUFF_ME);
  ASSERT_EQ(r.rankingresult().ranklist_size(), 30);
  // The window has to contain the player's own row, but its place there is not fixed, so the rows
  // are searched.
  bool found = false;
  for (const puff::TRanking& row : r.rankingresult().ranklist()) {
    if (row.playerid() == me.id) {
      found = true;
      EXPECT_EQ(row.rank(), 21);  // 100 - 20 made: the 21st highest
      EXPECT_EQ(row.totalmadepuff(), 80);
    }
  }
  EXPECT_TRUE(found);
  mine.set_playerid(players[3].id);
  // Only the player id was changed, so the session that has just read its own window is refused
  // because of the id.
  EXPECT_EQ(Send(h(), me, puff::Packet::Ranking, mine).status, 401) << "another player's window";
}

TEST_P(HandlerTest, GiftBoxesListAndClaim) {
  const Player a = LoginGuest(h());
  const Player b = LoginGuest(h());
  GiftBoxContents terms;
  terms.iconType = 2;
  terms.rewardType = 2;
  terms.rewardAmount = 25;
  terms.validSeconds = 3600;
  terms.localizeKey = "S00301";
  ASSERT_TRUE(s().SendGiftBox(a.id, terms, "t").ok());
  const std::vector<puff::TGiftBox> boxes = Boxes(a);
  ASSERT_EQ(boxes.size(), 1u);
  // The stored numbers are the protocol's enum values: an icon of 2 comes back as ICON_LEAF and a
  // reward of 2 as LEAF.
  EXPECT_EQ(boxes[0].icontype(), puff::ICON_LEAF);
  EXPECT_EQ(boxes[0].rewardtype(), puff::LEAF);
  EXPECT_EQ(boxes[0].rewardamount(), 25);
  EXPECT_EQ(boxes[0].localizekey(), "S00301");
  // The client receives an absolute time, the moment of sending plus validSeconds, and not the
  // time left.
  EXPECT_EQ(boxes[0].expiredat(), db_->clock().NowSeconds() + 3600 - 0) << "whole seconds since 1970";
  EXPECT_TRUE(Boxes(b).empty());

  // The foreign claim is made while the box is still open. The owner's success right after it
  // shows that the failed attempt did not use the box up.
  EXPECT_EQ(Claim(b, boxes[0].id()).status(), puff::NOT_FOUND) << "another player's box answers as none";
  const puff::GiftBoxRewardResult won = Claim(a, boxes[0].id());
  EXPECT_EQ(won.status(), puff::SUCCESS);
  EXPECT_EQ(won.id(), boxes[0].id());
  // A box the player has already taken answers EXIST, while an id that matches no box answers
  // NOT_FOUND, so a repeated claim can be told from a wrong one.
  EXPECT_EQ(Claim(a, boxes[0].id()).status(), puff::EXIST);
  EXPECT_EQ(Claim(a, 424242).status(), puff::NOT_FOUND);
  EXPECT_TRUE(Boxes(a).empty());
  puff::LoadGiftBox other;
  other.set_playerid(a.id);
  EXPECT_EQ(Send(h(), b, puff::Packet::LoadGiftBox, other).status, 401);
}

TEST_P(HandlerTest, CouponsRedeemOnceIntoGiftBoxes) {
  const Player a = LoginGuest(h());
  CouponTerms c;
  c.code = "WELCOME2FERN";
  c.rewards = {GiftBoxContents{1, 1, 1000, 86400, "S00190", ""}};
  ASSERT_TRUE(s().CreateCoupon(c).ok());
  struct Case {
    std::string code;
    puff::STATUS want;
  };
  // The order matters: the first row uses the coupon and makes the second a replay. The DROP text
  // is twelve characters long, like a real code, so its length alone does not rule it out.
  const Case cases[] = {
      {"welcome2fern", puff::SUCCESS},  // typed in lower case
      {"WELCOME2FERN", puff::EXIST},    // replayed
      {"WELCOME2FERX", puff::NOT_FOUND},
      {"WELCOME2FER", puff::NOT_FOUND},    // 11 characters
      {"WELCOME2FERNN", puff::NOT_FOUND},  // 13
      {"' OR '1'='1", puff::NOT_FOUND},
      {"'; DROP TAB-", puff::NOT_FOUND},
      {"", puff::NOT_FOUND},
  };
  for (const Case& k : cases) EXPECT_EQ(CouponStatus(a, k.code), k.want) << k.code;
  const std::vector<puff::TGiftBox> boxes = Boxes(a);
  // Eight attempts leave one box and, below, a use count of 1, so neither the replay nor a wrong
  // code granted or counted anything.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rewardamount(), 1000);
  auto rec = s().FindCoupon("WELCOME2FERN");
  ASSERT_TRUE(rec.ok() && rec.value().has_value());
  EXPECT_EQ(rec.value()->usedCount, 1);
}

TEST_P(HandlerTest, NicknamesAreTrimmedLimitedAndUniqueIgnoringCase) {
  const Player a = LoginGuest(h());
  const Player b = LoginGuest(h());
  struct Case {
    const Player* who;
    std::string name;
    puff::STATUS want;
    std::string stored;  // a's stored nickname afterwards
  };
  // The rows build on one another, each starting from the names left by those before it. A player
  // may change the case of their own name, as FernFarmer does, though the same name is refused to
  // b. The limit is 12 characters and not bytes: 11 Hangul syllables take 33 bytes in UTF-8 and
  // pass. The last two rows show that case is ignored for É as well as for plain ASCII letters.
  const Case cases[] = {
      {&a, "  Fernfarmer ", puff::SUCCESS, "Fernfarmer"},
      {&b, "FERNFARMER", puff::EXIST, "Fernfarmer"},
      {&b, "fernfarmer\t", puff::EXIST, "Fernfarmer"},
      {&a, "FernFarmer", puff::SUCCESS, "FernFarmer"},
      {&a, "", puff::ERROR, "FernFarmer"},
      {&a, "    ", puff::ERROR, "FernFarmer"},
      {&a, "ThirteenChars", puff::ERROR, "FernFarmer"},
      {&a, "twelve chars", puff::SUCCESS, "twelve chars"},
      {&a, "뭉게뭉게구름이피어나요", puff::SUCCESS, "뭉게뭉게구름이피어나요"},  // 11 Hangul syllables
      {&a, "a\nb", puff::ERROR, "뭉게뭉게구름이피어나요"},
      {&a, std::string("a\0b", 3), puff::ERROR, "뭉게뭉게구름이피어나요"},
      {&a, "Robert'); --", puff::SUCCESS, "Robert'); --"},
      {&b, "robert'); --", puff::EXIST, "Robert'); --"},
      {&b, "ÉLODIE", puff::SUCCESS, "Robert'); --"},
      {&a, "élodie", puff::EXIST, "Robert'); --"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NickStatus(*c.who, c.name), c.want) << c.name;
    // The name is read from the storage after every row, including b's, so a refused change that
    // still altered a's name is noticed.
    auto p = s().FindPlayer(a.id);
    ASSERT_TRUE(p.ok() && p.value().has_value());
    EXPECT_EQ(p.value()->nickName, c.stored) << "after " << c.name;
  }
}

TEST_P(HandlerTest, AccountChangeBindsTheGameServicesId) {
  const Player a = LoginGuest(h());
  const Player b = LoginGuest(h());
  auto bind = [&](const Player& p, const std::string& id) {
    puff::AccountChange m;
    m.set_playerid(p.id);
    m.set_platformid(id);
    const puff::Packet r = Ask(h(), p, puff::Packet::AccountChange, m);
    EXPECT_EQ(r.type(), puff::Packet::AccountChangeResult);
    return r.accountchangeresult().status();
  };
  EXPECT_EQ(bind(a, "g1234567890"), puff::SUCCESS);
  // Binding an id again to the player who already holds it succeeds, so a client may repeat the
  // request; for anyone else the id is taken.
  EXPECT_EQ(bind(a, "g1234567890"), puff::SUCCESS);
  EXPECT_EQ(bind(b, "g1234567890"), puff::EXIST);
  EXPECT_EQ(bind(b, a.platformID), puff::ERROR) << "a guest id is never bound";
  EXPECT_EQ(bind(b, ""), puff::ERROR);
  // Logging in with the bound id has to reach the account that began as a guest, and the reply now
  // carries the new id in place of the guest one.
  const Player again = LoginAs(h(), "g1234567890");
  EXPECT_EQ(again.id, a.id);
  EXPECT_EQ(again.platformID, "g1234567890");
  puff::AccountChange other;
  other.set_playerid(a.id);
  other.set_platformid("g999");
  EXPECT_EQ(Send(h(), b, puff::Packet::AccountChange, other).status, 401);
}

TEST_P(HandlerTest, CrossPromotionStatus) {
  const Player a = LoginGuest(h());
  puff::CPStatus m;
  m.set_playerid(a.id);
  m.set_deviceuid("device-a");
  // Asking also records the answer: the first request marks the promotion as received, so the
  // identical second one gets ALREADY_RECEIVED.
  puff::Packet r = Ask(h(), a, puff::Packet::CPStatus, m);
  EXPECT_EQ(r.type(), puff::Packet::CPStatusResult);
  EXPECT_EQ(r.cpstatusresult().cpstatus(), puff::NOW_RECEIVED);
  r = Ask(h(), a, puff::Packet::CPStatus, m);
  EXPECT_EQ(r.cpstatusresult().cpstatus(), puff::ALREADY_RECEIVED);
}

TEST_P(HandlerTest, SavesNamingAnotherPlayerAreRefused) {
  const Player a = LoginGuest(h());
  const Player b = LoginGuest(h());
  puff::SaveGame g;
  g.mutable_player()->set_id(b.id);
  g.mutable_player()->set_gold(1);
  EXPECT_EQ(Send(h(), a, puff::Packet::SaveGame, g).status, 401);
  // A save carries the id in its nested player message and CPStatus carries it at the top level,
  // so the two requests cover both places where the owner has to be checked.
  puff::CPStatus cp;
  cp.set_playerid(b.id);
  cp.set_deviceuid("x");
  EXPECT_EQ(Send(h(), a, puff::Packet::CPStatus, cp).status, 401);
}

TEST_P(HandlerTest, ASessionInUseLivesOnAndAnIdleOneExpires) {
  const Player busy = LoginGuest(h());
  const Player idle = LoginGuest(h());
  // The player id is left unset and the request is still accepted: the session alone says whose
  // boxes are meant.
  puff::LoadGiftBox load;
  // Nine uses, on days 0 to 80, are each followed by ten days of waiting, so the final check falls
  // on day 90. If use did not extend a session, the busy one would be refused by day 40, as 31
  // days without use already end one.
  for (int day = 0; day < 90; day += 10) {
    EXPECT_EQ(Send(h(), busy, puff::Packet::LoadGiftBox, load).status, 200) << "day " << day;
    db_->clock().AdvanceSeconds(10LL * 24 * 3600);
  }
  EXPECT_EQ(Send(h(), busy, puff::Packet::LoadGiftBox, load).status, 200) << "used every 10 days: alive";
  EXPECT_EQ(Send(h(), idle, puff::Packet::LoadGiftBox, load).status, 401) << "unused for 90 days";
}

INSTANTIATE_TEST_SUITE_P(Backends, HandlerTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing
