// Buttons, text fields and popup lists, driven through pointer input as a player would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_popup_list.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "engine/world.h"

namespace fw::engine {
namespace {

// Common ground for the control tests: a world with one panel as root, connected to the input.
// Derived fixtures call this SetUp first, because they hang their controls under root, and inherit
// the TearDown.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Get().Install(world);
    root = &world.CreateObject("Scene");
    root->AddComponent<UIPanel>();
  }
  // Input is reached through a global accessor and was given this world, so it is reset here,
  // before the world member is destroyed with the fixture.
  void TearDown() override { Input::Get().Reset(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.0 / 60);
  }
  // Press and release go into separate frames, so the control passes through its pressed state as
  // with a real finger. After the call both events have been handled.
  void Tap(Vec2 p) {
    Input::Get().QueuePointerMove(p);
    Input::Get().QueuePointerDown(p);
    Frames(1);
    Input::Get().QueuePointerUp(p);
    Frames(1);
  }
  World world;
  GameObject* root = nullptr;
};

TEST_F(ControlsTest, AButtonClicksAndTintsByState) {
  GameObject& obj = root->AddChild("Harvest");
  obj.localPosition = {270, 480, 0};
  auto& sprite = obj.AddComponent<UISprite>();
  sprite.spriteName = "btn";
  auto& button = obj.AddComponent<UIButton>();
  button.pressedSprite = "btn_down";
  int clicks = 0;
  UIButton* seen = nullptr;
  button.onClick.push_back([&] {
    ++clicks;
    // Read inside the callback, where current names the button being clicked; it is checked
    // afterwards by address.
    seen = UIButton::current;
  });
  // The button has been added without a collider. Waking the components is what creates it, so
  // this has to happen before any pointer input can hit the button.
  world.FlushAwake();
  ASSERT_NE(obj.GetComponent<UIBoxCollider>(), nullptr);  // touchable over its picture

  Input::Get().QueuePointerDown({270, 480});
  Frames(1);
  EXPECT_EQ(button.state(), UIButton::State::Pressed);
  EXPECT_EQ(sprite.spriteName, "btn_down");
  EXPECT_EQ(sprite.color.r, button.pressed.r);
  Input::Get().QueuePointerUp({270, 480});
  Frames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(seen, &button);
  EXPECT_EQ(sprite.spriteName, "btn");
  // The pointer still lies over the button after the release, so only the end of the pressed state
  // is required, not a particular other state.
  EXPECT_NE(button.state(), UIButton::State::Pressed);

  button.isEnabled = false;
  // The state and colour are checked after a frame has passed since the flag changed. A tap on the
  // disabled button must leave the count at 1.
  Frames(1);
  EXPECT_EQ(button.state(), UIButton::State::Disabled);
  EXPECT_EQ(sprite.color.r, button.disabledColor.r);
  Tap({270, 480});
  EXPECT_EQ(clicks, 1);
  button.isEnabled = true;
  Frames(1);
  EXPECT_EQ(sprite.color, button.defaultColor());
  Tap({270, 480});
  EXPECT_EQ(clicks, 2);
}

// The press changes the tint, but the alpha set on the sprite before the button woke must survive
// it. The child has no position of its own, so (0, 0) hits it.
TEST_F(ControlsTest, AButtonKeepsAFadeOfItsWidget) {
  GameObject& obj = root->AddChild("b");
  auto& sprite = obj.AddComponent<UISprite>();
  sprite.color.a = 0.25f;
  obj.AddComponent<UIButton>();
  world.FlushAwake();
  Input::Get().QueuePointerDown({0, 0});
  Frames(1);
  EXPECT_EQ(sprite.color.a, 0.25f);
}

class TextFieldTest : public ControlsTest {
 protected:
  void SetUp() override {
    // Has to come first: it creates root and installs the input.
    ControlsTest::SetUp();
    GameObject& obj = root->AddChild("label_nickname");
    obj.localPosition = {270, 480, 0};
    label = &obj.AddComponent<UILabel>();
    label->width = 300;
    label->height = 40;
    field = &obj.AddComponent<UIInput>();
    field->defaultText = "name";
    // Stores the value at the moment of submitting, read through current, so a test can check both
    // the text and the number of submissions.
    field->onSubmit.push_back([this] { submitted.push_back(UIInput::current->value); });
    field->onChange.push_back([this] { ++changes; });
    // Waking the field and running one frame lets the label show the default text before the test
    // looks at it.
    world.FlushAwake();
    Frames(1);
  }
  UILabel* label = nullptr;
  UIInput* field = nullptr;
  std::vector<std::string> submitted;
  int changes = 0;
};

