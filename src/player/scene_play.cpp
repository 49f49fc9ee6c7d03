/*
 * Turns a loss of focus into a stored time stamp and the next gain of focus into earnings. The
 * return runs in two stages: the first reads the stamp and decides whether there is an absence to
 * pay for, the second hands the seconds, the design values and the basket to CreditTimeAway and
 * writes the result into the player state. The text under PAUSE_TIME is the only link between the
 * two stages and the moment of leaving.
 */
#include "player/scene_play.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "base/ticks.h"
#include "core/constants.h"
#include "core/game_manager.h"
#include "core/game_services.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "core/utility.h"
#include "engine/preferences.h"
#include "engine/world.h"
#include "player/player_state.h"
#include "player/time_away.h"

namespace fw {

using engine::Log;

void Scene_Play::OnApplicationFocus(bool focusStatus) {
  engine::World& world = engine::World::Get();
  GameManager& gm = GameManager::Get();
  Log::Info(std::string(" OnApplicationPause status : ") + (focusStatus ? "True" : "False") +
            " my Gold : " + std::to_string(gm.tplayer.gold));
  // The time away starts when the focus goes, in every scene and also while the basket is built.
  if (!focusStatus) StorePauseTime(world);
  // DontSaveLoad skips the score report and the credit, but the stamp has already been stored by
  // then.
  if (gm.DontSaveLoad) return;

  if (!focusStatus) {
    Log::Info("Pause Save");
    if (ReportsScoreOnPause()) ReportScore();
    return;
  }
  Log::Info("Pause Load");
  if (std::optional<double> away = TakeTimeAway(world)) GrantTimeAway(*away);
}

void Scene_Play::ReportScore() {
  GameManager& gm = GameManager::Get();
  Log::Info(std::string("isLoginGPGS : ") + (gm.isLoginGPGS ? "True" : "False"));
  if (!gm.isLoginGPGS) return;
  auto& services = GooglePlayServiceManager::Get();
  if (services.IsSignedIn())
    services.ReportScore(gm.tplayer.totalmadepuff, GooglePlayServiceManager::TYPE::GODOFPUFF);
}

std::optional<double> Scene_Play::TakeTimeAway(engine::World& world) {
  const int64_t now = world.clock().NowTicks();
  auto& prefs = engine::Preferences::Get();
  const std::string pauseKey(Constants::PrefKey::PAUSE_TIME);
  // With no stored stamp the default is now, which gives 0 seconds away and so no credit.
  const std::string stored = prefs.GetString(pauseKey, engine::TicksToText(now));
  auto then = engine::TicksFromText(stored);
  if (!then) {
    Log::Warning("PAUSE_TIME \"" + stored + "\" is not a tick count; no credit");
    return std::nullopt;
  }
  const double away = static_cast<double>(now - *then) / engine::kTicksPerSecond;
  Log::Info("LOADED TIME : " + stored);
  if (!GameManager::Get().isFromIntro) {
    world.LoadScene("Scene_Intro");
    return std::nullopt;
  }
  if (!CreditsTimeAway()) return std::nullopt;
  // Moving the stamp means that a second gain of focus with no loss in between measures only from
  // here, so one absence is not paid twice.
  prefs.SetString(pauseKey, engine::TicksToText(now));
  return away;
}

void Scene_Play::CreditTreePuffs(int32_t count, int32_t treeCap) {
  PlayerState& p = GameManager::Get().tplayer;
  p.treePuffCount += count;
  // The cap also applies to a count of 0: 12 Puffs on a tree that holds 10 become 10.
  p.treePuffCount = std::min(treeCap, p.treePuffCount);
  Log::Info("<color=red>Offline Puff made : " + std::to_string(count) + ":exist:" + std::to_string(p.treePuffCount) +
            "</color>");
}

void Scene_Play::GrantTimeAway(double away) {
  GameManager& gm = GameManager::Get();
  PlayerState& p = gm.tplayer;
  auto makeTime = gm.ShopValue(Constants::ShopKey::MAKE_PUFF, p.makepuff);
  auto treeValue = gm.ShopValue(Constants::ShopKey::TREE_LEVEL, p.treelevel);
  // Both values are needed before anything is changed, so a missing row leaves tree, basket and
  // gold as they were.
  if (!makeTime || !treeValue) {
    Log::Error("no MAKEPUFF or TREELEVEL row for the player's levels; no credit");
    return;
  }
  const AwayRates rates{*makeTime, static_cast<int32_t>(*treeValue)};
  const AwayCredit credit = CreditTimeAway(away, rates, p.treePuffCount, AwayPuffsOf(p.BasketPuff));
  if (!credit.credited) return;
  Log::Info("<color=red> Offline Time: " + std::to_string(credit.away) + ":" + std::to_string(rates.makeTime) +
            "</color>");
  CreditTreePuffs(credit.treePuffs, rates.treeCap);

  // AwayPuffsOf left out the empty places, so the iterator moves on only past a real Puff. A
  // different skip rule here would give Puffs the state of their neighbours.
  auto after = credit.basket.begin();
  for (auto& puff : p.BasketPuff) {
    if (!puff) continue;
    puff->state = after->state;
    puff->deltaRecoverTime = after->rest;
    ++after;
  }
  Log::Info("MAKE GOLD : " + std::to_string(credit.gold));
  if (credit.gold < 1) return;
  if (gm.isWatchAD) {
    gm.isWatchAD = false;
  } else if (auto* popup = dynamic_cast<Popup_Confirm*>(gm.ShowPopup("Popup_Confirm"))) {
    const std::string text = Localization::Get().Format("S00142", {Utility::BeautyMoney(credit.gold, false)});
    engine::UILabel::RequestCharacters(text, 40);
    engine::UILabel::RequestCharacters("OK", 60);
    if (popup->label_text) popup->label_text->text = text;
  }
  // Paid whether or not a popup was shown: isWatchAD holds back the popup once, not the gold.
  p.AddGold(credit.gold);
}

}  // namespace fw
