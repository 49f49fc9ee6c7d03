#include "core/scene_base.h"

#include <algorithm>

#include "core/constants.h"
#include "core/coroutine_manager.h"
#include "core/game_manager.h"
#include "core/game_services.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/ticks.h"
#include "engine/tween.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::Log;

void Scene_Base::Register() {
  if (registered_) return;
  GameManager::Get().AddListener(this);
  GameManager::Get().HandleSceneEntered(this);
  registered_ = true;
}

void Scene_Base::Awake() {
  Register();
  auto& obj = gameObject();
  auto& tweens = obj.world().tweens();
  engine::UISetAlpha(obj, 0);
  tweens.Float(obj, 0.f, 1.f, 0.2f, [&obj](float a) { engine::UISetAlpha(obj, a); });
  obj.localScale = {0, 0, 0};
  tweens.Scale(obj, {1, 1, 1}, 0.2f);
}

void Scene_Base::OnDestroy() {
  if (!registered_) return;
  registered_ = false;
  if (GameManager::Exists()) {
    GameManager::Get().RemoveListener(this);
    GameManager::Get().HandleSceneLeft(this);
  }
}

Scene_Base::~Scene_Base() {
  if (registered_ && GameManager::Exists()) {
    GameManager::Get().RemoveListener(this);
    GameManager::Get().HandleSceneLeft(this);
  }
}

void Scene_Base::Hide() {
  if (removed()) return;
  auto& obj = gameObject();
  auto& tweens = obj.world().tweens();
  tweens.Scale(obj, {0, 0, 0}, 0.3f);
  tweens.Float(obj, engine::UIGetAlpha(obj), 0.f, 0.15f, [&obj](float a) { engine::UISetAlpha(obj, a); })
      .OnComplete([&obj] { obj.Destroy(); });
}

void Scene_Base::HandleEvent(const GameEvent&) {}

std::string Scene_Base::ListenerName() const { return removed() ? "(removed scene)" : gameObject().name; }

void Scene_Base::OpenMenuPopup(bool& flag, const char* id) {
  engine::Audio::Get().PlayFX("se_base_btn");
  if (flag) return;
  Popup_Base* popup = GameManager::Get().ShowPopup(id);
  if (!popup) return;
  flag = true;
  engine::Ref<Scene_Base> self = ref<Scene_Base>();
  popup->Insert_callback([self, &flag](int32_t) {
    if (self) flag = false;
  });
}

void Scene_Base::StartMainMusic() {
  engine::Audio& audio = engine::Audio::Get();
  if (!audio.playlist.empty() && audio.isPlayingBGM()) return;
  if (!audio.playlist.empty()) audio.StopBGM();
  audio.playlist = {"bgm_main"};
  CoroutineManager::PerformWithDelay([] { engine::Audio::Get().PlayBGM("bgm_main"); }, 0.5f);
}

void Scene_Base::ShowPopupShop() { OpenMenuPopup(isOpenedShop, "Popup_Shop"); }

void Scene_Base::ShowPopupBook() {
  // The mark for a new level goes once the book is asked for, also when it is open already.
  GameManager::Get().getNewPuff = false;
  OpenMenuPopup(isOpenedBook, "Popup_Book");
}

void Scene_Base::ShowOption() { OpenMenuPopup(isOpenedOption, "Popup_Option"); }

void Scene_Base::StorePauseTime(engine::World& world) {
  const std::string current = world.activeSceneName();
  if (current.empty() || current == "Scene_Intro") return;
  auto& prefs = engine::Preferences::Get();
  const std::string pauseKey(Constants::PrefKey::PAUSE_TIME);
  if (prefs.HasKey(pauseKey) && !engine::TicksFromText(prefs.GetString(pauseKey, ""))) return;
  prefs.SetString(pauseKey, engine::TicksToText(world.clock().NowTicks()));
}

