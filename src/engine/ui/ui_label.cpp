#include "engine/ui/ui_label.h"

#include <cmath>

namespace fw::engine {

namespace {
std::function<void(const std::string&, int)>& Preparer() {
  static std::function<void(const std::string&, int)> p;
  return p;
}
}  // namespace

void UILabel::RequestCharacters(const std::string& t, int size) {
  if (Preparer()) Preparer()(t, size);
}

void UILabel::SetGlyphPreparer(std::function<void(const std::string&, int)> preparer) {
  Preparer() = std::move(preparer);
}

UIAlignment UILabel::effectiveAlignment() const {
  if (alignment != UIAlignment::Automatic) return alignment;
  const Vec2 po = PivotOffset(pivot);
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
  p.verticalAlign = 1.f - PivotOffset(pivot).y;
  p.multiLine = multiLine;
  p.maxLineCount = maxLineCount;
  p.spacingY = spacingY;
  p.encoding = supportEncoding;
  return p;
}

std::string UILabel::LayoutKey(const UITextParams& p) const {
  // The sizes a resizing label sets itself are not part of what its layout depends on.
  const bool freeW = p.overflow == UIOverflow::ResizeFreely;
  const bool freeH = freeW || p.overflow == UIOverflow::ResizeHeight;
  std::string key = text;
  key += '\x1f';
  key += std::to_string(p.fontSize) + ',' + (p.bold ? 'b' : '-') + (p.italic ? 'i' : '-') + ',' +
         (freeW ? std::string("*") : std::to_string(p.width)) + ',' +
         (freeH ? std::string("*") : std::to_string(p.height)) + ',' +
         std::to_string(static_cast<int>(p.overflow)) + std::to_string(static_cast<int>(p.alignment)) + ',' +
         std::to_string(p.verticalAlign) + ',' + (p.multiLine ? 'm' : '-') + std::to_string(p.maxLineCount) + ',' +
         std::to_string(p.spacingY) + (p.encoding ? 'e' : '-') + ',' +
         std::to_string(reinterpret_cast<uintptr_t>(&UIGetTextMeasurer()));
  return key;
}

const UITextLayout& UILabel::layout() {
  const UITextParams p = Params();
  std::string key = LayoutKey(p);
  if (key == layoutKey_) return layout_;
  layout_ = UILayoutText(text, p, UIGetTextMeasurer());
  layoutKey_ = std::move(key);
  if (p.overflow == UIOverflow::ResizeFreely) width = layout_.width;
  if (p.overflow == UIOverflow::ResizeFreely || p.overflow == UIOverflow::ResizeHeight) height = layout_.height;
  return layout_;
}

void UILabel::MakePixelPerfect() {
  UITextParams p = Params();
  p.overflow = UIOverflow::ResizeFreely;
  const UITextLayout l = UILayoutText(text, p, UIGetTextMeasurer());
  width = l.width;
  height = l.height;
}

}  // namespace fw::engine
