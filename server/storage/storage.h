#pragma once
// The one storage interface of the server. All state lives behind it; the request handlers keep
// none between requests, so any number of server processes can share one database.
//
// Two backends implement it with the same SQL: SQLite (one file, the embedded default) and
// PostgreSQL (shared by several processes). Open one with OpenStorage.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "server/storage/clock.h"
#include "server/storage/records.h"

namespace fw::server {

using engine::Result;
using engine::Status;

class Storage {
 public:
  virtual ~Storage() = default;
  // "sqlite" or "postgresql".
  virtual std::string BackendName() const = 0;
  virtual int SchemaVersion() = 0;

  // Settings that Init reports.
  virtual Result<ServerSettings> GetSettings() = 0;
  virtual Status PutSettings(const ServerSettings& settings) = 0;

  // Accounts. A new guest gets the ids that `makeIds` draws; drawing again when one is taken.
  virtual Result<PlayerRecord> CreateGuest(const LoginInfo& info, const std::function<GuestIds()>& makeIds) = 0;
  virtual Result<std::optional<PlayerRecord>> FindPlayerByPlatformID(const std::string& platformID) = 0;
  virtual Result<std::optional<PlayerRecord>> FindPlayer(int64_t playerID) = 0;
  virtual Result<std::optional<PlayerRecord>> FindPlayerByCsCode(const std::string& csCode) = 0;
  virtual Result<std::optional<PlayerRecord>> FindPlayerByNickKey(const std::string& nickKey) = 0;
  virtual Result<NickOutcome> SetNickname(int64_t playerID, const std::string& nickname,
                                          const std::string& nickKey) = 0;
  // Makes `platformID` log in to this player (the player's earlier ids keep working).
  virtual Result<BindOutcome> BindPlatformID(int64_t playerID, const std::string& platformID) = 0;

  // Sessions: the server keeps only the hash of each token.
  virtual Status RecordLogin(int64_t playerID, const LoginInfo& info, const std::string& tokenHash,
                             int64_t expiresAt) = 0;
  // The login of a known id: finds its player, then records the login and the new session as
  // RecordLogin does. Gives the player as stored before this login, or nothing (and changes
  // nothing) when no player has the id.
  virtual Result<std::optional<PlayerRecord>> LogIn(const std::string& platformID, const LoginInfo& info,
                                                    const std::string& tokenHash, int64_t expiresAt) = 0;
  virtual Result<std::optional<SessionRecord>> SessionPlayer(const std::string& tokenHash) = 0;
  virtual Status ExtendSession(const std::string& tokenHash, int64_t expiresAt) = 0;
  virtual Result<int64_t> DeleteExpiredSessions() = 0;

  // Saved state.
  virtual Status SaveGame(int64_t playerID, const GameSave& save) = 0;
  virtual Status SaveAdventure(int64_t playerID, const AdventureSave& save) = 0;
  virtual Status SaveShop(int64_t playerID, const ShopLevels& shop) = 0;
  virtual Status SaveAd(int64_t playerID, const AdTimes& ad) = 0;
  // The cross-promotion reward: once per player and once per device.
  virtual Result<CrossPromoOutcome> ClaimCrossPromo(int64_t playerID, const std::string& deviceUID) = 0;

  // Gift boxes.
  virtual Result<std::vector<GiftBox>> OpenGiftBoxes(int64_t playerID, int limit) = 0;
  virtual Result<ClaimOutcome> ClaimGiftBox(int64_t playerID, int64_t boxID) = 0;
  // To one player, or to every player when `playerID` is empty; gives the number of boxes made.
  virtual Result<int64_t> SendGiftBox(std::optional<int64_t> playerID, const GiftBoxContents& terms,
                                      const std::string& source) = 0;
  // Every box of a player, claimed and expired ones included (for the operator).
  virtual Result<std::vector<GiftBox>> AllGiftBoxes(int64_t playerID) = 0;

  // Coupons. Codes are stored as given (the handlers normalise them).
  virtual Status CreateCoupon(const CouponTerms& terms) = 0;
  virtual Result<std::optional<CouponRecord>> FindCoupon(const std::string& code) = 0;
  virtual Result<std::vector<CouponRecord>> ListCoupons() = 0;
  virtual Result<CouponOutcome> RedeemCoupon(int64_t playerID, const std::string& code) = 0;

  // Rankings: every player, highest value first, ties to who reached the value first, then the
  // lower id. Pages count from 1.
  virtual Result<RankPage> RankingPage(RankKind kind, int64_t page, int pageSize) = 0;
  // Up to `rows` rows around the player, the player's own row included.
  virtual Result<RankPage> RankingAround(RankKind kind, int64_t playerID, int rows) = 0;
  // Renews the rank marks (the keys at every `markEvery`-th place) when they are older than
  // `maxAgeSeconds` and no other process is renewing them; 0 renews now.
  virtual Status RefreshRankMarks(int64_t maxAgeSeconds) = 0;
  virtual Result<int64_t> PlayerCount() = 0;

  // Tooling (load benchmarks, imports): many players in one transaction; their ids are assigned.
  virtual Status BulkInsertPlayers(const std::vector<PlayerRecord>& players) = 0;
};

struct StorageOptions {
  size_t poolSize = 8;     // connections; one per request thread
  int rankMarkEvery = 256;   // places between two rank marks
};

// Opens a database named "sqlite:PATH" or "postgresql://..." (also "postgres://..."), applies the
// migrations and gives the storage.
Result<std::unique_ptr<Storage>> OpenStorage(const std::string& db, std::shared_ptr<Clock> clock,
                                             const StorageOptions& options = {});

}  // namespace fw::server
