#include "core/scene_frames.h"

#include "core/ui_build.h"

namespace fw {

using engine::GameObject;
using engine::Vec2;

namespace {

struct FrameLayout {
  static constexpr Vec2 kHud{250, 56};
  static constexpr float kHudY = 440;
  static constexpr float kGoldX = -135, kLeafX = 135;
  static constexpr Vec2 kMenuButton{84, 84};
  static constexpr float kMenuY = -420;
  static constexpr float kMenuX[3] = {-200, -100, 0};
  static constexpr Vec2 kGoButton{150, 96};
  static constexpr Vec2 kGoAt{170, -410};
};

}  // namespace

FrameParts BuildFrameParts(GameObject& root, Scene_Base& scene, const FrameLook& look, std::function<void()> onGo) {
  FrameParts parts;
  parts.background = &ui::Sprite(root, "bg", look.background, {540, 960}, {0, 0}, -5);

  ui::Sprite(root, "hud_gold", "panel_hud", FrameLayout::kHud, {FrameLayout::kGoldX, FrameLayout::kHudY});
  ui::Sprite(root, "icon_gold", "gold", {44, 44}, {FrameLayout::kGoldX - 95, FrameLayout::kHudY}, 1);
  parts.label_gold = &ui::Label(root, "label_gold", "0", 28, {160, 44}, {FrameLayout::kGoldX + 15, FrameLayout::kHudY},
                                {0.45f, 0.3f, 0.18f, 1}, 2);
  ui::Sprite(root, "hud_leaf", "panel_hud", FrameLayout::kHud, {FrameLayout::kLeafX, FrameLayout::kHudY});
  ui::Sprite(root, "icon_leaf", "leaf", {44, 44}, {FrameLayout::kLeafX - 95, FrameLayout::kHudY}, 1);
  parts.label_leaf = &ui::Label(root, "label_leaf", "0", 28, {160, 44}, {FrameLayout::kLeafX + 15, FrameLayout::kHudY},
                                {0.45f, 0.3f, 0.18f, 1}, 2);

  ui::Button(root, "ShowPopupShop", "btn_shop", FrameLayout::kMenuButton,
             {FrameLayout::kMenuX[0], FrameLayout::kMenuY}, [&scene] { scene.ShowPopupShop(); });
  parts.bookButton = &ui::Button(root, "ShowPopupBook", "btn_book", FrameLayout::kMenuButton,
                                 {FrameLayout::kMenuX[1], FrameLayout::kMenuY}, [&scene] { scene.ShowPopupBook(); })
                          .gameObject();
  ui::Button(root, "ShowOption", "btn_option", FrameLayout::kMenuButton,
             {FrameLayout::kMenuX[2], FrameLayout::kMenuY}, [&scene] { scene.ShowOption(); });
  ui::Button(root, look.goHandler, look.goSprite, FrameLayout::kGoButton, FrameLayout::kGoAt, std::move(onGo));
  return parts;
}

}  // namespace fw
