/*
 * Checks how a scene's menu buttons open popups and how the waiting popup counts down, by running
 * a small world frame by frame. The fixture loads the text data and registers the popup templates
 * before it registers four scenes, whose roots carry a panel and a TestScene. A test enters one of
 * them and then follows the popups through the alerts list of gm().
 */
#include "core/scene_base.h"

#include <gtest/gtest.h>

#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/preferences.h"
#include "engine/ui/ui_panel.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;

class TestScene : public Scene_Base {};

class SceneBaseTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
    engine::Resources::Get().RegisterTemplate("Popups/Popup_Shop", [](GameObject& parent) -> GameObject& {
      GameObject& root = parent.AddChild("Popup_Shop");
      root.AddComponent<engine::UIPanel>();
      root.AddComponent<Popup_Base>();
      return root;
    });
    for (const char* name : {"Scene_Intro", "Scene_Tree", "Scene_Basket", "Scene_Explore"})
      world->RegisterScene(name, [name](engine::World& w) {
        GameObject& root = w.CreateObject(name);
        root.AddComponent<engine::UIPanel>();
        root.AddComponent<TestScene>();
      });
    gm().isFromIntro = true;
  }
  // The name must be one of the four registered in SetUp. It names both the scene and its root
  // object, which is how Find reaches the component.
  TestScene& Enter(const char* name) {
    world->LoadSceneNow(name);
    Frames(1);
    return *world->Find(name)->GetComponent<TestScene>();
  }
};

TEST_F(SceneBaseTest, AMenuButtonOpensItsPopupOnce) {
  TestScene& scene = Enter("Scene_Tree");
  scene.ShowPopupShop();
  scene.ShowPopupShop();
  ASSERT_EQ(gm().alerts.size(), 1u);
  EXPECT_TRUE(scene.isOpenedShop);
  gm().alerts[0]->OnOK();
  EXPECT_FALSE(scene.isOpenedShop);
  // The flag is already false before these frames run. The size of 1 below holds only if the
  // closed popup has left alerts by then.
  Frames(40);
  scene.ShowPopupShop();
  EXPECT_EQ(gm().alerts.size(), 1u);
  EXPECT_TRUE(scene.isOpenedShop);

  gm().getNewPuff = true;
  scene.ShowPopupBook();  // no book template here: nothing opens, the mark still goes
  EXPECT_FALSE(gm().getNewPuff);
  EXPECT_FALSE(scene.isOpenedBook);
}

TEST_F(SceneBaseTest, TheWaitingPopupTimesOutAfterItsCountDown) {
  Enter("Scene_Basket");
  std::vector<int> results;
  auto* wait = dynamic_cast<Popup_Loading2D*>(gm().ShowPopup("Popup_Loading2D"));
  ASSERT_NE(wait, nullptr);
  wait->SetTime(14);
  wait->Insert_callback([&](int r) { results.push_back(r); });
  // At 60 frames a second, 14 s is 840 frames. After 838 nobody has been told, and by 841 the
  // callback has run once with 0.
  Frames(60 * 14 - 2);
  EXPECT_TRUE(results.empty());
  Frames(3);
  EXPECT_EQ(results, std::vector<int>{0});

  auto* stopped = dynamic_cast<Popup_Loading2D*>(gm().ShowPopup("Popup_Loading2D"));
  stopped->SetTime(14);
  stopped->Insert_callback([&](int r) { results.push_back(r); });
  stopped->StopTime();
  // 900 frames go well past the 840 of a running countdown, so a second result would show up here.
  Frames(60 * 15);
  EXPECT_EQ(results.size(), 1u);  // stopped: nobody told
}

}  // namespace
}  // namespace fw
