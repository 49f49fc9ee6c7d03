#pragma once
// Connects the widgets to the drawing layer: sprite sizes from the sprite store reading
// <assetsDir>/sprites, text measured with the real fonts when they can be opened (otherwise the
// widgets keep their rough stand-in), and glyph preparation for UILabel::RequestCharacters.
// Headless runs call it too, so layouts there match the drawn ones.
#include <string>

namespace fw::engine::render {

void InstallUIServices(const std::string& assetsDir);

}  // namespace fw::engine::render
