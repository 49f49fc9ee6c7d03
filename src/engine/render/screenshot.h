#pragma once
// Pictures of the current frame, drawn with SDL's software renderer on a memory surface: no window
// and no video device are needed, so headless runs can take them too.
#include <string>

#include "base/result.h"

struct SDL_Surface;

namespace fw::engine {
class World;
}

namespace fw::engine::render {

// Draws the world as a width x height window would show it; the caller frees the surface. nullptr
// (logged) when the surface or the renderer cannot be made.
SDL_Surface* DrawToSurface(World& world, int width, int height);
// Writes a surface as a PNG file, atomically.
Status SavePng(SDL_Surface* surface, const std::string& path);
// Draws the current frame into a PNG file.
Status Screenshot(World& world, const std::string& path, int width = 540, int height = 960);

}  // namespace fw::engine::render
