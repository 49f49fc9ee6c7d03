#pragma once
// The free fabric box: one fabric box every 60 minutes for a rewarded advert. Its Puffs join the
// player's list at once; in the basket scene they are held by the presentation and reach the board
// when the player closes it (or at once when the scene ends or the window loses the focus first).
#include <cstdint>
#include <string>

#include "boxes/box_presentation.h"
#include "core/general_popups.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"
#include "platform/advertisement.h"

namespace fw {

// A box button's animation: its integer parameter "show" is 1 while the box waits (the button
// rests, greyed) and 0 when it can be opened (the button pulses).
class BoxButtonAnimation : public engine::Behaviour {
 public:
  int32_t show = 0;
  FW_FIELDS(show)

  void SetInteger(const std::string& name, int32_t value);
  void Update() override;

 private:
  void Apply();
  double phase_ = 0;
  std::string readySprite_;
};

// The count-down of a box that waits for hours: "{0}hrs" from one whole hour on (`hours` is the
// number shown for h whole hours), else minutes and seconds.
std::string HoursCountdownText(double seconds, int32_t extraHour);

class Panel_FreeFebricBox : public engine::Behaviour {
 public:
  static constexpr double kWaitSeconds = 60 * 60;

  engine::GameObject* obj_panel = nullptr;
  engine::UILabel* label_timer = nullptr;
  BoxButtonAnimation* eventBox_ani = nullptr;
  engine::UILabel* label_period = nullptr;
  engine::Ref<Box_Base> boxWooden, boxFabric;
  bool waitForAD = false;
  bool canWatchAD = false;
  // The last free fabric box plus 60 minutes (a local-time tick count).
  int64_t lastADtime = 0;
  double deltaADTime = 0;
  bool IsAdAvailable = false;
  bool isAlreadyOpenAD = false;
  engine::Ref<Popup_Loading2D> Loading;

  FW_FIELDS(waitForAD, canWatchAD, lastADtime, deltaADTime, IsAdAvailable, isAlreadyOpenAD)

  void Start() override;
  // The count-down stands still while another tab is shown: coming back recomputes it.
  void OnEnable() override {
    if (pageStarted_) RefreshTime();
  }
  void FixedUpdate() override;
  void OnApplicationFocus(bool focus) override;

  void RefreshTime();
  void OpenBox();
  void HandleShowResult(ShowResult result);
  void OpenFebricBox();
  void OpenWoodenBox();

 private:
  void Grant();
  bool pageStarted_ = false;
};

// Builds the free fabric box's row into `row` and returns its behaviour.
Panel_FreeFebricBox& BuildPanelFreeFebricBox(engine::GameObject& row);

}  // namespace fw
