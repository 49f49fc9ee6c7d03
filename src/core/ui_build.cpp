#include "core/ui_build.h"

#include "engine/ui/ui_collider.h"

namespace fw::ui {

using namespace engine;

GameObject& Child(GameObject& parent, const std::string& name, Vec2 pos) {
  GameObject& o = parent.AddChild(name);
  o.localPosition = {pos.x, pos.y, 0};
  return o;
}

UISprite& Sprite(GameObject& parent, const std::string& name, const std::string& sprite, Vec2 size, Vec2 pos,
                 int depth) {
  GameObject& o = parent.AddChild(name);
  o.localPosition = {pos.x, pos.y, 0};
  auto& s = o.AddComponent<UISprite>();
  s.spriteName = sprite;
  s.width = size.x;
  s.height = size.y;
  s.depth = depth;
  return s;
}

UILabel& Label(GameObject& parent, const std::string& name, const std::string& text, int fontSize, Vec2 size,
               Vec2 pos, Color color, int depth) {
  GameObject& o = parent.AddChild(name);
  o.localPosition = {pos.x, pos.y, 0};
  auto& l = o.AddComponent<UILabel>();
  l.text = text;
  l.fontSize = fontSize;
  l.width = size.x;
  l.height = size.y;
  l.color = color;
  l.depth = depth;
  return l;
}

void Outline(UILabel& label, Color color) {
  label.effectStyle = UILabel::Effect::Outline;
  label.effectColor = color;
  label.effectDistance = {2, 2};
}

UILabel& OutlinedLabel(GameObject& parent, const std::string& name, const std::string& text, int fontSize, Vec2 size,
                       Vec2 pos, int depth) {
  UILabel& l = Label(parent, name, text, fontSize, size, pos, {1, 1, 1, 1}, depth);
  Outline(l);
  return l;
}

UIButton& Button(GameObject& parent, const std::string& name, const std::string& sprite, Vec2 size, Vec2 pos,
                 std::function<void()> onClick, int depth) {
  UISprite& s = Sprite(parent, name, sprite, size, pos, depth);
  UIBoxCollider::Ensure(s.gameObject());
  auto& b = s.gameObject().AddComponent<UIButton>();
  if (onClick) b.onClick.push_back(std::move(onClick));
  return b;
}

UISprite& Dim(GameObject& parent, float alpha) {
  UISprite& s = Sprite(parent, "dim", "panel_dim", {4000, 4000}, {0, 0}, -10);
  s.color = {0, 0, 0, alpha};
  UIBoxCollider::Ensure(s.gameObject());
  return s;
}

}  // namespace fw::ui
