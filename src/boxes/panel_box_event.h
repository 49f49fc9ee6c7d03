#pragma once
// The event box: during a dated event one fabric or wooden box every 6 hours, while the event's
// stock of openings lasts. Hidden with no event, an event that has ended or no openings left. The
// record (GameManager.myEventData) changes in memory only.
#include <cstdint>

#include "boxes/box_presentation.h"
#include "boxes/panel_free_fabric_box.h"
#include "engine/field_reflection.h"
#include "engine/ui/ui_label.h"

namespace fw {

class Panel_BoxEvent : public engine::Behaviour {
 public:
  static constexpr double kWaitSeconds = 6 * 60 * 60;

  engine::GameObject* obj_panel = nullptr;
  engine::UILabel* label_count = nullptr;
  engine::UILabel* label_timer = nullptr;
  BoxButtonAnimation* eventBox_ani = nullptr;
  engine::UILabel* label_period = nullptr;
  // The last opening plus 6 hours (a local-time tick count).
  int64_t lastOpenTime = 0;
  bool waitForEvent = false;
  double deltaEventTime = 0;
  bool canOpenEventBox = false;
  engine::Ref<Box_Base> boxWooden, boxFabric;

  FW_FIELDS(lastOpenTime, waitForEvent, deltaEventTime, canOpenEventBox)

  void Start() override { CheckEventData(); }
  void FixedUpdate() override;

  void CheckEventData();
  void RefreshTime();
  void OpenBox();
  void OpenFebricBox();
  void OpenWoodenBox();

 private:
  void Hide();
};

// Builds the event box's row into `row` and returns its behaviour.
Panel_BoxEvent& BuildPanelBoxEvent(engine::GameObject& row);

}  // namespace fw
