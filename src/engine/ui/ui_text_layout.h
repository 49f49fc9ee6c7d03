#pragma once
// Laying out a label's text: markup runs broken into lines that fit the label's box, shrunk or
// clamped by the label's overflow rule, and placed by its alignment. The font measurements come
// from a UITextMeasurer, which the drawing layer provides from the real fonts; without it a rough
// stand-in keeps headless layouts working.
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/ui_markup.h"

namespace fw::engine {

class UITextMeasurer {
 public:
  virtual ~UITextMeasurer() = default;
  // Width in layout units of one line of plain text at `size`.
  virtual float Width(std::string_view utf8, int size, bool bold, bool italic) const = 0;
  // Distance between the tops of two lines at `size`.
  virtual float LineHeight(int size) const = 0;
};

// The measurer in use: the one set with UISetTextMeasurer, else the stand-in.
const UITextMeasurer& UIGetTextMeasurer();
// nullptr returns to the stand-in. The measurer must outlive its use.
void UISetTextMeasurer(const UITextMeasurer* measurer);

enum class UIOverflow { ShrinkContent, ClampContent, ResizeFreely, ResizeHeight };
enum class UIAlignment { Automatic, Left, Center, Right, Justified };

struct UITextParams {
  int fontSize = 20;
  bool bold = false, italic = false;
  float width = 100, height = 100;  // the box; ResizeFreely ignores both, ResizeHeight the height
  UIOverflow overflow = UIOverflow::ShrinkContent;
  UIAlignment alignment = UIAlignment::Left;  // Automatic counts as Left here
  float verticalAlign = 0;  // 0 top, 0.5 middle, 1 bottom of the box
  bool multiLine = true;    // false: only explicit line breaks start lines
  int maxLineCount = 0;     // 0: any number
  float spacingY = 0;       // extra space between lines
  bool encoding = true;     // markup on
};

// One piece of one line in one style. x and y are measured from the box's top-left corner, y
// downwards to the top of the line.
struct UITextPiece {
  std::string text;
  UIMarkupRun style;  // its text is empty
  float x = 0, y = 0, width = 0;
  int line = 0;
};

struct UITextLayout {
  std::vector<UITextPiece> pieces;
  std::vector<float> lineWidths;
  int fontSize = 0;  // the size printed (smaller than asked when shrunk)
  float lineHeight = 0;
  float width = 0, height = 0;  // the box after resizing
  float textHeight = 0;         // the height of the lines
};

UITextLayout UILayoutText(std::string_view text, const UITextParams& params, const UITextMeasurer& measurer);

// Decodes one code point from UTF-8 at s[i], advancing i; invalid bytes read as U+FFFD.
char32_t UIDecodeUtf8(std::string_view s, size_t& i);
// Number of code points.
size_t UIUtf8Length(std::string_view s);
// Text from outside (another player's name) made safe to show as written: every control character
// (C0, DEL, C1, line and paragraph separators, direction controls) and every invalid byte becomes
// U+FFFD, so the text lays out on one line in its own order. Show it with markup off.
std::string UIPlainText(std::string_view utf8);

}  // namespace fw::engine
