/*
 * Checks the short message shown when an action is refused: its wording, its place, its life and
 * its layer. The fixture loads the shipped texts and a bare scene whose root sits at the middle of
 * the screen, and the toasts are looked for under that root. Positions are compared as world
 * rectangles, with y growing upwards. Time passes only through Frames, so a toast can be examined
 * at chosen moments of its rise and fade.
 */
#include "core/refusal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/general_popups.h"
#include "core/localization.h"
#include "core/scene_base.h"
#include "core/ui_build.h"
#include "engine/audio.h"
#include "engine/render/font_library.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_draw_order.h"
#include "engine/ui/ui_panel.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;

// A new refusal key has to be added here by hand to have its translations and width checked.
constexpr std::string_view kAllKeys[] = {
    RefusalKey::NOT_ENOUGH_GOLD, RefusalKey::NOT_ENOUGH_LEAVES, RefusalKey::BASKET_FULL,
    RefusalKey::NUTRIENT_RUNNING, RefusalKey::HIGHEST_LEVEL, RefusalKey::NOT_FOR_SALE,
    RefusalKey::NO_NETWORK, RefusalKey::FREE_LEAF_WAITING, RefusalKey::VIDEO_LOADING,
};
constexpr const char* kLanguages[] = {"Korean", "English", "Thai", "Japanese"};
constexpr float kScreenWidth = 540, kScreenHeight = 960;

class RefusalTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    Localization::Get().SetLanguage("English");
    // Measured with the faces the game draws with, when this machine has them.
    if (engine::render::FontLibrary::Get().available()) engine::UISetTextMeasurer(&engine::render::FontLibrary::Get());
    RegisterGeneralPopups();
    world->RegisterScene("Scene_Tree", [](engine::World& w) {
      GameObject& root = w.CreateObject("Scene_Tree");
      // The root is at (270, 480), half of 540 by 960, so a child's local position is its offset
      // from the middle of the screen.
      root.localPosition = {270, 480, 0};
      root.AddComponent<engine::UIPanel>();
      root.AddComponent<Scene_Base>();
    });
    world->LoadSceneNow("Scene_Tree");
    Frames(20);  // the scene has scaled in
    // Drops the sounds of the scene's start, so that a later check sees only those of the refusal.
    engine::Audio::Get().TakePlayed();
  }
  void TearDown() override {
    // The measurer is shared by all labels, so it is taken away for the tests that follow.
    engine::UISetTextMeasurer(nullptr);
    Localization::Get().SetLanguage("English");
    GameFixture::TearDown();
  }
  GameObject& SceneRoot() { return gm().scene->gameObject(); }
  // A destroyed object can stay in the tree until a later frame. Those already marked are left
  // out, so the result holds only toasts that will remain.
  std::vector<Toast_Refusal*> Shown() {
    std::vector<Toast_Refusal*> out;
    for (auto* t : SceneRoot().GetComponentsInChildren<Toast_Refusal>(false))
      if (!t->gameObject().destroyRequested()) out.push_back(t);
    return out;
  }
  // A button-sized widget whose centre is at a point of the design area.
  GameObject& WidgetAt(float x, float y) {
    // Turns a screen point into an offset from the root: (520, 300) becomes (250, -180).
    GameObject& o = ui::Sprite(SceneRoot(), "tapped", "btn_small_green", {112, 54}, {x - 270, y - 480}, 1).gameObject();
    return o;
  }
};

// Shows 9 keys in 4 languages, 36 toasts in all.
TEST_F(RefusalTest, EveryMessageIsTranslatedAndFitsOneLineAtItsFullSize) {
  for (const char* language : kLanguages) {
    for (std::string_view key : kAllKeys) {
      SCOPED_TRACE(std::string(language) + " " + std::string(key));
      // The English text is read first, because a missing translation falls back to it and would
      // otherwise go unnoticed.
      Localization::Get().SetLanguage("English");
      const std::string english = Localization::Get().Text(std::string(key));
      ASSERT_TRUE(Localization::Get().SetLanguage(language));
      const std::string text = Localization::Get().Text(std::string(key));
      // A key without any text is returned as it is.
      EXPECT_NE(text, key);
      if (std::string(language) != "English") {
        EXPECT_NE(text, english) << "no text of its own";
      }

      Toast_Refusal* toast = ShowRefusalMessage(key);
      ASSERT_NE(toast, nullptr);
      EXPECT_EQ(toast->label_toast->text, text);
      const engine::UITextLayout& layout = toast->label_toast->layout();
      // The layout holds the size really used, which is smaller than the label's own when the text
      // had to shrink.
      EXPECT_EQ(layout.fontSize, toast->label_toast->fontSize) << "printed smaller to fit";
      EXPECT_EQ(layout.lineWidths.size(), 1u);
      // The plate holds the whole text and lies on the screen.
      const float textWidth = *std::max_element(layout.lineWidths.begin(), layout.lineWidths.end());
      const engine::UIRectF plate = toast->sprite_plate->worldRect();
      EXPECT_GE(plate.width(), textWidth);
      EXPECT_GE(plate.x0, 0);
      EXPECT_LE(plate.x1, kScreenWidth);
    }
  }
}

