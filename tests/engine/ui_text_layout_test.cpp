#include "engine/ui/ui_text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fw::engine {
namespace {

// Every character is 10 units wide at size 10 (scaled with the size), lines are 2 x size high.
class FixedMeasurer : public UITextMeasurer {
 public:
  float Width(std::string_view s, int size, bool, bool) const override {
    return static_cast<float>(UIUtf8Length(s)) * static_cast<float>(size);
  }
  float LineHeight(int size) const override { return 2.f * static_cast<float>(size); }
};

const FixedMeasurer kFixed;

std::vector<std::string> Lines(const UITextLayout& l) {
  std::vector<std::string> lines;
  for (const auto& p : l.pieces) {
    if (static_cast<size_t>(p.line) >= lines.size()) lines.resize(static_cast<size_t>(p.line) + 1);
    lines[static_cast<size_t>(p.line)] += p.text;
  }
  return lines;
}

UITextParams Box(float w, float h, UIOverflow o = UIOverflow::ClampContent) {
  UITextParams p;
  p.fontSize = 10;
  p.width = w;
  p.height = h;
  p.overflow = o;
  return p;
}

struct WrapCase {
  const char* name;
  const char* text;
  float width;
  std::vector<std::string> lines;
};

class WrapCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapCases, BreaksWhereAllowed) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(Lines(UILayoutText(c.text, Box(c.width, 1000), kFixed)), c.lines) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Layout, WrapCases,
    ::testing::Values(
        WrapCase{"fits", "ab cd", 100, {"ab cd"}},
        WrapCase{"at_spaces", "ab cd ef", 50, {"ab cd", "ef"}},
        WrapCase{"trailing_space_dropped", "abcd efgh", 45, {"abcd", "efgh"}},
        WrapCase{"explicit_breaks", "a\nb\n\nc", 100, {"a", "b", "", "c"}},
        WrapCase{"long_word_split_by_letters", "abcdefgh", 30, {"abc", "def", "gh"}},
        // A colour tag inside a word does not make a break opportunity.
        WrapCase{"tag_inside_word_keeps_it_whole", "xx [FF0000]12[-]/10", 50, {"xx", "12/10"}},
        WrapCase{"ideographs_break_anywhere", "漢字漢字漢", 30, {"漢字漢", "字漢"}},
        // Thai has no spaces; a mark stays with its letter (สั is two code points, one cluster).
        WrapCase{"thai_marks_stay_with_letters", "สัสัสั", 30, {"สั", "สั", "สั"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(Layout, ShrinkPrintsSmallerUntilTheTextFits) {
  // 12 characters need 120 units at size 10; a box of 60 x 20 takes them at size 5 on one line.
  UITextParams p = Box(60, 20, UIOverflow::ShrinkContent);
  p.multiLine = false;
  const UITextLayout l = UILayoutText("abcdefghijkl", p, kFixed);
  EXPECT_EQ(l.fontSize, 5);
  EXPECT_EQ(Lines(l), std::vector<std::string>{"abcdefghijkl"});
  // Text that fits keeps its size.
  EXPECT_EQ(UILayoutText("abc", p, kFixed).fontSize, 10);
}

TEST(Layout, ShrinkWrapsBeforeShrinking) {
  // Two words fit on two lines of 40 units at size 10 only if the box is 40 high.
  UITextParams p = Box(40, 40, UIOverflow::ShrinkContent);
  EXPECT_EQ(UILayoutText("abcd efgh", p, kFixed).fontSize, 10);
  p.height = 20;
  const UITextLayout l = UILayoutText("abcd efgh", p, kFixed);
  EXPECT_LT(l.fontSize, 10);
  EXPECT_LE(l.textHeight, 20.f);
}

// Like FixedMeasurer, with one unit more between every two neighbouring characters measured
// together: a line printed in one go is wider than its letters measured one by one (Thai, kerning).
class PairMeasurer : public FixedMeasurer {
 public:
  float Width(std::string_view s, int size, bool b, bool i) const override {
    const size_t n = UIUtf8Length(s);
    return FixedMeasurer::Width(s, size, b, i) + (n > 1 ? static_cast<float>(n - 1) : 0.f);
  }
};

TEST(Layout, ShrinkJudgesTheFitOnTheLineAsPrinted) {
  // Ten Thai letters break anywhere: by single widths 10 fit into 100 units, printed together
  // they need 109, so the text prints smaller until its widest line fits.
  const PairMeasurer pairs;
  const UITextParams p = Box(100, 20, UIOverflow::ShrinkContent);
  const UITextLayout l = UILayoutText("กขคงจฉชซญด", p, pairs);
  ASSERT_FALSE(l.lineWidths.empty());
  EXPECT_LE(*std::max_element(l.lineWidths.begin(), l.lineWidths.end()), 100.f);
  EXPECT_LT(l.fontSize, 10);
}

TEST(Layout, ClampDropsLinesBelowTheBox) {
  EXPECT_EQ(Lines(UILayoutText("a b c d", Box(10, 45), kFixed)), (std::vector<std::string>{"a", "b"}));
  UITextParams p = Box(10, 1000);
  p.maxLineCount = 3;
  EXPECT_EQ(Lines(UILayoutText("a b c d", p, kFixed)).size(), 3u);
}

TEST(Layout, ResizeFreelyTakesTheTextSize) {
  const UITextLayout l = UILayoutText("abc\nabcdef", Box(10, 10, UIOverflow::ResizeFreely), kFixed);
  EXPECT_EQ(l.width, 60);
  EXPECT_EQ(l.height, 40);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"abc", "abcdef"}));
}

