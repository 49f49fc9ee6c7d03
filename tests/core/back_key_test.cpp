// The back key's routing: the topmost open popup closes as its own button would, a waiting popup
// or a screen in front of the game holds the key, and the scene gets a press only with nothing
// open, once however many handlers ask.
#include "core/back_key.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/general_popups.h"
#include "core/localization.h"
#include "core/scene_base.h"
#include "engine/input.h"
#include "engine/ui/ui_panel.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;

// Asks in its fixed step, as a scene does; `reached` counts the presses it got.
class Asker : public Scene_Base {
 public:
  int reached = 0;
  void Awake() override { Register(); }
  void FixedUpdate() override {
    if (BackKey::ForScene()) ++reached;
  }
};

// A second handler asking in the same frame, in its update.
class LateAsker : public engine::Behaviour {
 public:
  int reached = 0;
  void Update() override {
    if (BackKey::ForScene()) ++reached;
  }
};

class BackKeyTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
    engine::Input::Get().Install(*world);
    GameObject& sceneObj = world->CreateObject("Scene");
    sceneObj.AddComponent<engine::UIPanel>();
    scene = &sceneObj.AddComponent<Asker>();
    late = &world->CreateObject("late").AddComponent<LateAsker>();
    world->FlushAwake();
  }
  void TearDown() override {
    BackKey::HoldWhile(nullptr);
    engine::Input::Get().Reset();
    GameFixture::TearDown();
  }
  void Press() {
    engine::Input::Get().QueueKey(engine::KeyCode::Back);
    Frames(2);
  }
  // Shows a popup whose result goes into `answers` tagged with `tag`.
  Popup_Base* Show(const char* id, int tag) {
    Popup_Base* p = gm().ShowPopup(id);
    EXPECT_NE(p, nullptr) << id;
    if (p) p->Insert_callback([this, tag](int32_t r) { answers.push_back(tag * 10 + r); });
    Frames(31);  // past the slide-in
    return p;
  }
  int reached() const { return scene->reached + late->reached; }

  Asker* scene = nullptr;
  LateAsker* late = nullptr;
  std::vector<int> answers;
};

TEST_F(BackKeyTest, ClosesTheTopmostOpenPopupFirstAndReachesTheSceneOnlyWithNothingOpen) {
  Popup_Base* confirm = Show("Popup_Confirm", 1);
  Popup_Base* question = Show("Popup_YESNO", 2);
  Press();  // the question, as its "no"
  EXPECT_EQ(answers, (std::vector<int>{20}));
  EXPECT_TRUE(question->hiding());
  EXPECT_FALSE(confirm->hiding());
  Press();  // the question is sliding out: the confirm below, as its one button
  EXPECT_EQ(answers, (std::vector<int>{20, 11}));
  EXPECT_EQ(reached(), 0);
  Press();  // both still sliding out: the scene's press, taken by one handler only
  EXPECT_EQ(reached(), 1);
  Press();
  EXPECT_EQ(reached(), 2);
  EXPECT_EQ(answers.size(), 2u);
}

TEST_F(BackKeyTest, AWaitingPopupHoldsTheKeyAlsoUnderAnotherPopup) {
  auto* waiting = dynamic_cast<Popup_Loading2D*>(Show("Popup_Loading2D", 1));
  ASSERT_NE(waiting, nullptr);
  waiting->SetTime(14);
  Popup_Base* confirm = Show("Popup_Confirm", 2);
  Press();
  Press();
  EXPECT_FALSE(confirm->hiding());
  EXPECT_FALSE(waiting->hiding());
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(reached(), 0);
  // Once the wait is over the key works again.
  waiting->StopTime();
  Press();
  EXPECT_EQ(answers, (std::vector<int>{21}));
}

TEST_F(BackKeyTest, AScreenInFrontOfTheGameHoldsTheKey) {
  bool advert = true;
  BackKey::HoldWhile([&advert] { return advert; });
  Popup_Base* confirm = Show("Popup_Confirm", 1);
  Press();
  EXPECT_FALSE(confirm->hiding());
  advert = false;
  Press();
  EXPECT_EQ(answers, (std::vector<int>{11}));
  advert = true;
  Frames(40);  // the confirm has gone
  Press();
  EXPECT_EQ(reached(), 0);
  advert = false;
  Press();
  EXPECT_EQ(reached(), 1);
}

}  // namespace
}  // namespace fw
