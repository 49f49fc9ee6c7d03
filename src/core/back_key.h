#pragma once
// The device's back key (Escape on the desktop). Every scene asks here first, so one press does
// one thing wherever it lands:
//   - while a screen in front of the game shows (an advert) or a waiting popup is open, nothing;
//   - else, when a popup is open, the topmost one that is not already sliding out closes as its
//     own close button would (Popup_Base::OnBackKey);
//   - else the press is the scene's: it closes its own open panel or runs its rule (the tree's
//     quit question, the basket's way to the tree).
// A press is taken once (engine::Input::TakeKeyDown), so a second reader in the same frame, or a
// fixed step of the next frame that still sees the press, gets nothing.
#include <functional>

namespace fw {

class BackKey {
 public:
  // Takes this frame's back press and routes it as above; true only when the press is the scene's.
  static bool ForScene();
  // A screen outside the popups that the back key must not get past while it shows (the advert
  // service's). Empty: none.
  static void HoldWhile(std::function<bool()> showing);
};

}  // namespace fw
