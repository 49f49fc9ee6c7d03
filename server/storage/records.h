#pragma once
// What the storage keeps, as plain values: the server's own types, independent of the protocol's
// generated classes (the handlers convert between the two).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/player_fields.h"

namespace fw::server {

// The player's saved records are the player record's fields (src/player/player_fields.h), named as
// on the wire and kept at the protocol's value types; each has its column in the players table.
#define FW_SERVER_MEMBER(member, Type, start, save, wire, accessor, column, codec, ...) \
  FW_FIELD_WIRE_TYPE(codec, Type) wire{};

// The upgrade levels, in the protocol's field order (makePuff ... deltaAutoMergeTime).
struct ShopLevels {
  FW_FIELDS_SHOP(FW_SERVER_MEMBER)
  bool operator==(const ShopLevels&) const = default;
};

struct AdTimes {
  FW_FIELDS_ADS(FW_SERVER_MEMBER)
  bool operator==(const AdTimes&) const = default;
};

struct PlayerRecord {
  // account: id, platformID, gold, leaf, nickName, csCode
  FW_FIELDS_PLAYER(FW_SERVER_MEMBER)
  // basket: basketPuff, highestPuffLevel
  FW_FIELDS_BASKET(FW_SERVER_MEMBER)
  // adventure: highestDistance, totalMadePuff, treePuffCount, myBookInfo
  FW_FIELDS_ADVENTURE(FW_SERVER_MEMBER)
  ShopLevels shop{};
  AdTimes ad;
  std::string deviceUID;
  int64_t createdAt = 0;    // unix seconds
  int64_t lastLoginAt = 0;  // unix seconds
};

#undef FW_SERVER_MEMBER

// What a login tells about the device.
struct LoginInfo {
  std::string deviceUID;
  std::string pushToken;
};

// A live session: whose it is and until when (unix seconds).
struct SessionRecord {
  int64_t playerID = 0;
  int64_t expiresAt = 0;
};

// Fresh random identifiers for a new guest.
struct GuestIds {
  std::string platformID;
  std::string csCode;
};

enum class RankKind { Distance = 1, MadePuff = 2 };

struct RankRow {
  int64_t playerID = 0;
  int64_t place = 0;  // 1-based
  std::string nickname;
  int64_t totalMadePuff = 0;
  int64_t highestDistance = 0;  // whole metres
};

struct RankPage {
  std::vector<RankRow> rows;
  int64_t totalCount = 0;
};

enum class IconType { Gold = 1, Leaf = 2 };
enum class ItemType { Gold = 1, Leaf = 2 };

struct GiftBox {
  int64_t id = 0;
  int64_t playerID = 0;
  int32_t iconType = 1;
  int32_t rewardType = 1;
  int32_t rewardAmount = 0;
  int64_t expiresAt = 0;  // unix seconds
  std::string localizeKey;
  std::string localizeValue;
  std::string source;
  std::optional<int64_t> claimedAt;
};

// A gift box to be created: its contents and how long it stays valid.
struct GiftBoxContents {
  int32_t iconType = 1;
  int32_t rewardType = 1;
  int32_t rewardAmount = 0;
  int64_t validSeconds = 7 * 24 * 3600;
  std::string localizeKey;
  std::string localizeValue;
};

struct CouponTerms {
  std::string code;        // 12 characters, upper case
  int64_t expiresAt = 0;   // unix seconds; 0 = never
  int64_t maxUses = 0;     // 0 = unlimited
  std::vector<GiftBoxContents> rewards;
};

struct CouponRecord {
  int64_t id = 0;
  CouponTerms terms;
  int64_t usedCount = 0;
  int64_t createdAt = 0;
};

enum class ClaimOutcome { Claimed, NotFound, OtherPlayer, AlreadyClaimed, Expired };
enum class CouponOutcome { Redeemed, NotFound, Expired, UsedUp, AlreadyRedeemed };
enum class NickOutcome { Changed, Taken, NoPlayer };
enum class BindOutcome { Bound, Taken, NoPlayer };
enum class CrossPromoOutcome { NowReceived, AlreadyReceived };

// The server's settings that `Init` reports.
struct ServerSettings {
  int32_t status = 0;  // 0 service, 1 update, 2 maintenance, 3 approval
  int64_t latestIOSVersion = 0;
  int64_t latestAndroidVersion = 0;
  std::string iosLink;
  std::string androidLink;
  std::string inspection;
};

// Saved state that the save messages carry; absent parts are left as stored.
struct GameSave {
  int64_t gold = 0;
  int64_t leaf = 0;
  std::optional<int32_t> highestPuffLevel;
  std::optional<std::string> basketPuff;
  std::optional<int32_t> treePuffCount;
  int64_t totalMadePuff = 0;  // kept when lower than the stored count
};

// The best distance and the Puffs made keep the higher of the stored and the saved value.
struct AdventureSave {
  double highestDistance = 0;
  int32_t treePuffCount = 0;
  int64_t totalMadePuff = 0;
  std::string myBookInfo;
};

}  // namespace fw::server
