// The answers that must not tell one client about others: nicknames unique under their normalised
// form (also for keys stored before that form), and claims of boxes that are not the player's.
#include <gtest/gtest.h>

#include "server/names.h"
#include "server/storage/pg_db.h"
#include "server/storage/sqlite_db.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Requests go through the handler, to see what a client is told, while the storage under it is
// read directly to see what was really kept.
class SafeFormsTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    db_ = TestDb::Open(GetParam());
    ASSERT_NE(db_, nullptr);
    handler_ = std::make_unique<RequestHandler>(db_->storage(), db_->clockPtr());
  }

  // Asks for a rename of the player itself and gives the answer's status. The type is checked
  // first, because an envelope of another type would yield just the default status.
  puff::STATUS Nick(RequestHandler& h, const Player& p, const std::string& name) {
    puff::NickNameChange m;
    m.set_playerid(p.id);
    m.set_nickname(name);
    const puff::Packet r = Ask(h, p, puff::Packet::NickNameChange, m);
    EXPECT_EQ(r.type(), puff::Packet::NickNameChangeResult);
    return r.nicknamechangeresult().status();
  }

  // Reads the name from the storage, not from a reply. A failed lookup fails the test and gives
  // "?", so the caller's comparison fails too.
  std::string StoredNick(Storage& s, int64_t id) {
    auto p = s.FindPlayer(id);
    EXPECT_TRUE(p.ok() && p.value().has_value());
    return p.ok() && p.value() ? p.value()->nickName : "?";
  }

  std::unique_ptr<TestDb> db_;
  // Declared after db_ and therefore destroyed before it, while the storage it was built on still
  // exists.
  std::unique_ptr<RequestHandler> handler_;
};

TEST_P(SafeFormsTest, ANameTakenCannotBeTakenAgainInAnotherForm) {
  const Player a = LoginGuest(*handler_);
  const Player b = LoginGuest(*handler_);
  ASSERT_EQ(Nick(*handler_, a, "Bee"), puff::SUCCESS);
  ASSERT_EQ(Nick(*handler_, b, "구름빵"), puff::SUCCESS);
  struct Case {
    const char* name;
    puff::STATUS want;
  };
  // The order matters: b keeps its Hangul name until the last case renames it. Some literals are
  // split after an escape, because a hex escape takes in each hex digit that follows, and the "ee"
  // or "B" would become part of it.
  const Case cases[] = {
      {"Bee\xE2\x80\x8B", puff::ERROR},        // trailing zero width space: refused outright
      {"B\xC2\xAD" "ee", puff::ERROR},         // soft hyphen
      {"Bee\xE3\x85\xA4", puff::ERROR},        // Hangul filler
      {"[b]Bee[/b]", puff::ERROR},
      {"[F00]Bee[-]", puff::ERROR},
      {"Ｂｅｅ", puff::EXIST},                  // full-width
      {"BEE", puff::EXIST},
      {"\xEF\xBB\xBF" "Bee ", puff::EXIST},    // a byte-order mark at the start is trimmed
      {"Bee2", puff::SUCCESS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Nick(*handler_, b, c.name), c.want) << c.name;
    // Checked after each case, so that neither a refused nor an accepted rename of b can have
    // touched a's name.
    EXPECT_EQ(StoredNick(db_->storage(), a.id), "Bee") << c.name;
  }
  EXPECT_EQ(StoredNick(db_->storage(), b.id), "Bee2");
  // From here a holds the name in its decomposed form, so b's request for the composed form below
  // must meet the same key.
  EXPECT_EQ(Nick(*handler_, a, "\xE1\x84\x80\xE1\x85\xAE\xE1\x84\x85\xE1\x85\xB3\xE1\x86\xB7\xE1\x84\x88\xE1\x85\xA1\xE1\x86\xBC"),
            puff::SUCCESS)
      << "구름빵 in conjoining jamo is free again: b renamed itself";
  EXPECT_EQ(Nick(*handler_, b, "구름빵"), puff::EXIST) << "composed and decomposed Hangul are one name";
}