TEST(Layout, ResizeHeightWrapsAtTheWidth) {
  const UITextLayout l = UILayoutText("ab cd ef", Box(50, 5, UIOverflow::ResizeHeight), kFixed);
  EXPECT_EQ(l.width, 50);
  EXPECT_EQ(l.height, 40);
}

TEST(Layout, AlignmentShiftsEachLine) {
  struct Row {
    UIAlignment align;
    float x0, x1;  // where "ab" (line 0) and "abcd" (line 1) start
  } rows[] = {{UIAlignment::Left, 0, 0}, {UIAlignment::Center, 30, 20}, {UIAlignment::Right, 60, 40}};
  for (const Row& r : rows) {
    UITextParams p = Box(80, 100);
    p.alignment = r.align;
    const UITextLayout l = UILayoutText("ab\nabcd", p, kFixed);
    ASSERT_EQ(l.pieces.size(), 2u);
    EXPECT_EQ(l.pieces[0].x, r.x0) << static_cast<int>(r.align);
    EXPECT_EQ(l.pieces[1].x, r.x1) << static_cast<int>(r.align);
  }
}

TEST(Layout, VerticalAlignPlacesTheBlockInTheBox) {
  UITextParams p = Box(100, 100);
  for (auto [v, y] : {std::pair{0.f, 0.f}, {0.5f, 40.f}, {1.f, 80.f}}) {
    p.verticalAlign = v;
    EXPECT_EQ(UILayoutText("a", p, kFixed).pieces.at(0).y, y) << v;
  }
}

TEST(Layout, ColouredPiecesFollowEachOther) {
  const UITextLayout l = UILayoutText("[FF0000]12[-]/10", Box(100, 100), kFixed);
  ASSERT_EQ(l.pieces.size(), 2u);
  EXPECT_EQ(l.pieces[0].text, "12");
  EXPECT_TRUE(l.pieces[0].style.colored);
  EXPECT_EQ(l.pieces[1].text, "/10");
  EXPECT_EQ(l.pieces[1].x, 20);
  EXPECT_EQ(l.lineWidths.at(0), 50);
}

TEST(Utf8, DecodesAndCountsCodePoints) {
  EXPECT_EQ(UIUtf8Length("a안ๆ😀"), 4u);
  const std::string bad = "a\xff" "b";
  EXPECT_EQ(UIUtf8Length(bad), 3u);  // the stray byte counts as one replacement character
  size_t i = 1;
  EXPECT_EQ(UIDecodeUtf8(bad, i), U'\uFFFD');
  EXPECT_EQ(i, 2u);
}

}  // namespace
}  // namespace fw::engine
