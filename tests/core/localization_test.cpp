#include "core/localization.h"

#include <gtest/gtest.h>

#include "engine/resources.h"

namespace fw {
namespace {

TEST(LocalizationTest, TextsByLanguageWithFallbacks) {
  auto& res = engine::Resources::Get();
  res.SetText("localization",
              "key,Korean,English,Thai,Japanese\n"
              "S00142,\"{0} 골드를 벌었어요, 와!\",\"You earned {0} gold, wow!\",,\n"
              "HELLO,안녕,Hello,สวัสดี,こんにちは\n");
  Localization& l = Localization::Get();
  l.Load();
  ASSERT_TRUE(l.SetLanguage("Korean"));
  EXPECT_EQ(l.Text("HELLO"), "안녕");
  EXPECT_EQ(l.Format("S00142", {"1,500"}), "1,500 골드를 벌었어요, 와!");
  ASSERT_TRUE(l.SetLanguage("Thai"));
  EXPECT_EQ(l.Text("S00142"), "You earned {0} gold, wow!");  // no Thai text: English
  EXPECT_FALSE(l.SetLanguage("Klingon"));
  EXPECT_EQ(l.language(), "Thai");
  EXPECT_EQ(l.Text("NO_SUCH_KEY"), "NO_SUCH_KEY");
  l.SetLanguage("English");
  res.ClearTextOverrides();
}

TEST(LocalizationTest, FormatReplacesNumberedArguments) {
  struct Case {
    const char* format;
    std::vector<std::string> args;
    const char* want;
  };
  const Case cases[] = {
      {"{0}\n/{1}sec", {"10", "5"}, "10\n/5sec"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{2} missing", {"a"}, "{2} missing"},
      {"{x} {} {", {"a"}, "{x} {} {"},
      {"v{0}", {"1.2.3"}, "v1.2.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatText(c.format, c.args), c.want) << c.format;
}

}  // namespace
}  // namespace fw
