/*
 * Checks how a string with bracketed tags is split into styled runs. Each table row gives an input
 * and the runs expected from it; one parameterised test parses the input and compares run by run,
 * first turning a run's colour and style flags into short strings so that a mismatch prints
 * readably. Two plain tests cover parsing with tags switched off and stripping the tags.
 */
#include "engine/ui/ui_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw::engine {
namespace {

// A run written compactly: text, then the colour as hex ("" for none), then style letters.
struct RunSpec {
  std::string text;
  std::string color;
  std::string style;  // any of b i u s c
};

std::string Hex(const UIMarkupRun& r) {
  if (!r.colored) return "";
  char buf[16];
  // Adding 0.5 rounds instead of truncating, so an alpha of 128 / 255 is printed as 80 even if the
  // float product falls just below 128.
  auto b = [](float v) { return static_cast<int>(v * 255.f + 0.5f); };
  std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", b(r.color.r), b(r.color.g), b(r.color.b), b(r.color.a));
  return buf;
}

// Letters come in this fixed order, so a table row must write bold italic as bi, not ib.
std::string Style(const UIMarkupRun& r) {
  std::string s;
  if (r.bold) s += 'b';
  if (r.italic) s += 'i';
  if (r.underline) s += 'u';
  if (r.strike) s += 's';
  if (r.ignoreTint) s += 'c';
  return s;
}

struct Case {
  const char* name;
  const char* text;
  std::vector<RunSpec> runs;
};

class MarkupCases : public ::testing::TestWithParam<Case> {};

TEST_P(MarkupCases, SplitsIntoStyledRuns) {
  const Case& c = GetParam();
  const auto runs = ParseMarkup(c.text);
  // An ASSERT_, because the loop below indexes both lists by the same i.
  ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text << " run " << i;
    EXPECT_EQ(Hex(runs[i]), c.runs[i].color) << c.text << " run " << i;
    EXPECT_EQ(Style(runs[i]), c.runs[i].style) << c.text << " run " << i;
  }
}

// Tags that change no style leave the run whole: a[-]b gives the single run ab. Test names come
// from the name field, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Markup, MarkupCases,
    ::testing::Values(
        Case{"plain", "12/10", {{"12/10", "", ""}}},
        Case{"colour", "[FF0000]12[-]/10", {{"12", "FF0000FF", ""}, {"/10", "", ""}}},
        Case{"lowercase_hex_and_alpha", "[ff000080]a[-]", {{"a", "FF000080", ""}}},
        Case{"nested_colours_pop_in_order",
             "[FF0000]r[00FF00]g[-]r2[-]n",
             {{"r", "FF0000FF", ""}, {"g", "00FF00FF", ""}, {"r2", "FF0000FF", ""}, {"n", "", ""}}},
        Case{"pop_without_push_is_dropped", "a[-]b", {{"ab", "", ""}}},
        Case{"unclosed_colour_runs_to_the_end", "x[0000FF]blue", {{"x", "", ""}, {"blue", "0000FFFF", ""}}},
        Case{"styles_nest_with_colour",
             "[b]B[i]BI[/b]I[/i]",
             {{"B", "", "b"}, {"BI", "", "bi"}, {"I", "", "i"}}},
        Case{"ignore_tint", "[c]x[/c]y", {{"x", "", "c"}, {"y", "", ""}}},
        Case{"url_and_sup_vanish", "[url=http://a]link[/url] x[sup]2[/sup]", {{"link x2", "", ""}}},
        Case{"short_hex_is_text", "[FF00]x", {{"[FF00]x", "", ""}}},
        Case{"bad_digit_is_text", "[GG0000]x", {{"[GG0000]x", "", ""}}},
        Case{"number_in_brackets_is_text", "No.[12]", {{"No.[12]", "", ""}}},
        Case{"lone_bracket_is_text", "a [ b", {{"a [ b", "", ""}}},
        Case{"unknown_tag_is_text", "[x]y", {{"[x]y", "", ""}}},
        Case{"empty", "", {}},
        Case{"only_tags", "[FF0000][-]", {}},
        Case{"multibyte_text_kept", "[00FF00]안녕[-]ๆ", {{"안녕", "00FF00FF", ""}, {"ๆ", "", ""}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Markup, EncodingOffKeepsTagsAsText) {
  const auto runs = ParseMarkup("[FF0000]12[-]", false);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "[FF0000]12[-]");
  EXPECT_FALSE(runs[0].colored);
}

// The closing [12] stays because it is not a tag.
TEST(Markup, StripLeavesTheShownText) {
  EXPECT_EQ(StripMarkup("[FF0000]12[-]/[b]10[/b] [12]"), "12/10 [12]");
}

}  // namespace
}  // namespace fw::engine
