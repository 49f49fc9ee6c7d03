/*
 * Each function makes its start-up attempt inside a function-local static, so C++ runs it once
 * even with several threads, and later calls return that first answer, failure included.
 */
#include "engine/render/sdl_libraries.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <string>

#include "base/log.h"

namespace fw::engine::render {

bool EnsureFonts() {
  static const bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    Log::Error(std::string("fonts: SDL_ttf cannot start: ") + TTF_GetError());
    return false;
  }();
  return ok;
}

bool EnsureImages() {
  static const bool ok = [] {
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0) return true;
    Log::Error(std::string("sprites: SDL_image cannot read PNG: ") + IMG_GetError());
    return false;
  }();
  return ok;
}

}  // namespace fw::engine::render
