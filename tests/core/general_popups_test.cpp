// The notice: its news text, and whether its texts fit their boxes in every language, measured
// with the fonts the game draws with.
#include "core/general_popups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/localization.h"
#include "engine/render/font_library.h"
#include "engine/resources.h"
#include "engine/ui/ui_sprite.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using engine::GameObject;
using engine::UILabel;

TEST(NoticeNews, NoneWhenTheTableHasNoTextForIt) {
  struct Case {
    const char* row;  // the news row of the table, or "" for none
    const char* language;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"NOTICE_NEWS,소식,News,ข่าว,お知らせ", "Thai", "ข่าว"},
      {"NOTICE_NEWS,소식,News,,", "Thai", "News"},  // English stands in
      {"", "English", std::nullopt},
      {"NOTICE_NEWS,,,,", "English", std::nullopt},
      {"NOTICE_NEWS,소식,,,", "English", std::nullopt},
      {"NOTICE_NEWS,소식,\"   \",,", "English", std::nullopt},
  };
  Localization& l = Localization::Get();
  for (const Case& c : cases) {
    engine::Resources::Get().SetText(
        "localization", std::string("key,Korean,English,Thai,Japanese\nUI_OK,확인,OK,ตกลง,OK\n") + c.row + "\n");
    l.Load();
    ASSERT_TRUE(l.SetLanguage(c.language));
    EXPECT_EQ(Popup_Update::News(), c.want) << c.row;
  }
  l.SetLanguage("English");
  engine::Resources::Get().ClearTextOverrides();
  l.Load();
}

class NoticeLayoutTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    if (!engine::render::FontLibrary::Get().available()) GTEST_SKIP() << "no fonts to measure with";
    engine::UISetTextMeasurer(&engine::render::FontLibrary::Get());
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();
    RegisterGeneralPopups();
  }
  void TearDown() override {
    engine::UISetTextMeasurer(nullptr);
    Localization::Get().SetLanguage("English");
    GameFixture::TearDown();
  }
};

// Whether a label prints inside its box on at most `maxLines` lines, shrunk by at most `shrink`.
void ExpectFits(UILabel& label, size_t maxLines, int shrink, const std::string& what) {
  const engine::UITextLayout& layout = label.layout();
  EXPECT_GE(layout.fontSize, label.fontSize - shrink) << what << " is shrunk: " << label.text;
  EXPECT_LE(layout.lineWidths.size(), maxLines) << what << ": " << label.text;
  const auto& widths = layout.lineWidths;
  const float widest = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
  EXPECT_LE(widest, label.width) << what << ": " << label.text;
  EXPECT_LE(layout.textHeight, label.height) << what << ": " << label.text;
}

TEST_F(NoticeLayoutTest, EveryLanguageFitsItsBoxes) {
  for (const char* language : {"Korean", "English", "Thai", "Japanese"}) {
    ASSERT_TRUE(Localization::Get().SetLanguage(language));
    GameObject& root = world->CreateObject("root");
    GameObject& notice =
        engine::Resources::Instantiate(*engine::Resources::Get().LoadTemplate("Popups/Popup_Update"), root);
    auto* popup = notice.GetComponent<Popup_Update>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->contents->text, Localization::Get().Text(Popup_Update::kNewsKey)) << language;
    // The news may print a little smaller in a language that needs more room.
    ExpectFits(*popup->contents, 100, 3, std::string(language) + " news");
    for (GameObject* button : {popup->neverShowAgain, popup->confirm}) {
      const auto labels = button->GetComponentsInChildren<UILabel>();
      ASSERT_EQ(labels.size(), 1u);
      UILabel* label = labels.front();
      const std::string what = std::string(language) + " " + button->name;
      ExpectFits(*label, 1, 0, what);
      // The label's box keeps clear of the button's rounded ends.
      const float buttonWidth = button->GetComponent<engine::UISprite>()->width;
      EXPECT_LE(label->width + 2 * 16, buttonWidth) << what;
      EXPECT_LE(label->height, button->GetComponent<engine::UISprite>()->height) << what;
    }
    root.Destroy();
    Frames(1);
  }
}

}  // namespace
}  // namespace fw
