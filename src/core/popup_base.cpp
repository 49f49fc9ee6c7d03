#include "core/popup_base.h"

#include <map>
#include <typeinfo>

#include "base/log.h"
#include "core/game_manager.h"
#include "engine/audio.h"
#include "engine/tween.h"
#include "engine/world.h"

namespace fw {

void Popup_Base::Awake() {
  gameObject().localPosition = {0, 900, 0};
  gameObject().world().tweens().LocalMove(gameObject(), {0, 0, 0}, 0.5f);
  GameManager::Get().AddListener(this);
  registered_ = true;
}

void Popup_Base::OnDestroy() {
  if (!registered_) return;
  registered_ = false;
  if (GameManager::Exists()) {
    GameManager::Get().RemoveListener(this);
    GameManager::Get().HandlePopupHided(this);
  }
}

Popup_Base::~Popup_Base() {
  // A popup removed without its destruction handler (the engine going away) still unregisters.
  if (registered_ && GameManager::Exists()) GameManager::Get().RemoveListener(this);
}

bool Popup_Base::BeginHiding() {
  if (hiding_ || removed()) return false;
  hiding_ = true;
  return true;
}

void Popup_Base::Hide() {
  if (!BeginHiding()) return;
  auto& tweens = gameObject().world().tweens();
  tweens.KillAll(gameObject());
  gameObject().localPosition = {0, 0, 0};
  tweens.LocalMove(gameObject(), {0, 900, 0}, 0.5f).OnComplete([this] { OnHideFinished(); });
}

void Popup_Base::OnHideFinished() { gameObject().Destroy(); }

void Popup_Base::OnOK() {
  engine::Audio::Get().PlayFX("se_base_btn");
  Hide();
  if (callback) callback(1);
}

void Popup_Base::OnCancel() {
  Hide();
  engine::Audio::Get().PlayFX("se_base_btn");
  if (callback) callback(0);
}

void Popup_Base::OnBackKey() { OnCancel(); }

void Popup_Base::Insert_callback(ResultCallback cb) { callback = std::move(cb); }

void Popup_Base::HandleEvent(const GameEvent&) {}

std::string Popup_Base::ListenerName() const { return removed() ? "(removed popup)" : gameObject().name; }

namespace {
std::map<std::string, PopupPageOpener>& PageOpeners() {
  static std::map<std::string, PopupPageOpener> openers;
  return openers;
}
}  // namespace

void RegisterPopupPages(const std::string& id, PopupPageOpener open) { PageOpeners()[id] = std::move(open); }

Popup_Base* ShowPopupAtPage(const std::string& id, const std::string& page) {
  auto it = PageOpeners().find(id);
  if (it == PageOpeners().end() || !it->second) {
    engine::Log::Warning("ShowPopupAtPage : " + id + " has no pages; it opens at its first (not " + page + ")");
    return GameManager::Get().ShowPopup(id);
  }
  return it->second(page);
}

}  // namespace fw