// The default text appears only in the label, while the value stays empty. "퍼프" and "ab" count as
// one change each, however many characters they hold, and the text sent before the selection
// counts as none.
TEST_F(TextFieldTest, TypingGoesToTheSelectedFieldAndReturnSubmits) {
  EXPECT_EQ(label->text, "name");
  Input::Get().QueueText("ignored");  // nothing is selected yet
  Frames(1);
  EXPECT_EQ(field->value, "");
  Tap({270, 480});
  EXPECT_TRUE(field->isSelected());
  Input::Get().QueueText("퍼프");
  Input::Get().QueueText("ab");
  Input::Get().QueueKey(KeyCode::Backspace);
  Frames(1);
  EXPECT_EQ(field->value, "퍼프a");
  EXPECT_EQ(label->text, "퍼프a");
  Input::Get().QueueKey(KeyCode::Backspace);
  Input::Get().QueueKey(KeyCode::Backspace);  // a whole Korean syllable, not a byte of it
  Frames(1);
  EXPECT_EQ(field->value, "퍼");
  Input::Get().QueueKey(KeyCode::Return);
  Frames(1);
  EXPECT_EQ(submitted, std::vector<std::string>{"퍼"});
  EXPECT_FALSE(field->isSelected());
  EXPECT_EQ(changes, 5);  // two insertions, three removals
}

// The label is 300 by 40 around (270, 480), so (10, 10) lies outside. Losing the selection this
// way means that later text no longer reaches the field.
TEST_F(TextFieldTest, APressElsewhereEndsTheSelection) {
  Tap({270, 480});
  ASSERT_TRUE(field->isSelected());
  Tap({10, 10});
  EXPECT_FALSE(field->isSelected());
  Input::Get().QueueText("x");
  Frames(1);
  EXPECT_EQ(field->value, "");
}

TEST_F(TextFieldTest, LimitAndValidationFilterTheValue) {
  struct Row {
    // Zero sets no limit. Otherwise characters are counted, not bytes: three Korean syllables take
    // nine bytes in UTF-8 and still fit a limit of 3.
    int limit;
    UIInput::Validation validation;
    const char* text;
    const char* value;
  } rows[] = {
      {12, UIInput::Validation::None, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
      {3, UIInput::Validation::None, "안녕하세요", "안녕하"},
      {0, UIInput::Validation::Integer, "-12a3-", "-123"},
      {0, UIInput::Validation::Alphanumeric, "ab-c d9!", "abcd9"},
      {0, UIInput::Validation::None, "two\nlines", "twolines"},
  };
  for (const Row& r : rows) {
    field->value.clear();
    field->characterLimit = r.limit;
    field->validation = r.validation;
    // Text set from code passes the same filters. As an integer, "-12a3-" loses the letter and the
    // second minus, since a sign may stand only in front; line breaks are dropped even without a
    // validation.
    field->SetValue(r.text);
    EXPECT_EQ(field->value, r.value) << r.text;
  }
}

class PopupListTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    GameObject& obj = root->AddChild("popupList");
    obj.localPosition = {270, 480, 0};
    auto& bg = obj.AddComponent<UISprite>();
    bg.width = 200;
    bg.height = 40;
    GameObject& text = obj.AddChild("Label");
    label = &text.AddComponent<UILabel>();
    list = &obj.AddComponent<UIPopupList>();
    list->items = {"한국어", "English", "ภาษาไทย", "日本語"};
    // The starting value is set before the list wakes, so the label shows it from the first frame,
    // and no change is reported for it.
    list->value = "English";
    list->onChange.push_back([this] { chosen.push_back(UIPopupList::current->value); });
    world.FlushAwake();
    Frames(1);
  }
  UILabel* label = nullptr;
  UIPopupList* list = nullptr;
  std::vector<std::string> chosen;
};

