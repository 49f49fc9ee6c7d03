// Gift boxes and coupons of the SQL storage.
#include "server/storage/sql_storage.h"

namespace fw::server {

using db::Connection;
using db::DbError;
using db::DbResult;
using db::ErrorKind;
using db::InTransaction;
using db::TxMode;
using db::Value;

namespace {

// Stores gift boxes and coupons: a box is listed and claimed by its player, sent to one player or
// to all of them, or created by redeeming a coupon. Every change runs inside one durable write
// transaction, whose lambda returns an outcome or a DbError; refusals such as an expired box are
// ordinary outcomes, not errors. Coupon rewards are templates that hold a validity in seconds, and
// redeeming copies them into gift_boxes with a fixed expiry moment. Database errors become text
// only at the outer edge, after any test of their kind.
constexpr const char* kBoxColumns =
    "id, player_id, icon_type, reward_type, reward_amount, expires_at, localize_key, localize_value, source,"
    " claimed_at";

// Cells are read by position, so the indices must follow the order of kBoxColumns; a column put in
// the middle shifts all those after it.
GiftBox BoxFromRow(const db::Row& r) {
  GiftBox b;
  b.id = r.Int(0);
  b.playerID = r.Int(1);
  b.iconType = static_cast<int32_t>(r.Int(2));
  b.rewardType = static_cast<int32_t>(r.Int(3));
  b.rewardAmount = static_cast<int32_t>(r.Int(4));
  b.expiresAt = r.Int(5);
  b.localizeKey = r.Text(6);
  b.localizeValue = r.Text(7);
  b.source = r.Text(8);
  // NULL means unclaimed, so the field then keeps the value GiftBox starts with.
  if (!r.IsNull(9)) b.claimedAt = r.Int(9);
  return b;
}

// Keeps only the error's message, not its kind. A caller that must recognise a constraint error
// has to test for it before lifting, as RedeemCoupon does.
template <class T>
Result<T> Lift(DbResult<T>&& r) {
  if (!r) return Result<T>::Fail(sql::Describe(r.error()));
  return std::move(r.value());
}

// Runs on the caller's connection, so the rewards are read in the same transaction as their
// coupon. A coupon without rewards gives an empty vector, not an error.
DbResult<std::vector<GiftBoxContents>> CouponRewards(Connection& c, int64_t couponID) {
  auto r = c.Exec(
      "SELECT icon_type, reward_type, reward_amount, box_valid_seconds, localize_key, localize_value"
      " FROM coupon_rewards WHERE coupon_id = $1 ORDER BY seq",
      {couponID});
  if (!r) return r.error();
  std::vector<GiftBoxContents> out;
  for (const db::Row& row : r->rows) {
    GiftBoxContents s;
    s.iconType = static_cast<int32_t>(row.Int(0));
    s.rewardType = static_cast<int32_t>(row.Int(1));
    s.rewardAmount = static_cast<int32_t>(row.Int(2));
    // A duration, not a moment: the expiry is worked out when the coupon is redeemed.
    s.validSeconds = row.Int(3);
    s.localizeKey = row.Text(4);
    s.localizeValue = row.Text(5);
    out.push_back(std::move(s));
  }
  return out;
}

// Leaves terms.rewards unfilled; FindCoupon and ListCoupons add them with a second query.
CouponRecord CouponFromRow(const db::Row& r) {
  CouponRecord c;
  c.id = r.Int(0);
  c.terms.code = r.Text(1);
  // Zero has a meaning here and in maxUses: RedeemCoupon takes it as no expiry and no limit on
  // uses.
  c.terms.expiresAt = r.Int(2);
  c.terms.maxUses = r.Int(3);
  c.usedCount = r.Int(4);
  c.createdAt = r.Int(5);
  return c;
}

// CouponFromRow relies on this order.
constexpr const char* kCouponColumns = "id, code, expires_at, max_uses, used_count, created_at";

}  // namespace

// The expiry test is the same strict one as in ClaimGiftBox, so a box that expires exactly now is
// neither listed nor claimable. The limit keeps the lowest ids.
Result<std::vector<GiftBox>> SqlStorage::OpenGiftBoxes(int64_t playerID, int limit) {
  auto lease = pool_->Acquire();
  if (!lease) return Result<std::vector<GiftBox>>::Fail(sql::Describe(lease.error()));
  auto r = lease.value()->Exec(std::string("SELECT ") + kBoxColumns +
                                   " FROM gift_boxes WHERE player_id = $1 AND claimed_at IS NULL AND expires_at > $2"
                                   " ORDER BY id LIMIT $3",
                               {playerID, NowSeconds(), int64_t{limit}});
  if (!r) return Result<std::vector<GiftBox>>::Fail(sql::Describe(r.error()));
  std::vector<GiftBox> out;
  out.reserve(r->rows.size());
  for (const db::Row& row : r->rows) out.push_back(BoxFromRow(row));
  return out;
}

// Claimed and expired boxes are included, and there is no limit.
Result<std::vector<GiftBox>> SqlStorage::AllGiftBoxes(int64_t playerID) {
  auto lease = pool_->Acquire();
  if (!lease) return Result<std::vector<GiftBox>>::Fail(sql::Describe(lease.error()));
  auto r = lease.value()->Exec(std::string("SELECT ") + kBoxColumns + " FROM gift_boxes WHERE player_id = $1 ORDER BY id",
                               {playerID});
  if (!r) return Result<std::vector<GiftBox>>::Fail(sql::Describe(r.error()));
  std::vector<GiftBox> out;
  for (const db::Row& row : r->rows) out.push_back(BoxFromRow(row));
  return out;
}

// Only marks the box as claimed and reports how that went; the reward is not added to the player
// here.
Result<ClaimOutcome> SqlStorage::ClaimGiftBox(int64_t playerID, int64_t boxID) {
  return Lift(InTransaction<ClaimOutcome>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<ClaimOutcome> {
    const int64_t now = NowSeconds();
    // One statement decides the claim: of two racing claims only one finds the box unclaimed.
    auto u = c.Exec(
        "UPDATE gift_boxes SET claimed_at = $3 WHERE id = $1 AND player_id = $2 AND claimed_at IS NULL"
        " AND expires_at > $3",
        {boxID, playerID, now});
    if (!u) return u.error();
    if (u->changes == 1) return ClaimOutcome::Claimed;
    // The claim is already refused; this read only finds the reason. It looks by id alone, so
    // another player's box can be told from a missing one.
    auto why = c.Exec("SELECT player_id, claimed_at, expires_at FROM gift_boxes WHERE id = $1", {boxID});
    if (!why) return why.error();
    if (why->rows.empty()) return ClaimOutcome::NotFound;
    const db::Row& row = why->rows[0];
    // The owner is tested first, so another player's box gives OtherPlayer even when it is claimed
    // or expired. An own box that is both gives AlreadyClaimed.
    if (row.Int(0) != playerID) return ClaimOutcome::OtherPlayer;
    if (!row.IsNull(1)) return ClaimOutcome::AlreadyClaimed;
    return ClaimOutcome::Expired;
  }));
}

