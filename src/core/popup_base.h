#pragma once
// Base of every popup: slides in when created, reports OK (1) or cancel (0) once through its result
// callback, slides out and is destroyed.
#include <cstdint>
#include <functional>
#include <string>

#include "core/game_event.h"
#include "engine/behaviour.h"

namespace fw {

class Popup_Base : public engine::Behaviour, public EventListener {
 public:
  using ResultCallback = std::function<void(int32_t)>;

  ResultCallback callback;

  // Creation: slide from (0, 900, 0) to (0, 0, 0) over 0.5 s and register with the publisher.
  void Awake() override;
  // Destruction: unregister and leave the popup list.
  void OnDestroy() override;
  ~Popup_Base() override;

  virtual void Hide();
  virtual void OnOK();
  virtual void Insert_callback(ResultCallback cb);
  virtual void OnCancel();
  void HandleEvent(const GameEvent& e) override;
  std::string ListenerName() const override;

  // True once Hide has started (the popup is sliding out).
  bool hiding() const { return hiding_; }

  // The back key reached this popup, the topmost open one (BackKey): it closes the way its own
  // close button does. The base answers as cancel.
  virtual void OnBackKey();
  // While this popup is open, anywhere among the popups, the back key does nothing at all (a
  // waiting popup: something the player asked for is under way).
  virtual bool HoldsBackKey() const { return false; }

 protected:
  void OnHideFinished();
  // Marks the popup as sliding out; false when it already is or has gone. Every Hide starts here.
  bool BeginHiding();

 private:
  bool registered_ = false;
  bool hiding_ = false;
};

// Opening a popup at one of its pages ("Popup_Shop" at "Leaf") for a caller that does not know the
// popup's type: the layer that owns the popup registers how it opens at a page.
using PopupPageOpener = std::function<Popup_Base*(const std::string& page)>;
void RegisterPopupPages(const std::string& id, PopupPageOpener open);
// Shows popup `id` at `page`, as ShowPopup(id) does; without a registered opener it logs and shows
// the popup at its first page.
Popup_Base* ShowPopupAtPage(const std::string& id, const std::string& page);

}  // namespace fw