// Select tells whether the entry exists, not whether anything changed: it returns true for the
// entry already chosen, without a second report, and false for an unknown one, leaving the value
// alone.
TEST_F(PopupListTest, ChoosingAnEntrySetsTheValueOnce) {
  EXPECT_EQ(label->text, "English");
  EXPECT_TRUE(list->Select("日本語"));
  EXPECT_EQ(list->value, "日本語");
  EXPECT_TRUE(list->Select("日本語"));  // the same entry again changes nothing
  EXPECT_FALSE(list->Select("Deutsch"));
  EXPECT_EQ(list->value, "日本語");
  Frames(1);
  EXPECT_EQ(label->text, "日本語");
  EXPECT_EQ(chosen, std::vector<std::string>{"日本語"});
}

TEST_F(PopupListTest, TappingOpensTheListAndAnEntryPicksIt) {
  Tap({270, 480});
  ASSERT_TRUE(list->isOpen());
  // The open list makes one object per entry, named after its text, so the test can find it by
  // that name and tap the centre of its own collider.
  GameObject* entry = root->Search("ภาษาไทย");
  ASSERT_NE(entry, nullptr);
  auto* area = entry->GetComponent<UIBoxCollider>();
  ASSERT_NE(area, nullptr);
  Tap(area->worldCenter());
  EXPECT_EQ(list->value, "ภาษาไทย");
  EXPECT_FALSE(list->isOpen());
  EXPECT_EQ(chosen, std::vector<std::string>{"ภาษาไทย"});
  Frames(1);
  EXPECT_EQ(root->Search("Drop-down List"), nullptr);  // removed at the end of the frame
}

TEST_F(PopupListTest, APressOutsideClosesTheListWithoutAChoice) {
  GameObject& other = root->AddChild("other");
  other.localPosition = {270, 100, 0};
  other.AddComponent<UISprite>();
  auto& button = other.AddComponent<UIButton>();
  int clicks = 0;
  button.onClick.push_back([&] { ++clicks; });
  world.FlushAwake();
  Tap({270, 480});
  ASSERT_TRUE(list->isOpen());
  // The first tap is used up by closing the list; the second, at the same place, reaches the
  // button and proves that it was clickable all along.
  Tap({270, 100});  // the open list is above everything: the button does not get this tap
  EXPECT_FALSE(list->isOpen());
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(chosen.empty());
  Tap({270, 100});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace fw::engine

namespace fw::engine {
namespace {

// Records that Awake has run, so a test can tell whether a new component was woken.
class Wakes : public Behaviour {
 public:
  bool awake = false;
  void Awake() override { awake = true; }
};

TEST(UITools, AChildFromATemplateStartsAtTheParentsOrigin) {
  World world;
  GameObject& parent = world.CreateObject("cell");
  parent.layer = 5;
  // A template pairs a name with a function that builds the object under the given parent. This
  // one sets a position and a scale of its own, which UIAddChild must reset to zero and one.
  ObjectTemplate marker{"obj_gold", [](GameObject& p) -> GameObject& {
                          GameObject& g = p.AddChild("obj_gold");
                          g.localPosition = {40, 40, 0};  // where the template itself sits
                          g.localScale = {2, 2, 1};
                          g.AddComponent<Wakes>();
                          return g;
                        }};
  GameObject& child = UIAddChild(parent, marker);
  EXPECT_EQ(child.parent(), &parent);
  EXPECT_EQ(child.localPosition, (Vec3{0, 0, 0}));
  EXPECT_EQ(child.localScale, (Vec3{1, 1, 1}));
  EXPECT_EQ(child.layer, 5);
  // The test runs no frame and wakes nothing itself, so Awake must have run before UIAddChild
  // returned.
  EXPECT_TRUE(child.GetComponent<Wakes>()->awake);
}

// Returns one more than the highest panel depth, nested panels included: 4206 gives 4207. With no
// panel at all the result is 1.
TEST(UITools, TheTopDepthIsAboveEveryPanel) {
  World world;
  GameObject& a = world.CreateObject("a");
  EXPECT_EQ(UITopPanelDepth(a), 1);
  a.AddComponent<UIPanel>().depth = 4101;
  a.AddChild("inner").AddComponent<UIPanel>().depth = 4206;
  EXPECT_EQ(UITopPanelDepth(a), 4207);
}

}  // namespace
}  // namespace fw::engine
