// Every field of the player record's table through the server: sent in the save messages, kept in
// the players table, and given back in the login reply on another device, field by field, on both
// backends.
#include <gtest/gtest.h>

#include <string>

#include "records/player_fields.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

class PlayerFieldsTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    db_ = TestDb::Open(GetParam());
    ASSERT_NE(db_, nullptr);
    handler_ = std::make_unique<RequestHandler>(db_->storage(), db_->clockPtr());
  }
  RequestHandler& h() { return *handler_; }

  std::unique_ptr<TestDb> db_;
  std::unique_ptr<RequestHandler> handler_;
};

// A value of each wire type unlike any start value; `n` tells the fields apart.
void Sample(int32_t& v, int n) { v = 100 + n; }
void Sample(int64_t& v, int n) { v = 5'000'000'000LL + n; }
void Sample(double& v, int n) { v = 3000.25 + n; }
void Sample(std::string& v, int n) { v = "text-" + std::to_string(n); }

// Sets every field of a protocol record to its sample value.
#define FW_SET_SAMPLE(member, Type, start, save, wire, accessor, column, codec, ...) \
  {                                                                                  \
    FW_FIELD_WIRE_TYPE(codec, Type) v{};                                             \
    Sample(v, ++n);                                                                  \
    to.set_##accessor(v);                                                            \
  }
#define FW_EXPECT_SAME(member, Type, start, save, wire, accessor, ...) \
  EXPECT_EQ(got.accessor(), want.accessor()) << #wire;

TEST_P(PlayerFieldsTest, EverySavedFieldComesBackInTheLoginReply) {
  const Player first = LoginGuest(h());
  int n = 0;
  puff::SaveShop shop;
  shop.mutable_player()->set_id(first.id);
  {
    puff::TPlayerShop& to = *shop.mutable_shop();
    FW_FIELDS_SHOP(FW_SET_SAMPLE)
  }
  puff::SaveAd ad;
  ad.mutable_player()->set_id(first.id);
  {
    puff::TPlayerAd& to = *ad.mutable_ad();
    FW_FIELDS_ADS(FW_SET_SAMPLE)
  }
  puff::SaveGame game;
  {
    puff::TPlayerBasket& to = *game.mutable_basket();
    FW_FIELDS_BASKET(FW_SET_SAMPLE)
  }
  {
    puff::TPlayer& to = *game.mutable_player();
    FW_FIELDS_PLAYER(FW_SET_SAMPLE)
  }
  game.mutable_player()->set_id(first.id);
  puff::SaveAdventure adventure;
  adventure.mutable_player()->set_id(first.id);
  {
    puff::TPlayerAdventure& to = *adventure.mutable_adventure();
    FW_FIELDS_ADVENTURE(FW_SET_SAMPLE)
  }
  EXPECT_EQ(Send(h(), first, puff::Packet::SaveShop, shop).status, 204);
  EXPECT_EQ(Send(h(), first, puff::Packet::SaveAd, ad).status, 204);
  EXPECT_EQ(Send(h(), first, puff::Packet::SaveGame, game).status, 204);
  EXPECT_EQ(Send(h(), first, puff::Packet::SaveAdventure, adventure).status, 204);

  const puff::LoginResult reply = LoginAs(h(), first.platformID).login;
  {
    const puff::TPlayerShop &got = reply.shop(), &want = shop.shop();
    FW_FIELDS_SHOP(FW_EXPECT_SAME)
  }
  {
    const puff::TPlayerAd &got = reply.ad(), &want = ad.ad();
    FW_FIELDS_ADS(FW_EXPECT_SAME)
  }
  {
    const puff::TPlayerBasket &got = reply.basket(), &want = game.basket();
    FW_FIELDS_BASKET(FW_EXPECT_SAME)
  }
  {
    const puff::TPlayerAdventure &got = reply.adventure(), &want = adventure.adventure();
    FW_FIELDS_ADVENTURE(FW_EXPECT_SAME)
  }
  {
    // The account's ids and names are the server's own (set by the login, the nickname and the
    // account requests); the saves keep the currencies.
    puff::TPlayer want = first.login.player();
    want.set_gold(game.player().gold());
    want.set_leaf(game.player().leaf());
    const puff::TPlayer& got = reply.player();
    FW_FIELDS_PLAYER(FW_EXPECT_SAME)
  }
}

#undef FW_SET_SAMPLE
#undef FW_EXPECT_SAME

INSTANTIATE_TEST_SUITE_P(Backends, PlayerFieldsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing
