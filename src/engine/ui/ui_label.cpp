/*
 * A label gathers its settings into a UITextParams value and keeps the last layout together with
 * the text, settings and measurer it was made from. layout() lays the text out again only when one
 * of these differs, and for the resizing modes writes the resulting size back into the widget.
 * Glyph preparation is separate and goes through one callback shared by all labels.
 */
#include "engine/ui/ui_label.h"

#include <cmath>

namespace fw::engine {

namespace {
std::function<void(const std::string&, int)>& Preparer() {
  // A function-local static is built on first use, so a preparer can be set even during static
  // initialisation.
  static std::function<void(const std::string&, int)> p;
  return p;
}
}  // namespace

void UILabel::RequestCharacters(const std::string& t, int size) {
  // Without a preparer the request does nothing.
  if (Preparer()) Preparer()(t, size);
}

void UILabel::SetGlyphPreparer(std::function<void(const std::string&, int)> preparer) {
  Preparer() = std::move(preparer);
}

UIAlignment UILabel::effectiveAlignment() const {
  if (alignment != UIAlignment::Automatic) return alignment;
  const Vec2 po = PivotOffset(pivot);
  // A horizontal pivot offset of 0 gives Left, 0.5 gives Center and 1 gives Right.
  if (po.x < 0.25f) return UIAlignment::Left;
  if (po.x > 0.75f) return UIAlignment::Right;
  return UIAlignment::Center;
}

UITextParams UILabel::Params() const {
  UITextParams p;
  p.fontSize = fontSize;
  p.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
  p.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
  p.width = width;
  p.height = height;
  p.overflow = overflowMethod;
  p.alignment = effectiveAlignment();
  // The vertical offset is reversed: an offset of 1 becomes an alignment of 0.
  p.verticalAlign = 1.f - PivotOffset(pivot).y;
  p.multiLine = multiLine;
  p.maxLineCount = maxLineCount;
  p.spacingY = spacingY;
  p.encoding = supportEncoding;
  return p;
}

bool UILabel::LayoutIsFor(const UITextParams& p, const UITextMeasurer& measurer) const {
  if (!laidOut_ || layoutMeasurer_ != &measurer || layoutText_ != text) return false;
  const UITextParams& q = layoutParams_;
  // The sizes a resizing label sets itself are not part of what its layout depends on.
  const bool freeW = p.overflow == UIOverflow::ResizeFreely;
  const bool freeH = freeW || p.overflow == UIOverflow::ResizeHeight;
  return p.fontSize == q.fontSize && p.bold == q.bold && p.italic == q.italic && p.overflow == q.overflow &&
         (freeW || p.width == q.width) && (freeH || p.height == q.height) && p.alignment == q.alignment &&
         p.verticalAlign == q.verticalAlign && p.multiLine == q.multiLine && p.maxLineCount == q.maxLineCount &&
         p.spacingY == q.spacingY && p.encoding == q.encoding;
}

const UITextLayout& UILabel::layout() {
  const UITextParams p = Params();
  const UITextMeasurer& measurer = UIGetTextMeasurer();
  if (LayoutIsFor(p, measurer)) return layout_;
  layout_ = UILayoutText(text, p, measurer);
  laidOut_ = true;
  layoutText_ = text;
  // These are the settings from before the size is written back. If a freely resizing label goes
  // from width 100 to 140, the next call compares 140 with 100, which LayoutIsFor must ignore to
  // avoid a new layout each frame.
  layoutParams_ = p;
  layoutMeasurer_ = &measurer;
  if (p.overflow == UIOverflow::ResizeFreely) width = layout_.width;
  if (p.overflow == UIOverflow::ResizeFreely || p.overflow == UIOverflow::ResizeHeight) height = layout_.height;
  return layout_;
}

void UILabel::MakePixelPerfect() {
  UITextParams p = Params();
  // Only the local copy is switched to ResizeFreely; the label keeps its own overflow method, and
  // a changed size makes the next layout() run again where that method depends on it.
  p.overflow = UIOverflow::ResizeFreely;
  const UITextLayout l = UILayoutText(text, p, UIGetTextMeasurer());
  width = l.width;
  height = l.height;
}

}  // namespace fw::engine
