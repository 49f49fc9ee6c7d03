#include "core/refusal.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/localization.h"
#include "core/scene_base.h"
#include "core/ui_build.h"
#include "engine/audio.h"
#include "engine/easing.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"

namespace fw {

using engine::GameObject;

namespace {

// Layout of the message, in layout units of the design area (540 x 960, origin bottom-left).
struct ToastLayout {
  static constexpr const char* kName = "Toast_Refusal";
  static constexpr float kDesignWidth = 540, kDesignHeight = 960;
  static constexpr float kTextWidth = 400, kTextHeight = 34;
  static constexpr int kFontSize = 22;
  static constexpr float kPadding = 48, kMinWidth = 150, kHeight = 56;
  // Space between what was tapped and the plate, and the plate's distance from the screen edges;
  // the top keeps clear of the gold and leaf counters.
  static constexpr float kGap = 12, kSideMargin = 8, kBottomMargin = 16, kTopMargin = 100;
  static constexpr float kRise = 36;
  static constexpr float kFadeIn = 0.15f, kFadeOutFrom = 1.4f;
  // Above the popups, whose panels start at 4101 and go up by 100 per popup.
  static constexpr int kPanelDepth = 30000;
  // A dark plate with light text, so it stands out on the cream popups and on the scenes alike.
  static constexpr engine::Color kPlate{0.5f, 0.3f, 0.26f, 0.95f};
  static constexpr engine::Color kInk{1, 0.96f, 0.9f, 1};
};

GameObject& ToastParent() {
  if (Scene_Base* scene = GameManager::Get().scene.get()) return scene->gameObject();
  return engine::World::Get().sceneRoot();
}

Toast_Refusal& BuildToast(GameObject& parent) {
  GameObject& root = parent.AddChild(ToastLayout::kName);
  auto& panel = root.AddComponent<engine::UIPanel>();
  panel.depth = ToastLayout::kPanelDepth;
  panel.renderQueue = engine::UIPanel::RenderQueue::StartAt;
  panel.startingRenderQueue = ToastLayout::kPanelDepth;
  auto& toast = root.AddComponent<Toast_Refusal>();
  auto& plate = ui::Sprite(root, "sprite_plate", "panel_hud", {ToastLayout::kMinWidth, ToastLayout::kHeight}, {0, 0}, 0);
  plate.type = engine::UISprite::Type::Sliced;
  plate.border = {26, 26, 26, 26};
  plate.color = ToastLayout::kPlate;
  toast.sprite_plate = &plate;
  auto& label = ui::Label(root, "label_toast", "", ToastLayout::kFontSize, {ToastLayout::kTextWidth, ToastLayout::kTextHeight},
                          {0, 2}, ToastLayout::kInk, 1);
  label.fontStyle = engine::UILabel::FontStyle::Bold;
  label.multiLine = false;
  toast.label_toast = &label;
  return toast;
}

// The world rectangle of what was tapped: its widget's, else a point at its place.
engine::UIRectF AnchorRect(const GameObject* near) {
  if (!near) {
    const float cx = ToastLayout::kDesignWidth / 2, cy = ToastLayout::kDesignHeight / 2;
    return {cx, cy, cx, cy};
  }
  if (auto* w = near->GetComponent<engine::UIWidget>()) return w->worldRect();
  const engine::Vec3 p = near->position();
  return {p.x, p.y, p.x, p.y};
}

}  // namespace

void Toast_Refusal::Show(std::string_view messageKey, const GameObject* near) {
  key = std::string(messageKey);
  elapsed = 0;
  float width = ToastLayout::kMinWidth;
  if (label_toast) {
    label_toast->text = Localization::Get().Text(key);
    float textWidth = 0;
    for (float w : label_toast->layout().lineWidths) textWidth = std::max(textWidth, w);
    width = std::clamp(textWidth + ToastLayout::kPadding, ToastLayout::kMinWidth,
                       ToastLayout::kTextWidth + ToastLayout::kPadding);
  }
  if (sprite_plate) sprite_plate->width = width;

  // Above what was tapped, or below it when there is no room above; always whole on the screen.
  const engine::UIRectF at = AnchorRect(near);
  const float half = ToastLayout::kHeight / 2;
  const float highest = ToastLayout::kDesignHeight - ToastLayout::kTopMargin - half;
  const float lowest = ToastLayout::kBottomMargin + half;
  float y = at.y1 + ToastLayout::kGap + half;
  if (y > highest) y = at.y0 - ToastLayout::kGap - half;
  y = std::clamp(y, lowest, highest);
  const float x = std::clamp(at.center().x, width / 2 + ToastLayout::kSideMargin,
                             ToastLayout::kDesignWidth - width / 2 - ToastLayout::kSideMargin);
  gameObject().SetPosition({x, y, 0});
  baseY_ = gameObject().localPosition.y;
  Apply();
}

void Toast_Refusal::Update() {
  elapsed += engine::World::Get().deltaTime();
  if (elapsed >= kSeconds) {
    gameObject().Destroy();
    return;
  }
  Apply();
}

void Toast_Refusal::Apply() {
  const float t = elapsed;
  float alpha = 1;
  if (t < ToastLayout::kFadeIn) alpha = t / ToastLayout::kFadeIn;
  else if (t > ToastLayout::kFadeOutFrom) alpha = std::max(0.f, (kSeconds - t) / (kSeconds - ToastLayout::kFadeOutFrom));
  engine::UISetAlpha(gameObject(), alpha);
  gameObject().localPosition.y = baseY_ + ToastLayout::kRise * engine::Evaluate(engine::Ease::OutCubic, t / kSeconds);
}

Toast_Refusal* ShowRefusalMessage(std::string_view key, const GameObject* near) {
  GameObject& parent = ToastParent();
  Toast_Refusal* toast = nullptr;
  if (GameObject* shown = parent.FindChild(ToastLayout::kName); shown && !shown->destroyRequested())
    toast = shown->GetComponent<Toast_Refusal>();
  if (!toast) toast = &BuildToast(parent);
  toast->Show(key, near);
  return toast;
}

void Refuse(std::string_view key, const GameObject* near) {
  engine::Audio::Get().PlayFX("se_btn_error");
  ShowRefusalMessage(key, near);
}

}  // namespace fw
