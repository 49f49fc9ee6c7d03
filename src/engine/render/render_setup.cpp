/*
 * Sets the sprite folder and gives the widgets access to the shared sprite store and font library;
 * both are function-local statics, so the pointer given to the text measurer stays valid after
 * this returns.
 */
#include "engine/render/render_setup.h"

#include "engine/render/font_library.h"
#include "engine/render/sprite_store.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"

namespace fw::engine::render {

void InstallUIServices(const std::string& assetsDir) {
  SpriteStore::Get().SetDirectory(assetsDir);
  UISetSpriteSizeSource([](const std::string& name) { return SpriteStore::Get().Size(name); });
  FontLibrary& fonts = FontLibrary::Get();
  if (fonts.available()) {
    UISetTextMeasurer(&fonts);
    UILabel::SetGlyphPreparer([](const std::string& text, int size) { FontLibrary::Get().Prepare(text, size); });
  }
}

}  // namespace fw::engine::render
