#pragma once
// Starts SDL's font and image libraries once, on first use; none of them needs a video device.
namespace fw::engine::render {

// True when SDL_ttf is ready (logged once when it cannot start).
bool EnsureFonts();
// True when SDL_image can read PNG files (logged once when it cannot).
bool EnsureImages();

}  // namespace fw::engine::render
