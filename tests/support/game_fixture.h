/*
 * Gives each test a fresh world, a clock with a fixed start, empty preferences and a reset
 * GameManager. A derived fixture calls this SetUp before its own steps, since it clears text
 * overrides, and this TearDown after them, since it destroys the world.
 */
#pragma once
// A small game for tests: an engine instance with the test clock, in-memory preferences and
// hand-written design tables, so each test states the rows it relies on.
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/ticks.h"
#include "core/game_manager.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/world.h"
#include "player/local_data_manager.h"
#include "player/player_state.h"

namespace fw::testing {

// The indexes skip 4, so the fourth row is index 5 and position does not equal index.
inline const char* kPuffTable =
    "INDEX,ID,NAME,DESC,IN_TIME,IN_COIN,OUT_TIME,OUT_COIN,HP,RECOVER_TIME\n"
    "1,p1,N1,D1,5,10,300,0,100,30\n"
    "2,p2,N2,D2,10,25,300,0,120,40\n"
    "3,p3,N3,D3,10,60,300,0,140,50\n"
    "5,p5,N5,D5,10,300,300,0,180,70\n";

// Ends with a line break, so a test can append rows of its own.
inline const char* kShopTable =
    "KEY,LEVEL,VALUE,UNIT,PRICE\n"
    "MAKEPUFF,1,2,GOLD,0\n"
    "TREELEVEL,1,13,GOLD,0\n"
    "BASKETCAP,1,10,GOLD,0\n"
    "BASKETCAP,2,12.9,GOLD,500\n"
    "POOPSPEED,1,0,GOLD,0\n"
    "POOPSPEED,2,0.2,GOLD,100\n"
    "POOPOFFTIME,1,0,GOLD,0\n"
    "POOPOFFTIME,2,5,LEAF,10\n";

inline const char* kAdventureTable =
    "LEVEL,SPEED,RANGE,B_EASY,B_MIDDLE,B_HARD,B_DAMAGE,CE_DISTANCE,CE_EASY,CE_MIDDLE,CE_HARD,CE_DAMAGE,"
    "LE_TIME,LE_CHANCE,LE_SPEED,LE_DAMAGE,P_HEART,P_LEAF,LEVELUP_DISTANCE\n"
    "1,3,1,100,70,20,10,0,0,0,0,0,0,0,0,0,10,5,100\n";

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& res = engine::Resources::Get();
    res.ClearTextOverrides();
    res.SetText("puff_info", kPuffTable);
    res.SetText("shop_info", kShopTable);
    res.SetText("adventure_level", kAdventureTable);
    engine::Preferences::Get().Open("");
    engine::Preferences::Get().Clear();
    world = std::make_unique<engine::World>();
    auto c = std::make_unique<engine::TestClock>();
    // Kept before the move below: the world owns the clock afterwards, and this pointer lasts only
    // as long as the world.
    clock = c.get();
    clock->SetLocalTicks(*engine::TicksFromDateTime({2026, 3, 1, 12, 0, 0, 0}));
    world->SetClock(std::move(c));
    GameManager::Reset();
    LocalDataManager::TakeWritten();
    engine::Log::TakeCaptured();
  }
  void TearDown() override {
    // The world goes first, so its objects are destroyed while this test's GameManager still
    // exists.
    world.reset();
    GameManager::Reset();
    engine::Resources::Get().ClearTextOverrides();
  }
  GameManager& gm() { return GameManager::Get(); }
  PlayerState& player() { return GameManager::Get().tplayer; }
  // Runs frames of 1/60 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world->Frame(1.0 / 60);
  }
  // Empties the captured log, even when nothing matches, so a second search sees only newer lines.
  bool LogContains(const std::string& text) {
    for (const auto& l : engine::Log::TakeCaptured())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<engine::World> world;
  engine::TestClock* clock = nullptr;
};

}  // namespace fw::testing
