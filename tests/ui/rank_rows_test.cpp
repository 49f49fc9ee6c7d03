// What one row of the ranking window shows, and that a nickname is drawn as it was written.
#include <gtest/gtest.h>

#include <string>

#include "core/localization.h"
#include "engine/resources.h"
#include "engine/ui/ui_label.h"
#include "engine/world.h"
#include "ui/cell_one_rank.h"

namespace fw {
namespace {

// Made count and distance are both filled, so a case can tell which of the two the row shows.
puff::TRanking Row(int64_t id, int32_t rank, std::string nick, int64_t made, int32_t distance) {
  puff::TRanking r;
  r.set_playerid(id);
  r.set_rank(rank);
  r.set_nickname(std::move(nick));
  r.set_totalmadepuff(made);
  r.set_highestdistance(distance);
  return r;
}

class RankRows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Percentages aside, expected texts come from the table in the source data directory, so the
    // directory is set before Load.
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().Load();  // the shipped table, whatever an earlier test left loaded
    Localization::Get().SetLanguage("English");
  }
  // The language outlives the test, and the first test ends in Korean.
  void TearDown() override { Localization::Get().SetLanguage("English"); }
};

TEST_F(RankRows, EachRowShowsItsNameRankValueAndMarks) {
  struct Case {
    puff::TRanking row;
    bool byDistance;
    int64_t total;
    std::string nickname, rank, value;
    bool mine;
    int badge;
  };
  const int64_t me = 42;
  // An empty nickname is built from the id; the three here fit id * 158 padded to four digits: 5
  // gives 0790, 100 gives 15800. Ranks up to 9999 are shown as numbers, and from 10000 on as a
  // share of the total: 12345 / 200000 is 6.17%, shown as "6.2%". With a total of 0 there is
  // nothing to divide by and the number stays. Ranks 1 to 3 carry the badge of the same number,
  // others 0.
  const Case cases[] = {
      {Row(5, 4, "", 10, 0), false, 100, "Fernfarmer_a0790", "4", "10", false, 0},
      {Row(100, 1, "", 7, 0), false, 100, "Fernfarmer_a15800", "1", "7", false, 1},
      {Row(0, 2, "", 7, 0), false, 100, "Fernfarmer_a0000", "2", "7", false, 2},
      {Row(9, 3, "Bee", 0, 321), true, 100, "Bee", "3", "321m", false, 3},
      {Row(me, 12345, "Me", 3, 17), true, 200000, "Me", "6.2%", "17m", true, 0},
      {Row(7, 9999, "Edge", 3, 17), true, 200000, "Edge", "9999", "17m", false, 0},
      {Row(7, 10000, "Full", 3, 17), false, 10000, "Full", "100.0%", "3", false, 0},
      {Row(7, 10001, "Half", 3, 17), false, 40000, "Half", "25.0%", "3", false, 0},
      {Row(7, 12345, "NoTotal", 3, 17), true, 0, "NoTotal", "12345", "17m", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nickname + " " + c.rank);
    const RankRowLook look = LookOfRankRow(c.row, c.byDistance, c.total, me);
    EXPECT_EQ(look.nickname, c.nickname);
    EXPECT_EQ(look.rank, c.rank);
    EXPECT_EQ(look.value, c.value);
    EXPECT_EQ(look.mine, c.mine);
    EXPECT_EQ(look.badge, c.badge);
  }
  // The English text of S00147 is the bare number, so Korean is needed to see that the row is
  // used.
  Localization::Get().SetLanguage("Korean");
  EXPECT_EQ(LookOfRankRow(Row(1, 1, "a", 12, 0), false, 1, me).value, "12개") << "the made count is S00147";
}

TEST_F(RankRows, ANicknameIsDrawnAsTheCharactersItHolds) {
  engine::World world;
  engine::GameObject& row = world.CreateObject("row");
  auto& cell = row.AddComponent<Cell_One_Rank>();
  engine::GameObject& nick = row.AddChild("label_nickname");
  auto& label = nick.AddComponent<engine::UILabel>();
  // Wide enough for the whole name, so a second line could only come from the newline inside it.
  label.width = 4000;
  label.height = 100;
  label.multiLine = false;
  cell.label_nickname = &label;
  // Holds a colour tag, its closing tag, a bold tag, a newline and an escape character, each of
  // which could change the drawing if it were obeyed.
  const std::string name = "[FF0000]x[-][b]y\nz\x1b";
  const RankRowLook look = LookOfRankRow(Row(3, 8, name, 1, 1), false, 10, 1);
  cell.Show(look, {1, 1, 1, 1}, {1, 1, 1, 1});
  std::string drawn;
  // The layout may cut the text into several pieces, so they are joined before the comparison.
  for (const engine::UITextPiece& piece : label.layout().pieces) {
    drawn += piece.text;
    EXPECT_FALSE(piece.style.colored) << piece.text;
    EXPECT_FALSE(piece.style.bold) << piece.text;
    EXPECT_EQ(piece.line, 0) << "one line";
  }
  // The tags come out as plain characters. The newline and the escape character each become
  // U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(drawn, "[FF0000]x[-][b]y\xEF\xBF\xBDz\xEF\xBF\xBD");
}

}  // namespace
}  // namespace fw
