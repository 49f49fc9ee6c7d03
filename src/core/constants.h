/*
 * Holds compile-time values only, with nested structs serving purely as scopes.
 */
#pragma once
// Named constants of the game, in groups.
#include <string_view>

namespace fw {

struct Constants {
  struct ADInfo {
    // Seconds that ShowAdWaitingPopup gives its popup; when they run out, the reward comes without
    // an advert. Comments in rewarded_ad.h quote this number.
    static constexpr double AD_WAIT_TIME = 14.0;
  };
  struct PrefKey {
    // These views point at string literals, so they stay valid for the whole run.
    static constexpr std::string_view USER_DATA = "USER_DATA";
    static constexpr std::string_view PUFF_DATA = "PUFF_DATA";
    static constexpr std::string_view PAUSE_TIME = "PAUSE_TIME";
  };
  struct GameInfo {
    static constexpr int MAX_PUFF_TREE = 13;
  };
  // The texts drop the underscores of their constants (MAKE_PUFF is "MAKEPUFF"), so use the
  // constant rather than typing its name as a key.
  struct ShopKey {
    static constexpr std::string_view MAKE_PUFF = "MAKEPUFF";
    static constexpr std::string_view AUTO_MERGE = "AUTOMERGE";
    static constexpr std::string_view TREE_LEVEL = "TREELEVEL";
    static constexpr std::string_view BASKET_CAP = "BASKETCAP";
    static constexpr std::string_view POOP_SPEED = "POOPSPEED";
    static constexpr std::string_view POOP_OFF_TIME = "POOPOFFTIME";
    static constexpr std::string_view HEART_PROBABILITY = "HEARTPROBABILITY";
    static constexpr std::string_view LEAF_PROBABILITY = "LEAFPROBABILITY";
    static constexpr std::string_view REDUCE_BLOCK_DAMAGE = "REDUCEBLOCKDAMAGE";
    static constexpr std::string_view REDUCE_PLANE_DAMAGE = "REDUCEPLANEDAMAGE";
    static constexpr std::string_view REDUCE_BIRD_DAMAGE = "REDUCEBIRDDAMAGE";
    static constexpr std::string_view PLUS_HEART = "PLUSHEART";
  };
};

}  // namespace fw
