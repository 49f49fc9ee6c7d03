/*
 * Checks the texts of a gift box's row in the mailbox: icon, subject, content and remaining time.
 * The helpers are tried one by one, then together through MailboxRow. The fixture puts a small
 * localization table in place of the loaded one, so expected strings depend on the rows written
 * here. Expiry times are in Unix seconds while the current time is in engine ticks.
 */
#include "ui/mailbox_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ticks.h"
#include "core/localization.h"
#include "engine/resources.h"

namespace fw {
namespace {

constexpr int64_t kSecond = engine::kTicksPerSecond;
// 2026-03-01 12:00:00 UTC as whole seconds since 1970.
constexpr int64_t kNowUnix = 1772366400;

class MailboxTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& res = engine::Resources::Get();
    res.ClearTextOverrides();
    // The override must be in place before Load, and the language is chosen after it. The space
    // that ends "Gold: " and "Leaves: " matters, since the amount is put straight behind it:
    // "Gold: 500".
    res.SetText("localization",
                "key,Korean,English,Thai,Japanese\n"
                "S00147,{0}개,{0},{0},{0}個\n"
                "S00149,{0}분,{0} min,{0} m,{0}分\n"
                "S00190,골드 ,Gold: ,G ,ゴールド:\n"
                "S00191,나뭇잎 ,Leaves: ,L ,葉っぱ:\n"
                "S00192,일,day(s),d,日\n"
                "S00193,시간,hour(s),h,時間\n"
                "S00301,선물,A gift,G,ギフト\n");
    Localization::Get().Load();
    Localization::Get().SetLanguage("English");
  }
  // Resources and Localization are shared by the whole test program, so the table is loaded again
  // once the override is gone; otherwise later tests would read these few rows.
  void TearDown() override {
    engine::Resources::Get().ClearTextOverrides();
    Localization::Get().Load();
  }
  // The same instant as kNowUnix, in ticks: a box that expires at kNowUnix + 60 has exactly 60 s
  // left.
  static int64_t Now() { return engine::TicksFromUnixSeconds(0) + kNowUnix * kSecond; }
};

TEST_F(MailboxTextsTest, RemainingTimeTakesTheLargestWholeUnit) {
  struct Case {
    int64_t secondsLeft;
    const char* text;
  };
  // Smaller units are dropped, not rounded: 5 * 3600 + 59 * 60 is 21540 s, one minute short of six
  // hours, and still reads "5 hour(s)".
  const Case cases[] = {
      {2 * 86400 + 5 * 3600, "2 day(s)"},
      {2 * 86400 - 1, "1 day(s)"},
      {86400, "1 day(s)"},
      {86400 - 1, "23 hour(s)"},
      {5 * 3600 + 59 * 60, "5 hour(s)"},
      {3600, "1 hour(s)"},
      {3599, "59 min"},
      {120, "2 min"},
      {60, "1 min"},
      {59, "<1 min"},
      {30, "<1 min"},
      {0, "<1 min"},
      // An expired box shows the smallest form too, whatever the span's size.
      {-30, "<1 min"},
      {-2 * 3600, "<1 min"},
      {-3 * 86400, "<1 min"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MailboxTimer(kNowUnix + c.secondsLeft, Now()), c.text) << c.secondsLeft << " s left";
  // Parts of a second count toward nothing: 59.9 s is under a minute, 60.1 s is one.
  EXPECT_EQ(MailboxTimer(kNowUnix + 60, Now() + kSecond / 10), "<1 min");
  EXPECT_EQ(MailboxTimer(kNowUnix + 61, Now() + 9 * kSecond / 10), "1 min");
}

TEST_F(MailboxTextsTest, ContentIconAndSubjectFollowTheBox) {
  EXPECT_EQ(MailboxContent(puff::GOLD, 500), "Gold: 500");
  EXPECT_EQ(MailboxContent(puff::LEAF, 10), "Leaves: 10");
  // A reward type that is neither gold nor leaf gives "Error" without the amount, while an unknown
  // icon type falls back to a real sprite name.
  EXPECT_EQ(MailboxContent(0, 10), "Error");
  EXPECT_EQ(MailboxContent(7, 10), "Error");
  EXPECT_EQ(MailboxIcon(puff::ICON_GOLD), "shop_icon_gold_1");
  EXPECT_EQ(MailboxIcon(puff::ICON_LEAF), "shop_icon_leaf_10");
  EXPECT_EQ(MailboxIcon(0), "icon_puff");
  EXPECT_EQ(MailboxIcon(3), "icon_puff");

  puff::TGiftBox box;
  box.set_icontype(puff::ICON_LEAF);
  box.set_rewardtype(puff::LEAF);
  box.set_rewardamount(30);
  box.set_expiredat(kNowUnix + 3 * 3600);
  box.set_localizekey("S00301");
  const MailboxRowTexts row = MailboxRow(box, Now());
  EXPECT_EQ(row.icon, "shop_icon_leaf_10");
  EXPECT_EQ(row.subject, "A gift");
  EXPECT_EQ(row.content, "Leaves: 30");
  EXPECT_EQ(row.timer, "3 hour(s)");

  // The display language decides every text of the row.
  ASSERT_TRUE(Localization::Get().SetLanguage("Korean"));
  const MailboxRowTexts korean = MailboxRow(box, Now());
  EXPECT_EQ(korean.subject, "선물");
  // The amount goes through S00147, which makes 30 into "30개"; the English column is a bare {0},
  // so only this language shows that the row is used.
  EXPECT_EQ(korean.content, "나뭇잎 30개");
  EXPECT_EQ(korean.timer, "3 시간");
}

}  // namespace
}  // namespace fw
