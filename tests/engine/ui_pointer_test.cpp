// Pointer input: which object a press reaches, and the messages it gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace fw::engine {
namespace {

std::vector<std::string> g_log;

class Recorder : public Behaviour {
 public:
  void OnPress(bool down) override { g_log.push_back(gameObject().name + (down ? ".press" : ".release")); }
  void OnClick() override { g_log.push_back(gameObject().name + ".click"); }
  void OnDrag(Vec2 d) override {
    drags.push_back(d);
    g_log.push_back(gameObject().name + ".drag");
  }
  std::vector<Vec2> drags;
};

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    Input::Get().Install(world);
  }
  void TearDown() override { Input::Get().Reset(); }

  // A panel at `depth` holding a 100 x 100 touchable sprite centred at (x, y).
  GameObject& Button(const std::string& name, int panelDepth, float x, float y, int widgetDepth = 0) {
    GameObject& root = world.CreateObject(name + "_panel");
    root.AddComponent<UIPanel>().depth = panelDepth;
    GameObject& b = root.AddChild(name);
    b.localPosition = {x, y, 0};
    b.AddComponent<UISprite>().depth = widgetDepth;
    b.AddComponent<UIBoxCollider>();
    b.AddComponent<Recorder>();
    return b;
  }
  void Frame() { world.Frame(1.0 / 60); }
  void Tap(Vec2 p) {
    Input::Get().QueuePointerDown(p);
    Frame();
    Input::Get().QueuePointerUp(p);
    Frame();
  }
  World world;
};

using Log = std::vector<std::string>;

TEST_F(PointerTest, TheHigherPanelTakesThePressWhereTheyOverlap) {
  Button("low", 10, 100, 100);
  Button("high", 20, 150, 100);
  world.FlushAwake();
  Tap({120, 100});  // inside both
  EXPECT_EQ(g_log, (Log{"high.press", "high.release", "high.click"}));
  g_log.clear();
  Tap({60, 100});  // only the low one
  EXPECT_EQ(g_log, (Log{"low.press", "low.release", "low.click"}));
  g_log.clear();
  Tap({400, 400});  // nothing there
  EXPECT_TRUE(g_log.empty());
}

TEST_F(PointerTest, WithinAPanelTheHigherWidgetDepthWinsThenTheLaterObject) {
  GameObject& root = world.CreateObject("panel");
  root.AddComponent<UIPanel>();
  auto add = [&](const std::string& name, int depth) {
    GameObject& o = root.AddChild(name);
    o.AddComponent<UISprite>().depth = depth;
    o.AddComponent<UIBoxCollider>();
    o.AddComponent<Recorder>();
    return &o;
  };
  add("front", 5);
  add("back", 1);
  add("later", 1);
  world.FlushAwake();
  Tap({0, 0});
  EXPECT_EQ(g_log.at(0), "front.press");
  root.FindChild("front")->SetActive(false);
  g_log.clear();
  Tap({0, 0});
  EXPECT_EQ(g_log.at(0), "later.press");
}

TEST_F(PointerTest, ClickOnlyWhenReleasedOverThePressedObject) {
  Button("a", 0, 100, 100);
  Button("b", 0, 300, 100);
  world.FlushAwake();
  Input::Get().QueuePointerDown({100, 100});
  Frame();
  Input::Get().QueuePointerUp({300, 100});  // released over the other button
  Frame();
  EXPECT_EQ(g_log, (Log{"a.press", "a.drag", "a.release"}));
}

TEST_F(PointerTest, ATravelBeyondTheThresholdCancelsTheClick) {
  Button("a", 0, 100, 100);
  world.FlushAwake();
  // Out and back: the way travelled counts, not where the pointer ends.
  struct Row {
    float out;
    bool click;
  } rows[] = {{Input::kClickThreshold / 2 - 1, true}, {Input::kClickThreshold / 2 + 1, false}};
  for (const Row& r : rows) {
    g_log.clear();
    Input::Get().QueuePointerDown({80, 100});
    Frame();
    Input::Get().QueuePointerMove({80 + r.out, 100});
    Frame();
    Input::Get().QueuePointerMove({80, 100});
    Input::Get().QueuePointerUp({80, 100});
    Frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.click"), r.click ? 1 : 0) << r.out;
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a.release"), 1) << r.out;
  }
}

