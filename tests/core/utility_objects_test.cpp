/*
 * Checks the Utility helpers that act on game objects, namely search by name, switching on and
 * off, and playing and stopping tweeners, and also the clipboard. The object trees are built by
 * hand in a local World, and CountingTweener counts the calls it gets instead of animating.
 */
#include <gtest/gtest.h>

#include "core/utility.h"
#include "engine/device.h"
#include "engine/ui/ui_tweener.h"
#include "engine/world.h"

namespace fw {
namespace {

using engine::GameObject;

struct CountingTweener : engine::UITweener {
  int resets = 0, plays = 0;
  void ResetToBeginning() override { ++resets; }
  void PlayForward() override { ++plays; }
};

TEST(UtilityObjects, SearchIsDepthFirstWithTheObjectItselfFirst) {
  engine::World world;
  // The root shares its name with its last child, so the first search tells whether the starting
  // object is tested before its children.
  GameObject& root = world.CreateObject("item");
  GameObject& a = root.AddChild("a");
  GameObject& deep = a.AddChild("target");
  root.AddChild("target");  // a later sibling: found after a's whole subtree
  root.AddChild("item");
  EXPECT_EQ(Utility::Search(&root, "item"), &root);
  EXPECT_EQ(Utility::Search(&root, "target"), &deep);
  EXPECT_EQ(Utility::Search(&root, "none"), nullptr);
  EXPECT_EQ(Utility::Search(nullptr, "item"), nullptr);
  // The component only marks where to start: the search runs from a, the object it sits on.
  auto& t = a.AddComponent<CountingTweener>();
  EXPECT_EQ(Utility::Get(&t, "target"), &deep);
}

TEST(UtilityObjects, ActivationAndTweeners) {
  engine::World world;
  GameObject& root = world.CreateObject("root");
  GameObject& child = root.AddChild("child");
  auto& own = root.AddComponent<CountingTweener>();
  auto& inner = child.AddComponent<CountingTweener>();
  world.FlushAwake();

  Utility::SetActive(&inner, false);
  EXPECT_FALSE(Utility::IsActive(&inner));
  Utility::SetActiveUI(&child, true);
  EXPECT_TRUE(Utility::IsActive(&inner));
  Utility::SetActiveUI(&root, false);
  EXPECT_FALSE(Utility::IsActive(&inner));  // the parent is off
  Utility::SetActiveUI(&root, true);
  // The root is on again here, so it is the disabled component alone that makes IsActive false.
  own.SetEnabled(false);
  EXPECT_FALSE(Utility::IsActive(&own));
  EXPECT_FALSE(Utility::IsActive(nullptr));

  // The object's own tweeners are played by both passes, as the game's helper does.
  Utility::PlayTweens(&root);
  // It was disabled above, so PlayTweens must have switched it on again.
  EXPECT_TRUE(own.enabled());
  EXPECT_EQ(own.plays, 2);
  EXPECT_EQ(inner.plays, 1);
  EXPECT_EQ(inner.resets, 1);

  // This stops the tweener on the root and does not go down to the child's.
  Utility::RemoveTweens(&own);
  EXPECT_FALSE(own.enabled());
  EXPECT_TRUE(inner.enabled());
}

TEST(UtilityObjects, Clipboard) {
  Utility::SetClipboard("CS-1234");
  EXPECT_EQ(Utility::Clipboard(), "CS-1234");
  EXPECT_EQ(engine::Device::Get().Clipboard(), "CS-1234");
}

}  // namespace
}  // namespace fw
