#pragma once
// The box page of the shop: the paper box (free every 30 minutes for a rewarded advert, at most 10
// a day, otherwise 3 leaves), and the fabric, wooden and magic boxes bought with leaves. Each
// opening hands out its rewards at once, shows its presentation popup and saves the game.
#include <array>
#include <cstdint>
#include <string>

#include "boxes/box_draws.h"
#include "boxes/box_presentation.h"
#include "core/general_popups.h"
#include "core/popup_base.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "platform/advertisement.h"

namespace fw {

class Panel_FreeFebricBox;
class Panel_BoxEvent;

class Panel_Box : public engine::Behaviour {
 public:
  static constexpr int32_t kFreeBoxesPerDay = 10;
  static constexpr double kFreeBoxWaitSeconds = 30 * 60;

  // The popup that holds the page (the shop).
  Popup_Base* parent = nullptr;
  // The presentation of each box's last opening (empty until then).
  engine::Ref<Box_Base> boxPaper, boxFabric, boxWooden, boxMagic;
  engine::UILabel* label_freeTime = nullptr;
  engine::GameObject* obj_freeBox = nullptr;
  engine::GameObject* obj_NotFreeBox = nullptr;
  engine::GameObject* obj_freeTime = nullptr;
  engine::GameObject* obj_adBoxPrice = nullptr;
  bool waitForFreeBox = false;
  bool canOpenBox = false;
  // The last free paper box, then that time plus 30 minutes (a local-time tick count).
  int64_t lastTime = 0;
  double deltaTime = 0;
  bool IsAdAvailable = false;
  engine::Ref<Popup_Loading2D> Loading;
  // The four box buttons, paper first (a refusal's message shows beside its button).
  std::array<engine::GameObject*, 4> boxButtons{};
  // The free fabric box's row below the four boxes.
  Panel_FreeFebricBox* freeFebricBox = nullptr;
  // The event box's row below it (hidden without an event).
  Panel_BoxEvent* boxEvent = nullptr;

  FW_FIELDS(waitForFreeBox, canOpenBox, lastTime, deltaTime, IsAdAvailable)

  void Start() override;
  // The count-down stands still while another tab is shown: coming back recomputes it.
  void OnEnable() override {
    if (pageStarted_) RefreshTime();
  }
  void FixedUpdate() override;

  void RefreshTime();
  void OpenPaperBox();
  void OpenFebricBox() { OpenPaidBox(BoxKind::Fabric); }
  void OpenWoodenBox() { OpenPaidBox(BoxKind::Wooden); }
  void OpenMagicBox() { OpenPaidBox(BoxKind::Magic); }
  void PaperBox(bool isSellingItem);
  void HandleShowBoxResult(ShowResult result);
  // Starts the advert routine directly, without the waiting popup or any check.
  void OnUnityAD();

 private:
  bool pageStarted_ = false;
  void OpenPaidBox(BoxKind kind);
  // The reward of a free paper box: counted, the wait starts now, the box opens.
  void GrantFreeBox();
  void StartAdvert();
  engine::GameObject* ButtonOf(BoxKind kind) const { return boxButtons[static_cast<size_t>(kind)]; }
};

// Builds the box page into `page` (the shop's content panel) and returns its behaviour.
Panel_Box& BuildPanelBox(engine::GameObject& page, Popup_Base* parent);

}  // namespace fw
