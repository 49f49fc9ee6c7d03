#pragma once
// A text widget. `text` may carry colour markup ("[FF0000]12[-]/10", see ui_markup.h). The text is
// laid out in the widget's rectangle by `overflowMethod`:
//   ShrinkContent  wraps, and prints smaller until the text fits the rectangle
//   ClampContent   wraps, and leaves out the lines that do not fit
//   ResizeFreely   one line per explicit line break; the rectangle takes the text's size
//   ResizeHeight   wraps at the width; the height takes the text's height
// The layout is refreshed whenever it is asked for after a change, and every frame after the
// updates, so a resizing label has its new size also in headless runs.
#include <functional>
#include <string>

#include "engine/ui/ui_text_layout.h"
#include "engine/ui/ui_widget.h"

namespace fw::engine {

class UILabel : public UIWidget {
 public:
  enum class Effect { None, Shadow, Outline, Outline8 };
  enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

  std::string text;
  int fontSize = 20;
  FontStyle fontStyle = FontStyle::Normal;
  UIAlignment alignment = UIAlignment::Automatic;  // Automatic: by the pivot
  UIOverflow overflowMethod = UIOverflow::ShrinkContent;
  Effect effectStyle = Effect::None;
  Color effectColor{0, 0, 0, 1};
  Vec2 effectDistance{1, 1};
  bool supportEncoding = true;
  bool multiLine = true;
  int maxLineCount = 0;
  float spacingY = 0;

  // The current layout (recomputed after a change of the text or of a setting).
  const UITextLayout& layout();
  // The text as shown, without markup.
  std::string printedText() const { return supportEncoding ? StripMarkup(text) : text; }
  // The alignment after Automatic has been resolved by the pivot.
  UIAlignment effectiveAlignment() const;

  // Sets the size to the text's own size (one unbroken line per explicit line break).
  void MakePixelPerfect() override;
  void LateUpdate() override { layout(); }

  // Asks the fonts to prepare the glyphs of a text at a size ahead of their first use.
  static void RequestCharacters(const std::string& text, int size);
  static void SetGlyphPreparer(std::function<void(const std::string&, int)> preparer);

 private:
  UITextParams Params() const;
  // Whether the layout was made from this text with these settings (compared field by field:
  // a label is asked for its layout every frame).
  bool LayoutIsFor(const UITextParams& p, const UITextMeasurer& measurer) const;
  UITextLayout layout_;
  bool laidOut_ = false;
  std::string layoutText_;
  UITextParams layoutParams_;
  const UITextMeasurer* layoutMeasurer_ = nullptr;
};

}  // namespace fw::engine