void Scene_Base::OnApplicationFocus(bool focusStatus) {
  engine::World& world = engine::World::Get();
  const std::string current = world.activeSceneName();
  if (current == "Scene_Intro") return;
  GameManager& gm = GameManager::Get();
  PlayerState& p = gm.tplayer;
  Log::Info(std::string(" OnApplicationPause status : ") + (focusStatus ? "True" : "False") +
            " my Gold : " + std::to_string(p.gold));
  // The time away starts when the focus goes, in every scene and also while the basket is built.
  if (!focusStatus) StorePauseTime(world);
  if (gm.DontSaveLoad) return;

  if (!focusStatus) {
    Log::Info("Pause Save");
    if (current == "Scene_Explore") return;
    Log::Info(std::string("isLoginGPGS : ") + (gm.isLoginGPGS ? "True" : "False"));
    if (!gm.isLoginGPGS) return;
    auto& services = GooglePlayServiceManager::Get();
    if (services.IsAuthenticated()) services.ReportScore(p.totalmadepuff, LeaderboardType::GODOFPUFF);
    return;
  }

  Log::Info("Pause Load");
  const int64_t now = world.clock().NowTicks();
  auto& prefs = engine::Preferences::Get();
  const std::string pauseKey(Constants::PrefKey::PAUSE_TIME);
  const std::string stored = prefs.GetString(pauseKey, engine::TicksToText(now));
  auto then = engine::TicksFromText(stored);
  if (!then) {
    Log::Warning("PAUSE_TIME \"" + stored + "\" is not a tick count; no credit");
    return;
  }
  const double away = static_cast<double>(now - *then) / engine::kTicksPerSecond;
  Log::Info("LOADED TIME : " + stored);
  if (!gm.isFromIntro) {
    world.LoadScene("Scene_Intro");
    return;
  }
  if (current == "Scene_Explore") return;
  prefs.SetString(pauseKey, engine::TicksToText(now));

  auto makeTime = gm.ShopValue(Constants::ShopKey::MAKE_PUFF, p.makepuff);
  auto treeValue = gm.ShopValue(Constants::ShopKey::TREE_LEVEL, p.treelevel);
  if (!makeTime || !treeValue) {
    Log::Error("no MAKEPUFF or TREELEVEL row for the player's levels; no credit");
    return;
  }
  const int treeCap = static_cast<int>(*treeValue);
  const float awayF = static_cast<float>(away);
  if (awayF < 40) return;
  Log::Info("<color=red> Offline Time: " + std::to_string(awayF) + ":" + std::to_string(*makeTime) + "</color>");

  int newPuff = 0;
  if (awayF > *makeTime) {
    const double made = static_cast<double>(awayF) / *makeTime;
    const int64_t byTime = made >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(made);
    newPuff = static_cast<int>(std::min<int64_t>(byTime, treeCap - p.treePuffCount));
  }
  if (current != "Scene_Tree") {
    p.treePuffCount += newPuff;
    p.treePuffCount = std::min(treeCap, p.treePuffCount);
    Log::Info("<color=red>Offline Puff made : " + std::to_string(newPuff) + ":exist:" +
              std::to_string(p.treePuffCount) + "</color>");
  } else {
    engine::Ref<Scene_Base> self = ref<Scene_Base>();
    CoroutineManager::PerformWithDelay(
        [self, newPuff] {
          if (!self) return;
          for (int i = 0; i < newPuff; ++i) self->AddTreePuffs(1);
        },
        1.f);
  }

  int64_t add = 0;
  for (auto& puff : p.BasketPuff) {
    if (!puff) continue;
    if (puff->state == STATE::RECOVER) {
      if (puff->deltaRecoverTime < away) puff->state = STATE::WORKING;
      else puff->deltaRecoverTime -= awayF;
    } else if (puff->state == STATE::WORKING) {
      const float window = static_cast<float>(std::min(static_cast<double>(puff->GetPoopOffTime()), away));
      if (window < 1) break;  // this Puff and all after it add nothing
      const float interval = puff->GetPoopTime(true);
      if (interval <= 0) continue;  // a broken row: no drops rather than a division by zero
      const double drops = static_cast<double>(window) / interval;
      add += puff->GetPoopGold() * static_cast<int32_t>(std::min(drops, 2147483647.0));
    }
  }
  Log::Info("MAKE GOLD : " + std::to_string(add));
  if (add < 1) return;
  if (gm.isWatchAD) {
    gm.isWatchAD = false;
  } else if (auto* popup = dynamic_cast<Popup_Confirm*>(gm.ShowPopup("Popup_Confirm"))) {
    const std::string text = Localization::Get().Format("S00142", {Utility::BeautyMoney(add, false)});
    engine::UILabel::RequestCharacters(text, 40);
    engine::UILabel::RequestCharacters("OK", 60);
    if (popup->label_text) popup->label_text->text = text;
  }
  p.AddGold(add);
}

}  // namespace fw
