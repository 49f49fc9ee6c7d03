#include "core/back_key.h"

#include <vector>

#include "base/log.h"
#include "core/game_manager.h"
#include "core/popup_base.h"
#include "engine/input.h"

namespace fw {

using engine::Log;

namespace {
std::function<bool()>& FrontScreen() {
  static std::function<bool()> showing;
  return showing;
}
}  // namespace

void BackKey::HoldWhile(std::function<bool()> showing) { FrontScreen() = std::move(showing); }

bool BackKey::ForScene() {
  if (!engine::Input::TakeKeyDown(engine::KeyCode::Back)) return false;
  if (FrontScreen() && FrontScreen()()) {
    Log::Info("Back key : an advert shows; nothing happens");
    return false;
  }
  if (!GameManager::Exists()) return true;
  // The popups still open, in the order they were shown: the last is the topmost. One that is
  // sliding out is closed already.
  std::vector<Popup_Base*> open;
  for (const auto& a : GameManager::Get().alerts)
    if (Popup_Base* p = a.get(); p && !p->hiding()) open.push_back(p);
  for (Popup_Base* p : open)
    if (p->HoldsBackKey()) {
      Log::Info("Back key : " + p->gameObject().name + " is waiting; nothing happens");
      return false;
    }
  if (open.empty()) return true;
  Popup_Base* top = open.back();
  Log::Info("Back key : closes " + top->gameObject().name);
  top->OnBackKey();
  return false;
}

}  // namespace fw
