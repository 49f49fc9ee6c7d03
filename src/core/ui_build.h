#pragma once
// Small builders for the game's scene and popup layouts: a child object with one widget, placed in
// layout units relative to its parent.
#include <functional>
#include <string>

#include "engine/math_types.h"
#include "engine/object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw::ui {

// An empty child object placed at `pos`, to group widgets.
engine::GameObject& Child(engine::GameObject& parent, const std::string& name, engine::Vec2 pos);
engine::UISprite& Sprite(engine::GameObject& parent, const std::string& name, const std::string& sprite,
                         engine::Vec2 size, engine::Vec2 pos, int depth = 0);
engine::UILabel& Label(engine::GameObject& parent, const std::string& name, const std::string& text, int fontSize,
                       engine::Vec2 size, engine::Vec2 pos, engine::Color color = {0.25f, 0.2f, 0.3f, 1},
                       int depth = 1);
// The game's counters and markers: white text with a brown outline.
constexpr engine::Color kOutlineBrown{0.36f, 0.24f, 0.16f, 1};
void Outline(engine::UILabel& label, engine::Color color = kOutlineBrown);
engine::UILabel& OutlinedLabel(engine::GameObject& parent, const std::string& name, const std::string& text,
                               int fontSize, engine::Vec2 size, engine::Vec2 pos, int depth = 1);
// A button with its picture and touch area; `onClick` runs on a click.
engine::UIButton& Button(engine::GameObject& parent, const std::string& name, const std::string& sprite,
                         engine::Vec2 size, engine::Vec2 pos, std::function<void()> onClick, int depth = 2);
// A full-screen dim behind a popup that also keeps touches from reaching what lies below.
engine::UISprite& Dim(engine::GameObject& parent, float alpha = 0.55f);

}  // namespace fw::ui