// Returns the number of boxes inserted: 1 for a named player, otherwise one for each row of
// players, which is 0 when the table is empty.
Result<int64_t> SqlStorage::SendGiftBox(std::optional<int64_t> playerID, const GiftBoxContents& terms,
                                        const std::string& source) {
  return Lift(InTransaction<int64_t>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<int64_t> {
    const int64_t now = NowSeconds();
    // The order matches $1 to $8 in both inserts below. The expiry is computed once, so all boxes
    // of one call expire together.
    const std::vector<Value> params{int64_t{terms.iconType}, int64_t{terms.rewardType}, int64_t{terms.rewardAmount},
                                    now + terms.validSeconds, terms.localizeKey, terms.localizeValue, source, now};
    if (playerID) {
      // An unknown player fails the call with the id in the message instead of returning a count
      // of 0.
      auto exists = c.Exec("SELECT id FROM players WHERE id = $1", {*playerID});
      if (!exists) return exists.error();
      if (exists->rows.empty()) return DbError{ErrorKind::Other, "no player " + std::to_string(*playerID)};
      std::vector<Value> p = params;
      // Goes last to become $9, the one parameter the insert for all players lacks.
      p.emplace_back(*playerID);
      auto ins = c.Exec(
          "INSERT INTO gift_boxes (icon_type, reward_type, reward_amount, expires_at, localize_key, localize_value,"
          " source, created_at, player_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
          p);
      if (!ins) return ins.error();
      return ins->changes;
    }
    auto ins = c.Exec(
        "INSERT INTO gift_boxes (icon_type, reward_type, reward_amount, expires_at, localize_key, localize_value,"
        " source, created_at, player_id) SELECT $1, $2, $3, $4, $5, $6, $7, $8, id FROM players",
        params);
    if (!ins) return ins.error();
    return ins->changes;
  }));
}

// The coupon and its rewards share a transaction, so a reward that fails to insert leaves no
// coupon behind.
Status SqlStorage::CreateCoupon(const CouponTerms& terms) {
  auto r = InTransaction<bool>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<bool> {
    auto ins = c.Exec(
        "INSERT INTO coupons (code, expires_at, max_uses, used_count, created_at) VALUES ($1, $2, $3, 0, $4)"
        " RETURNING id",
        {terms.code, terms.expiresAt, terms.maxUses, NowSeconds()});
    if (!ins) return ins.error();
    const int64_t id = ins->rows.at(0).Int(0);
    // Numbers the rewards from 1 in the order given, which is the order they are later read and
    // handed out in.
    int64_t seq = 0;
    for (const GiftBoxContents& b : terms.rewards) {
      auto rw = c.Exec(
          "INSERT INTO coupon_rewards (coupon_id, seq, icon_type, reward_type, reward_amount, box_valid_seconds,"
          " localize_key, localize_value) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
          {id, ++seq, int64_t{b.iconType}, int64_t{b.rewardType}, int64_t{b.rewardAmount}, b.validSeconds,
           b.localizeKey, b.localizeValue});
      if (!rw) return rw.error();
    }
    return true;
  });
  // The kind must be tested here, since Describe keeps only the message.
  if (!r && r.error().kind == ErrorKind::Constraint) return Status::Fail("the coupon " + terms.code + " exists");
  if (!r) return Status::Fail(sql::Describe(r.error()));
  return Status::Ok();
}

