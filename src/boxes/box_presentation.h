#pragma once
// The presentations of the reward boxes, shown as popups over the scene: the box shakes, its lid
// springs open with a glow, the Puffs come out one after another and settle in a row (the paper
// box's gold amount fades in), and the close button appears after 3.5 s (3 s for the fabric box).
//
// Puffs that a panel holds back for the basket board until the presentation closes (HoldForBoard)
// are never lost: closing puts them on the board; the scene ending or the window losing the focus
// first puts them on the board or into the player's list at once and saves, as closing would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "boxes/box_draws.h"
#include "core/popup_base.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw {

// The opening's animation, driven by the time since the popup came in.
class BoxOpenAnimation : public engine::Behaviour {
 public:
  // Seconds since the opening began.
  float elapsed = 0;
  bool lidOpen = false;
  int32_t shown = 0;  // how many rewards have come out
  FW_FIELDS(elapsed, lidOpen, shown)

  engine::UISprite* sprite_box = nullptr;
  engine::UISprite* sprite_glow = nullptr;
  std::string openSprite;
  // The rewards, in the order they come out, and the places they settle at.
  std::vector<engine::UISprite*> rewards;
  std::vector<engine::Vec2> slots;
  engine::Vec2 boxAt;

  void Restart();
  void Update() override;

  static constexpr float kShakeEnd = 0.55f;
  static constexpr float kFirstOut = 0.75f;
  static constexpr float kBetween = 0.3f;
  static constexpr float kFlight = 0.45f;
};

class Box_Base : public Popup_Base {
 public:
  using CloseCallback = std::function<void()>;
  CloseCallback boxCallback;
  BoxOpenAnimation* ani = nullptr;
  engine::GameObject* obj_button = nullptr;
  // Seconds since shown; the close button comes at buttonDelay.
  float shownTime = 0;
  float buttonDelay = 3.5f;
  // What came out, for the driver and the pictures: levels, or "gold" / "leaf" for the paper box.
  std::vector<std::string> contents;
  // Puffs waiting for the basket board until the presentation closes.
  std::vector<int32_t> heldForBoard;

  FW_FIELDS(shownTime, buttonDelay, contents, heldForBoard)

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focus) override;
  void OnBackKey() override;

  // The no-argument callback run when the box is closed.
  void Insert_callback(CloseCallback cb) { boxCallback = std::move(cb); }
  void CloseBox();
  // Keeps these Puffs for the basket board until the box closes.
  void HoldForBoard(std::vector<int32_t> levels);

  // The popup id ("Box_Fabric").
  virtual const char* Id() const = 0;
  // Whether CloseBox runs the callback (the paper box has none).
  virtual bool UsesCallback() const { return true; }
  // Called once when the close button appears.
  virtual void OnButtonShown() {}
  // Shows the Puffs of `levels` coming out, in order (the wooden and magic boxes also count them
  // on the tree's basket).
  virtual void Show(const std::vector<int32_t>& levels) { ShowLevels(levels); }

 protected:
  // Sets the pictures "{0}@256" of `levels` in order and restarts the opening.
  void ShowLevels(const std::vector<int32_t>& levels);
  // Starts the opening and the close button's wait from the beginning.
  void Restart();
  std::vector<engine::UISprite*> pictures_;
  friend engine::GameObject& BuildBoxPopup(engine::GameObject&, BoxKind);

 private:
  void PlaceHeld(bool sceneEnding);
  bool buttonShown_ = false;
};

class Box_Paper : public Box_Base {
 public:
  engine::UISprite* sprite_puff = nullptr;
  engine::UILabel* label_gold = nullptr;
  const char* Id() const override { return "Box_Paper"; }
  bool UsesCallback() const override { return false; }
  void Update() override;
  // What the paper box gave: a Puff level, or gold (its amount) or a leaf.
  void ShowPuff(int32_t level);
  void ShowGold(int64_t amount);
  void ShowLeaf();

 private:
  void ShowPicture(const std::string& picture, const std::string& content);
};

class Box_Fabric : public Box_Base {
 public:
  Box_Fabric() { buttonDelay = 3.0f; }
  const char* Id() const override { return "Box_Fabric"; }
  void OnButtonShown() override;
};

class Box_Wooden : public Box_Base {
 public:
  const char* Id() const override { return "Box_Wooden"; }
  void Show(const std::vector<int32_t>& levels) override;
};

class Box_Magic : public Box_Base {
 public:
  const char* Id() const override { return "Box_Magic"; }
  void Show(const std::vector<int32_t>& levels) override;
};

// Draws `kind`'s Puffs and hands them out: in the basket scene `box` holds them for the board until
// it closes (without a box they go on the board at once); elsewhere they join the player's list
// now. Each level's book flag is set. Returns the levels in drawing order.
std::vector<int32_t> HandOutHeld(BoxKind kind, Box_Base* box);

// Opens the presentation popup of `kind` (nullptr and a log line when it cannot be made).
Box_Base* ShowBoxPresentation(BoxKind kind);

// Opens a box of Puffs that an event or an advert gives: its sounds and the analytics event
// `event`, its Puffs drawn and handed out (HandOutHeld), its presentation showing them. The
// presentation, or nullptr when it could not be made (the Puffs are handed out all the same).
Box_Base* OpenGivenBox(BoxKind kind, const std::string& event);

// The last presentation shown in this process: its id and what came out ("Box_Fabric 5,4,6").
const std::string& LastBoxShown();

// Registers the templates "Popups/Box_Paper", "Popups/Box_Fabric", "Popups/Box_Wooden" and
// "Popups/Box_Magic".
void RegisterBoxPresentations();

}  // namespace fw
