#pragma once
// The storage over SQL, shared by both backends: the connection type decides the backend.
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "server/storage/db.h"
#include "server/storage/page_cache.h"
#include "server/storage/session_cache.h"
#include "server/storage/storage.h"

namespace fw::server {

class SqlStorage final : public Storage {
 public:
  SqlStorage(std::unique_ptr<db::Pool> pool, std::shared_ptr<Clock> clock, const StorageOptions& options);

  std::string BackendName() const override;
  int SchemaVersion() override;

  Result<ServerSettings> GetSettings() override;
  Status PutSettings(const ServerSettings& settings) override;

  Result<PlayerRecord> CreateGuest(const LoginInfo& info, const std::function<GuestIds()>& makeIds) override;
  Result<std::optional<PlayerRecord>> FindPlayerByPlatformID(const std::string& platformID) override;
  Result<std::optional<PlayerRecord>> FindPlayer(int64_t playerID) override;
  Result<std::optional<PlayerRecord>> FindPlayerByCsCode(const std::string& csCode) override;
  Result<std::optional<PlayerRecord>> FindPlayerByNickKey(const std::string& nickKey) override;
  Result<NickOutcome> SetNickname(int64_t playerID, const std::string& nickname, const std::string& nickKey) override;
  Result<BindOutcome> BindPlatformID(int64_t playerID, const std::string& platformID) override;

  Status RecordLogin(int64_t playerID, const LoginInfo& info, const std::string& tokenHash,
                     int64_t expiresAt) override;
  Result<std::optional<PlayerRecord>> LogIn(const std::string& platformID, const LoginInfo& info,
                                            const std::string& tokenHash, int64_t expiresAt) override;
  Result<std::optional<SessionRecord>> SessionPlayer(const std::string& tokenHash) override;
  Status ExtendSession(const std::string& tokenHash, int64_t expiresAt) override;
  Result<int64_t> DeleteExpiredSessions() override;

  Status SaveGame(int64_t playerID, const GameSave& save) override;
  Status SaveAdventure(int64_t playerID, const AdventureSave& save) override;
  Status SaveShop(int64_t playerID, const ShopLevels& shop) override;
  Status SaveAd(int64_t playerID, const AdTimes& ad) override;
  Result<CrossPromoOutcome> ClaimCrossPromo(int64_t playerID, const std::string& deviceUID) override;

  Result<std::vector<GiftBox>> OpenGiftBoxes(int64_t playerID, int limit) override;
  Result<ClaimOutcome> ClaimGiftBox(int64_t playerID, int64_t boxID) override;
  Result<int64_t> SendGiftBox(std::optional<int64_t> playerID, const GiftBoxContents& terms,
                              const std::string& source) override;
  Result<std::vector<GiftBox>> AllGiftBoxes(int64_t playerID) override;

  Status CreateCoupon(const CouponTerms& terms) override;
  Result<std::optional<CouponRecord>> FindCoupon(const std::string& code) override;
  Result<std::vector<CouponRecord>> ListCoupons() override;
  Result<CouponOutcome> RedeemCoupon(int64_t playerID, const std::string& code) override;

  Result<RankPage> RankingPage(RankKind kind, int64_t page, int pageSize) override;
  Result<RankPage> RankingAround(RankKind kind, int64_t playerID, int rows) override;
  Status RefreshRankMarks(int64_t maxAgeSeconds) override;
  Result<int64_t> PlayerCount() override;

  Status BulkInsertPlayers(const std::vector<PlayerRecord>& players) override;

 private:
  // The SQL of one ranking, with its key columns filled in.
  struct RankSql {
    std::string playerKey;
    std::string pageTop;
    std::string pageFrom;
    std::string countBelow;    // rows before a key
    std::string countBetween;  // rows from a mark's key up to (not including) a key
    std::string before;
    std::string from;
    std::string marks;
    // PostgreSQL: a page, or the rows and place around a player, in one statement (one snapshot,
    // one round trip): with the player count and, for the rows around, the player's place.
    std::string pageOne;
    std::string aroundOne;
  };
  const RankSql& SqlFor(RankKind kind) const { return rankSql_[kind == RankKind::Distance ? 0 : 1]; }
  Status RefreshKind(RankKind kind, int64_t maxAgeSeconds);
  Result<RankPage> ReadRankingPage(RankKind kind, int64_t page, int pageSize);

  Result<ServerSettings> ReadSettings();

  int64_t NowSeconds() const { return clock_->NowSeconds(); }
  int64_t NowMicros() const { return clock_->NowMicros(); }
  Result<std::optional<PlayerRecord>> FindPlayerWhere(const char* sql, const db::Value& key);

  std::unique_ptr<db::Pool> pool_;
  std::shared_ptr<Clock> clock_;
  StorageOptions options_;
  std::array<RankSql, 2> rankSql_;

  // What Init reports, as last read, and when.
  struct CachedSettings {
    ServerSettings settings;
    int64_t readAt = 0;
  };
  static constexpr int64_t kSettingsMaxAgeMicros = 1000000;
  std::atomic<std::shared_ptr<const CachedSettings>> settings_;
  std::atomic<bool> renewingSettings_{false};

  SessionCache sessions_;
  RankPageCache pages_;
};

// Helpers shared by the storage's source files.
namespace sql {
extern const char* const kPlayerColumns;  // the column list that PlayerFromRow reads
PlayerRecord PlayerFromRow(const db::Row& row);
// The columns of the player record's fields, in the field table's order, with a new player's value.
struct FieldColumn {
  const char* column;
  db::Value start;
};
const std::vector<FieldColumn>& FieldColumns();
// "UPDATE players SET a = $2, b = $3 ... WHERE id = $1".
std::string UpdateSql(const std::vector<const char*>& columns);
db::Value ToValue(int32_t v);
db::Value ToValue(int64_t v);
db::Value ToValue(double v);
db::Value ToValue(const std::string& v);
// A database error as the storage's error text.
std::string Describe(const db::DbError& e);
}  // namespace sql

}  // namespace fw::server
