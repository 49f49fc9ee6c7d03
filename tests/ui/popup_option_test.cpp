// The options window's language entries: the text of the chosen entry picks the language.
#include "ui/popup_option.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(PopupOptionLanguage, TheEntryTextPicksTheLanguage) {
  struct Case {
    const char* entry;
    int32_t language;  // -1: none, nothing changes
  };
  const Case cases[] = {
      {"한국어", 0},
      {"English", 1},
      {"ภาษาไทย (Thai)", 2},
      {"Thai", 2},
      {"日本語", 3},
      {"ภาษาไทย", -1},   // the Thai name alone does not hold the mark "Thai"
      {"english", -1},   // marks are matched as written
      {"Deutsch", -1},
      {"", -1},
      {"English / 日本語", 1},  // the first mark in the table's order
  };
  for (const Case& c : cases) EXPECT_EQ(Popup_Option::LanguageOfEntry(c.entry), c.language) << c.entry;
  // Every entry the list offers picks its own language, in the list's order.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Popup_Option::LanguageOfEntry(Popup_Option::kLanguageEntries[i]), i);
}

}  // namespace
}  // namespace fw