// Keys stored by the first server versions were only lower-cased; the schema's migration renews
// them, and where two old names meet in one new key, the older player's name holds it.
TEST_P(SafeFormsTest, KeysStoredBeforeNormalisationAreRenewed) {
  const Player a = LoginGuest(*handler_);
  const Player b = LoginGuest(*handler_);
  const Player c = LoginGuest(*handler_);
  Storage& s = db_->storage();
  // Keys are given straight to the storage, past the handler and its normalisation, which is how a
  // database with old keys can be made here.
  ASSERT_TRUE(s.SetNickname(a.id, "Bee", "bee").ok());
  ASSERT_TRUE(s.SetNickname(b.id, "Ｂｅｅ", "ｂｅｅ").ok());      // the old key of the full-width name
  ASSERT_TRUE(s.SetNickname(c.id, "Straße", "straße").ok());
  {
    // substr(7) drops the "sqlite:" prefix and leaves the file path. The PostgreSQL name is used
    // whole, as its search_path option leads to this test's schema. The block closes the
    // connection before the database is opened again.
    auto conn = GetParam() == Backend::Sqlite ? db::OpenSqlite(db_->dbName().substr(7)) : db::OpenPostgres(db_->dbName());
    ASSERT_TRUE(conn.ok());
    // With the records of version 2 and later gone, the next open takes those migrations as still
    // to be done and runs them over the old keys.
    auto r = conn.value()->Exec("DELETE FROM schema_migrations WHERE version >= 2", {});
    ASSERT_TRUE(r.ok()) << r.error().message;
  }
  auto again = db_->OpenAgain();  // migrates
  ASSERT_NE(again, nullptr);
  // Gives the id of the player found by a key as the migrated storage has it, or 0 when nobody
  // holds it.
  auto owner = [&](const std::string& key) -> int64_t {
    auto p = again->FindPlayerByNickKey(key);
    EXPECT_TRUE(p.ok());
    return p.ok() && p.value() ? p.value()->id : 0;
  };
  // "Bee" and its full-width twin both normalise to "bee". Player a was made first and gets that
  // key; b cannot have it too and stays under its old one.
  EXPECT_EQ(owner("bee"), a.id);
  EXPECT_EQ(owner("ｂｅｅ"), b.id) << "the younger keeps its old key, and its name";
  EXPECT_EQ(owner("strasse"), c.id);
  EXPECT_EQ(owner("straße"), 0);
  EXPECT_EQ(StoredNick(*again, b.id), "Ｂｅｅ");

  // A handler on the migrated storage: "STRASSE" is refused only if the key the handler computes
  // equals the one the migration wrote for "Straße".
  RequestHandler h(*again, db_->clockPtr());
  const Player d = LoginGuest(h);
  EXPECT_EQ(Nick(h, d, "STRASSE"), puff::EXIST);
  EXPECT_EQ(Nick(h, d, "bee"), puff::EXIST);
  EXPECT_EQ(Nick(h, d, "Bea"), puff::SUCCESS);
}

TEST_P(SafeFormsTest, ClaimsOfMissingAndForeignBoxesGetOneAnswer) {
  const Player a = LoginGuest(*handler_);
  const Player b = LoginGuest(*handler_);
  GiftBoxContents terms;
  terms.rewardAmount = 30;
  terms.validSeconds = 3600;
  ASSERT_TRUE(db_->storage().SendGiftBox(a.id, terms, "t").ok());
  puff::LoadGiftBox load;
  const puff::Packet listed = Ask(*handler_, a, puff::Packet::LoadGiftBox, load);
  ASSERT_EQ(listed.loadgiftboxresult().giftboxes_size(), 1);
  // The id has to come from the owner's own listing, since sending the box does not hand it back
  // here.
  const int64_t foreign = listed.loadgiftboxresult().giftboxes(0).id();
  // Only one box exists in this database, so an id a thousand higher belongs to none.
  const int64_t missing = foreign + 1000;
  const StateDigest before = Digest(db_->storage(), {a.id, b.id});

  // Always claims as b, and returns the raw reply because the bodies are compared as bytes below.
  auto claim = [&](int64_t id) {
    puff::GiftBoxReward m;
    m.set_id(id);
    return Send(*handler_, b, puff::Packet::GiftBoxReward, m);
  };
  const HttpReply ofOther = claim(foreign);
  const HttpReply ofNone = claim(missing);
  EXPECT_EQ(ofOther.status, 200);
  EXPECT_EQ(ofNone.status, ofOther.status);
  const puff::Packet other = DecodeReply(ofOther.body);
  const puff::Packet none = DecodeReply(ofNone.body);
  EXPECT_EQ(other.giftboxrewardresult().status(), puff::NOT_FOUND);
  EXPECT_EQ(other.giftboxrewardresult().id(), foreign);
  EXPECT_EQ(none.giftboxrewardresult().id(), missing);
  // Byte for byte the same, but for the id that each echoes.
  puff::Packet otherAsNone = other;
  otherAsNone.mutable_giftboxrewardresult()->set_id(missing);
  // One side is encoded again after decoding and the other is the body as sent, so a further field
  // that differed between the two answers would show up here.
  EXPECT_EQ(Encode(otherAsNone), ofNone.body);
  EXPECT_EQ(Digest(db_->storage(), {a.id, b.id}), before) << "neither claim changed anything";

  // The owner's own claims keep their answers.
  puff::GiftBoxReward own;
  own.set_id(foreign);
  EXPECT_EQ(Ask(*handler_, a, puff::Packet::GiftBoxReward, own).giftboxrewardresult().status(), puff::SUCCESS);
  // The second claim of the same box by its owner may say that it was already taken, since the
  // owner knows the box.
  EXPECT_EQ(Ask(*handler_, a, puff::Packet::GiftBoxReward, own).giftboxrewardresult().status(), puff::EXIST);
  // The box is now claimed, and b must still hear the same answer as before. Anything else would
  // tell b that the box exists.
  const puff::Packet afterClaim = DecodeReply(claim(foreign).body);
  EXPECT_EQ(afterClaim.giftboxrewardresult().status(), puff::NOT_FOUND) << "a claimed box of another: still none";
}

INSTANTIATE_TEST_SUITE_P(Backends, SafeFormsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

}  // namespace
}  // namespace fw::server::testing