TEST_F(PointerTest, DragsReportTheirDeltasToThePressedObject) {
  GameObject& b = Button("a", 0, 100, 100);
  world.FlushAwake();
  Input::Get().QueuePointerDown({100, 100});
  Frame();
  Input::Get().QueuePointerMove({110, 95});
  Frame();
  Input::Get().QueuePointerMove({400, 400});  // far outside: still the pressed object's drag
  Input::Get().QueuePointerUp({400, 400});
  Frame();
  const auto& drags = b.GetComponent<Recorder>()->drags;
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[0], (Vec2{10, -5}));
  EXPECT_EQ(drags[1], (Vec2{290, 305}));
}

TEST_F(PointerTest, ClippingHidesTouchAreasOutsideTheRegion) {
  GameObject& b = Button("a", 0, 100, 100);
  auto* panel = b.parent()->GetComponent<UIPanel>();
  panel->clipping = true;
  panel->baseClipRegion = {100, 125, 100, 50};  // only the upper half of the button shows
  world.FlushAwake();
  Tap({100, 80});
  EXPECT_TRUE(g_log.empty());
  Tap({100, 120});
  EXPECT_EQ(g_log.size(), 3u);
}

TEST_F(PointerTest, TheWorldRaycastAnswersWhenNoWidgetIsHit) {
  GameObject& creature = world.CreateObject("creature");
  creature.AddComponent<Recorder>();
  Button("ui", 0, 100, 100);
  world.FlushAwake();
  Input::Get().worldRaycast = [&](Vec2 p) { return p.x > 300 ? &creature : nullptr; };
  Tap({400, 100});
  Tap({100, 100});  // the widget comes first
  EXPECT_EQ(g_log, (Log{"creature.press", "creature.release", "creature.click", "ui.press", "ui.release", "ui.click"}));
  Input::Get().worldRaycast = nullptr;
}

class PressProbe : public Behaviour {
 public:
  std::vector<std::string> seen;
  void FixedUpdate() override {
    if (Input::GetMouseButtonDown()) seen.push_back("fixed.down");
    if (Input::GetMouseButtonUp()) seen.push_back("fixed.up");
    if (Input::GetKeyDown(KeyCode::Back)) seen.push_back("fixed.back");
  }
  void Update() override {
    if (Input::GetMouseButtonDown()) seen.push_back("update.down");
    if (Input::GetMouseButtonUp()) seen.push_back("update.up");
    if (Input::GetKeyDown(KeyCode::Back)) seen.push_back("update.back");
  }
};

TEST_F(PointerTest, WhatAFrameLatchedReachesTheNextFixedStepOnce) {
  auto& probe = world.CreateObject("probe").AddComponent<PressProbe>();
  world.FlushAwake();
  world.Frame(0.01);  // no fixed step yet (accumulator 0.01)
  Input::Get().QueuePointerDown({1, 1});
  Input::Get().QueueKey(KeyCode::Back);
  world.Frame(0.005);  // still no fixed step: the frame sees it
  world.Frame(0.01);   // the first fixed step after it sees it; this frame's update does not
  world.Frame(0.02);   // nor the next fixed step
  EXPECT_EQ(probe.seen, (Log{"update.down", "update.back", "fixed.down", "fixed.back"}));
}

// Two readers that take the back key: each fixed step and each update offers the press to both.
class KeyTaker : public Behaviour {
 public:
  std::vector<std::string>* taken = nullptr;
  void FixedUpdate() override {
    if (Input::TakeKeyDown(KeyCode::Back)) taken->push_back(gameObject().name + ".fixed");
  }
  void Update() override {
    if (Input::TakeKeyDown(KeyCode::Back)) taken->push_back(gameObject().name + ".update");
  }
};

TEST_F(PointerTest, APressIsTakenOnceWhateverReadsIt) {
  std::vector<std::string> taken;
  for (const char* name : {"a", "b"}) world.CreateObject(name).AddComponent<KeyTaker>().taken = &taken;
  world.FlushAwake();
  // A frame with three fixed steps: the first reader of the first step takes it, nobody else.
  Input::Get().QueueKey(KeyCode::Back);
  world.Frame(0.061);
  EXPECT_EQ(taken, (Log{"a.fixed"}));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Back));  // reading it still works; taking it does not
  // A frame without a fixed step: its update takes the press, the next frame's fixed step does not.
  Input::Get().QueueKey(KeyCode::Back);
  world.Frame(0.005);
  world.Frame(0.02);
  EXPECT_EQ(taken, (Log{"a.fixed", "a.update"}));
  // Each new press is taken again.
  Input::Get().QueueKey(KeyCode::Back);
  world.Frame(0.02);
  EXPECT_EQ(taken, (Log{"a.fixed", "a.update", "a.fixed"}));
}

