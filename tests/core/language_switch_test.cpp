// A change of language turns the texts shown on screen into the new language at once.
#include "core/language_switch.h"

#include <gtest/gtest.h>

#include "core/localization.h"
#include "engine/resources.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;
using engine::UILabel;

class LanguageSwitchTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetText("localization",
                                     "key,Korean,English,Thai,Japanese\n"
                                     "UI_MUSIC,배경음악,Music,เพลง,BGM\n"
                                     "UI_HINT,닉네임,Nickname,ชื่อเล่น,\n"       // no Japanese: English
                                     "A_FIRST,첫째,Same,แรก,一つ目\n"            // two keys share "Same"
                                     "A_SECOND,둘째,Same,ที่สอง,二つ目\n"
                                     "UI_OK,확인,OK,ตกลง,OK\n"
                                     "UI_GOLD,골드 {0},Gold {0},ทอง {0},ゴールド {0}\n");
    Localization::Get().Load();
    Localization::Get().SetLanguage("English");
  }
  void TearDown() override {
    Localization::Get().SetLanguage("English");
    engine::Resources::Get().ClearTextOverrides();
    Localization::Get().Load();
    GameFixture::TearDown();
  }
  UILabel& Label(GameObject& parent, const std::string& name, const std::string& text) {
    auto& l = parent.AddChild(name).AddComponent<UILabel>();
    l.text = text;
    return l;
  }
};

TEST_F(LanguageSwitchTest, ShownTextsFollowTheLanguage) {
  GameObject& root = world->CreateObject("screen");
  struct Case {
    const char* shown;  // in English
    const char* korean;
  };
  const Case cases[] = {
      {"Music", "배경음악"},
      {"Same", "Same"},            // cannot tell which key it was: left as it is
      {"Gold 120", "Gold 120"},    // a filled text: its owner refreshes it
      {"Farmer12", "Farmer12"},    // no text of the table
  };
  std::vector<UILabel*> labels;
  for (const Case& c : cases) labels.push_back(&Label(root, c.shown, c.shown));
  // Hidden objects switch too: they show the new language when they appear.
  GameObject& hidden = root.AddChild("hidden");
  UILabel& later = Label(hidden, "later", "OK");
  hidden.SetActive(false);

  ASSERT_TRUE(SwitchLanguage(*world, "Korean"));
  for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->text, cases[i].korean) << cases[i].shown;
  EXPECT_EQ(later.text, "확인");
  EXPECT_EQ(Localization::Get().Text("UI_MUSIC"), "배경음악");

  // Back and on: each switch starts from the language shown.
  ASSERT_TRUE(SwitchLanguage(*world, "Japanese"));
  EXPECT_EQ(labels[0]->text, "BGM");
  ASSERT_TRUE(SwitchLanguage(*world, "Thai"));
  EXPECT_EQ(labels[0]->text, "เพลง");

  EXPECT_FALSE(SwitchLanguage(*world, "Klingon"));
  EXPECT_EQ(labels[0]->text, "เพลง");
  EXPECT_EQ(Localization::Get().language(), "Thai");
}

TEST_F(LanguageSwitchTest, MarkedLabelsFollowTheirKeyEvenWhereKeysShareATextShown) {
  GameObject& root = world->CreateObject("screen");
  UILabel& first = Localize(Label(root, "first", ""), "A_FIRST");
  UILabel& second = Localize(Label(root, "second", ""), "A_SECOND");
  UILabel& plain = Label(root, "plain", "Same");
  EXPECT_EQ(second.text, "Same");
  ASSERT_TRUE(SwitchLanguage(*world, "Korean"));
  EXPECT_EQ(first.text, "첫째");
  EXPECT_EQ(second.text, "둘째");
  EXPECT_EQ(plain.text, "Same");
  ASSERT_TRUE(SwitchLanguage(*world, "Japanese"));
  EXPECT_EQ(second.text, "二つ目");
  // Marking again replaces the key.
  Localize(second, "UI_OK");
  EXPECT_EQ(second.text, "OK");
  ASSERT_TRUE(SwitchLanguage(*world, "Thai"));
  EXPECT_EQ(second.text, "ตกลง");
}

TEST_F(LanguageSwitchTest, TextFieldsKeepWhatWasTypedAndSwitchTheirHint) {
  GameObject& root = world->CreateObject("screen");
  GameObject& field = root.AddChild("field");
  UILabel& shown = Label(field, "label", "Music");
  auto& input = field.AddComponent<engine::UIInput>();
  input.label = shown.ref<UILabel>();
  input.defaultText = "Nickname";
  input.SetValue("Music");  // a player may well be called so
  world->FlushAwake();

  ASSERT_TRUE(SwitchLanguage(*world, "Japanese"));
  EXPECT_EQ(input.value, "Music");
  EXPECT_EQ(shown.text, "Music");
  EXPECT_EQ(input.defaultText, "Nickname");  // Japanese has none: the English hint stays
  ASSERT_TRUE(SwitchLanguage(*world, "Korean"));
  EXPECT_EQ(input.defaultText, "닉네임");
}

}  // namespace
}  // namespace fw
