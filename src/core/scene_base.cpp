#include "core/scene_base.h"

#include "base/ticks.h"
#include "core/constants.h"
#include "core/coroutine_manager.h"
#include "core/game_manager.h"
#include "core/popup_base.h"
#include "engine/audio.h"
#include "engine/preferences.h"
#include "engine/tween.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"

namespace fw {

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
  if (!GameManager::Exists()) return;
  const Scene_Base* current = GameManager::Get().scene.get();
  if (!current || !current->MeasuresTimeAway()) return;
  auto& prefs = engine::Preferences::Get();
  const std::string pauseKey(Constants::PrefKey::PAUSE_TIME);
  if (prefs.HasKey(pauseKey) && !engine::TicksFromText(prefs.GetString(pauseKey, ""))) return;
  prefs.SetString(pauseKey, engine::TicksToText(world.clock().NowTicks()));
}

}  // namespace fw