// The toast stands above the tapped widget, except near the top of the screen, where it goes
// below. At the sides it is pushed inwards: a button centred at x = 520 with a width of 112
// reaches 576, past the screen's 540, yet the plate must end by 540.
TEST_F(RefusalTest, ShowsBesideWhatWasTappedAndWhollyOnTheScreen) {
  struct Case {
    const char* what;
    float x, y;
    bool above;
  };
  const Case cases[] = {
      {"middle", 270, 480, true},
      {"right edge", 520, 300, true},
      {"left edge", 20, 300, true},
      {"under the counters", 300, 860, false},
      {"bottom", 270, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& tapped = WidgetAt(c.x, c.y);
    Toast_Refusal* toast = ShowRefusalMessage(RefusalKey::NOT_ENOUGH_GOLD, &tapped);
    const engine::UIRectF plate = toast->sprite_plate->worldRect();
    const engine::UIRectF button = tapped.GetComponent<engine::UIWidget>()->worldRect();
    EXPECT_GE(plate.x0, 0);
    EXPECT_LE(plate.x1, kScreenWidth);
    EXPECT_GE(plate.y0, 0);
    EXPECT_LE(plate.y1, kScreenHeight);
    // Next to the button without covering it, and as near to it sideways as the screen allows.
    if (c.above) {
      EXPECT_GT(plate.y0, button.y1);
    } else {
      EXPECT_LT(plate.y1, button.y0);
    }
    // Pushed inwards or not, the plate must still span the button's centre, so that it is clear
    // what it belongs to.
    EXPECT_TRUE(plate.x0 <= button.center().x && button.center().x <= plate.x1);
    tapped.Destroy();
    Frames(1);
  }
  // Without anything to stand beside, the middle of the screen.
  Toast_Refusal* toast = ShowRefusalMessage(RefusalKey::NOT_ENOUGH_GOLD);
  const engine::Vec2 at = toast->sprite_plate->worldRect().center();
  EXPECT_NEAR(at.x, kScreenWidth / 2, 0.5f);
  // Slightly above the middle: between 480 and 580.
  EXPECT_GT(at.y, kScreenHeight / 2);
  EXPECT_LT(at.y, kScreenHeight / 2 + 100);
}

TEST_F(RefusalTest, OneMessageAtATimeThatRisesFadesAndGoes) {
  Refuse(RefusalKey::NOT_ENOUGH_GOLD);
  EXPECT_EQ(engine::Audio::Get().TakePlayed(), std::vector<std::string>{"se_btn_error"});
  Frames(30);
  ASSERT_EQ(Shown().size(), 1u);
  // The height reached after 30 frames, kept because the first toast is about to be replaced.
  const float firstY = Shown()[0]->gameObject().localPosition.y;
  EXPECT_FLOAT_EQ(engine::UIGetAlpha(Shown()[0]->gameObject()), 1.f);

  // A second refusal takes the place of the first and starts again; the message alone is silent.
  ShowRefusalMessage(RefusalKey::BASKET_FULL);
  EXPECT_TRUE(engine::Audio::Get().TakePlayed().empty());
  // No frame has run since the second call, so the first toast must be replaced at once and not
  // merely fade out beside the new one.
  ASSERT_EQ(Shown().size(), 1u);
  Toast_Refusal& toast = *Shown()[0];
  EXPECT_EQ(toast.key, RefusalKey::BASKET_FULL);
  EXPECT_EQ(toast.label_toast->text, "The basket is full");
  EXPECT_FLOAT_EQ(toast.elapsed, 0);
  EXPECT_LT(toast.gameObject().localPosition.y, firstY);

  Frames(60);
  // After a full second the new toast has climbed past the height the first had at half a second.
  EXPECT_GT(toast.gameObject().localPosition.y, firstY);
  Frames(36);  // 1.6 s: fading out
  const float fading = engine::UIGetAlpha(toast.gameObject());
  EXPECT_LT(fading, 1.f);
  EXPECT_GT(fading, 0.f);
  Frames(30);
  // The reference to the toast must not be used from here on.
  EXPECT_TRUE(Shown().empty());
}

// Panels later in the draw order lie on top, so the toast's index has to exceed that of the last
// popup.
TEST_F(RefusalTest, DrawnAboveEveryOpenPopup) {
  ASSERT_NE(gm().ShowPopup("Popup_Confirm"), nullptr);
  ASSERT_NE(gm().ShowPopup("Popup_YESNO"), nullptr);
  Frames(1);
  Refuse(RefusalKey::NOT_ENOUGH_LEAVES);
  Frames(1);
  const engine::UIDrawOrder order = engine::UIBuildDrawOrder(*world);
  int toastPanel = -1, lastPopupPanel = -1;
  for (size_t i = 0; i < order.panels.size(); ++i) {
    const engine::UIPanel* p = order.panels[i].panel;
    if (!p) continue;
    const std::string& name = p->gameObject().name;
    if (name == "Toast_Refusal") toastPanel = static_cast<int>(i);
    // A match at position 0 means the name starts with "Popup_".
    if (name.rfind("Popup_", 0) == 0) lastPopupPanel = std::max(lastPopupPanel, static_cast<int>(i));
  }
  // Makes sure a popup was found; with -1 left here, a toast at any index would pass. A toast that
  // was not found keeps -1 and fails the next check.
  ASSERT_GE(lastPopupPanel, 0);
  EXPECT_GT(toastPanel, lastPopupPanel);
  // It takes no touches: what lies under it still gets them.
  EXPECT_TRUE(Shown()[0]->gameObject().GetComponentsInChildren<engine::UIBoxCollider>(true).empty());
}

}  // namespace
}  // namespace fw
