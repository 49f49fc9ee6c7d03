#pragma once
// Colour and style markup of label texts:
//   [RRGGBB] and [RRGGBBAA]  start a colour (hex digits, either case); colours nest
//   [-]                      returns to the colour before the last one (nothing when none is open)
//   [b] [i] [u] [s]          bold, italic, underline, strike-through, each ended by [/b] ... [/s]
//   [c] [/c]                 the text between ignores the label's own colour
//   [sub] [/sub] [sup] [/sup], [url=...] [/url]   understood and left out of the shown text
// Anything else in brackets ("[12]", "[FF00]", "[GG0000]", an unclosed "[") is shown as written.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math_types.h"

namespace fw::engine {

struct UIMarkupRun {
  std::string text;
  Color color;           // white unless `colored`
  bool colored = false;  // a colour tag applies
  bool bold = false, italic = false, underline = false, strike = false;
  bool ignoreTint = false;  // inside [c]

  bool SameStyle(const UIMarkupRun& o) const {
    return color == o.color && colored == o.colored && bold == o.bold && italic == o.italic &&
           underline == o.underline && strike == o.strike && ignoreTint == o.ignoreTint;
  }
};

// Splits a text into runs of one style; with `encoding` off the whole text is one plain run.
// Runs of the same style next to each other are merged; empty runs are dropped.
std::vector<UIMarkupRun> ParseMarkup(std::string_view text, bool encoding = true);
// The text without its markup.
std::string StripMarkup(std::string_view text);

}  // namespace fw::engine