TEST_F(PointerTest, AReleaseInThePressFrameWaitsForTheNextFrame) {
  Button("a", 0, 100, 100);
  world.FlushAwake();
  Input::Get().QueuePointerDown({100, 100});
  Input::Get().QueuePointerUp({100, 100});
  Frame();
  EXPECT_EQ(g_log, (Log{"a.press"}));
  EXPECT_TRUE(Input::GetMouseButton());
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  EXPECT_EQ(g_log, (Log{"a.press", "a.release", "a.click"}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(PointerTest, TouchPhasesFollowTheFinger) {
  Input::Get().QueuePointerDown({10, 10}, 1);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::Get().QueuePointerMove({20, 10}, 1);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{10, 0}));
  EXPECT_EQ(Input::mousePosition(), (Vec2{20, 10}));
  Input::Get().QueuePointerUp({20, 10}, 1);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(PointerTest, AHandlerThatDestroysItsObjectEndsThePressCleanly) {
  GameObject& b = Button("a", 0, 100, 100);
  struct Destroyer : Behaviour {
    void OnPress(bool down) override {
      if (down) gameObject().Destroy();
    }
  };
  b.AddComponent<Destroyer>();
  world.FlushAwake();
  Tap({100, 100});
  EXPECT_EQ(g_log, (Log{"a.press"}));
}

TEST_F(PointerTest, PhysicsCollidersTakePressesOutsideTheUi) {
  GameObject& creature = world.CreateObject("puff");
  creature.localPosition = {400, 100, 0};
  creature.AddComponent<BoxCollider2D>().size = {80, 80};
  creature.AddComponent<Recorder>();
  world.FlushAwake();
  world.Frame(1.0 / 60);  // the collider joins the physics world
  g_log.clear();
  Input::Get().QueuePointerDown({410, 90});
  Frame();
  Input::Get().QueuePointerMove({430, 90});
  Frame();
  Input::Get().QueuePointerUp({430, 90});
  Frame();
  EXPECT_EQ(g_log, (Log{"puff.press", "puff.drag", "puff.release"}));
}

// --- the camera between window pixels and layout units ---

struct CameraCase {
  int w, h;
  Vec2 pixel, layout;
};

class CameraCases : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraCases, MapsPixelsToLayoutUnitsAndBack) {
  const CameraCase& c = GetParam();
  const render::ViewCamera cam(c.w, c.h);
  const Vec2 l = cam.ScreenToLayout(c.pixel);
  EXPECT_NEAR(l.x, c.layout.x, 1e-3);
  EXPECT_NEAR(l.y, c.layout.y, 1e-3);
  const Vec2 p = cam.LayoutToScreen(c.layout);
  EXPECT_NEAR(p.x, c.pixel.x, 1e-3);
  EXPECT_NEAR(p.y, c.pixel.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Camera, CameraCases,
    ::testing::Values(
        // The design size: one pixel per unit, y turned upwards.
        CameraCase{540, 960, {0, 960}, {0, 0}}, CameraCase{540, 960, {540, 0}, {540, 960}},
        CameraCase{540, 960, {270, 480}, {270, 480}},
        // Half the size: two units per pixel.
        CameraCase{270, 480, {135, 240}, {270, 480}}, CameraCase{270, 480, {0, 480}, {0, 0}},
        // A landscape window 1920 x 1080: 1.125 pixels per unit, 1706.67 units wide, centred.
        CameraCase{1920, 1080, {960, 540}, {270, 480}}, CameraCase{1920, 1080, {0, 1080}, {270 - 853.3333f, 0}},
        CameraCase{1920, 1080, {1920, 0}, {270 + 853.3333f, 960}},
        // A narrower window shows more height.
        CameraCase{540, 1200, {0, 1080}, {0, 0}}));

TEST(Camera, VisibleAreaGrowsOnBothSides) {
  const render::ViewCamera wide(1920, 1080);
  const UIRectF a = wide.visibleArea();
  EXPECT_NEAR(a.width(), 1920 / 1.125f, 1e-2);
  EXPECT_NEAR(a.height(), 960, 1e-3);
  EXPECT_NEAR(a.x0 + a.x1, 540, 1e-3);  // centred on the design area
  EXPECT_FLOAT_EQ(wide.scale(), 1.125f);
}

}  // namespace
}  // namespace fw::engine