// An unknown code is a success holding an empty optional; Fail is kept for database errors.
Result<std::optional<CouponRecord>> SqlStorage::FindCoupon(const std::string& code) {
  return Lift(InTransaction<std::optional<CouponRecord>>(
      *pool_, TxMode::Read, [&](Connection& c) -> DbResult<std::optional<CouponRecord>> {
        auto r = c.Exec(std::string("SELECT ") + kCouponColumns + " FROM coupons WHERE code = $1", {code});
        if (!r) return r.error();
        if (r->rows.empty()) return std::optional<CouponRecord>();
        CouponRecord rec = CouponFromRow(r->rows[0]);
        auto rewards = CouponRewards(c, rec.id);
        // A failed read of the rewards fails the whole lookup, so a coupon is not shown as having
        // none.
        if (!rewards) return rewards.error();
        rec.terms.rewards = std::move(rewards.value());
        return std::optional<CouponRecord>(std::move(rec));
      }));
}

// Runs one query for the list and one more per coupon: 50 coupons take 51 queries in a single read
// transaction.
Result<std::vector<CouponRecord>> SqlStorage::ListCoupons() {
  return Lift(InTransaction<std::vector<CouponRecord>>(
      *pool_, TxMode::Read, [&](Connection& c) -> DbResult<std::vector<CouponRecord>> {
        auto r = c.Exec(std::string("SELECT ") + kCouponColumns + " FROM coupons ORDER BY id", {});
        if (!r) return r.error();
        std::vector<CouponRecord> out;
        for (const db::Row& row : r->rows) {
          CouponRecord rec = CouponFromRow(row);
          auto rewards = CouponRewards(c, rec.id);
          if (!rewards) return rewards.error();
          rec.terms.rewards = std::move(rewards.value());
          out.push_back(std::move(rec));
        }
        return out;
      }));
}

// The checks that only read come first, then a use is taken, the player is marked and the boxes
// are created. An error in a later step also undoes the earlier ones, so a use is not spent
// without its boxes.
Result<CouponOutcome> SqlStorage::RedeemCoupon(int64_t playerID, const std::string& code) {
  auto r = InTransaction<CouponOutcome>(*pool_, TxMode::DurableWrite, [&](Connection& c) -> DbResult<CouponOutcome> {
    const int64_t now = NowSeconds();
    auto found = c.Exec("SELECT id, expires_at FROM coupons WHERE code = $1", {code});
    if (!found) return found.error();
    if (found->rows.empty()) return CouponOutcome::NotFound;
    const int64_t couponID = found->rows[0].Int(0);
    const int64_t expiresAt = found->rows[0].Int(1);
    // The moment of expiry itself is too late: with expiresAt 1000 and now 1000 the coupon is
    // expired.
    if (expiresAt != 0 && expiresAt <= now) return CouponOutcome::Expired;
    // Turns away a repeat before a use is taken.
    auto seen = c.Exec("SELECT redeemed_at FROM coupon_redemptions WHERE coupon_id = $1 AND player_id = $2",
                       {couponID, playerID});
    if (!seen) return seen.error();
    if (!seen->rows.empty()) return CouponOutcome::AlreadyRedeemed;
    // Taking one use is one statement, so racing redemptions never exceed the limit.
    auto use = c.Exec(
        "UPDATE coupons SET used_count = used_count + 1 WHERE id = $1 AND (max_uses = 0 OR used_count < max_uses)",
        {couponID});
    if (!use) return use.error();
    // With max_uses 3 and used_count 3, the test 3 < 3 fails and no row changes.
    if (use->changes == 0) return CouponOutcome::UsedUp;
    // A racing redemption by the same player fails here on the key and rolls everything back.
    auto mark = c.Exec("INSERT INTO coupon_redemptions (coupon_id, player_id, redeemed_at) VALUES ($1, $2, $3)",
                       {couponID, playerID, now});
    if (!mark) return mark.error();
    // $2 is both the creation time and the base of the expiry: with now 1000 and box_valid_seconds
    // 600 the box expires at 1600. A coupon without rewards inserts no box and still counts as
    // redeemed.
    auto boxes = c.Exec(
        "INSERT INTO gift_boxes (player_id, icon_type, reward_type, reward_amount, expires_at, localize_key,"
        " localize_value, source, created_at) SELECT $1, icon_type, reward_type, reward_amount,"
        " $2 + box_valid_seconds, localize_key, localize_value, $3, $2 FROM coupon_rewards WHERE coupon_id = $4"
        " ORDER BY seq",
        {playerID, now, "coupon " + code, couponID});
    if (!boxes) return boxes.error();
    return CouponOutcome::Redeemed;
  });
  // The loser of a race by the same player gets the same answer as an ordinary repeat.
  if (!r && r.error().kind == ErrorKind::Constraint) return CouponOutcome::AlreadyRedeemed;
  return Lift(std::move(r));
}

}  // namespace fw::server
