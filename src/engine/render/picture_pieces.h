#pragma once
// The parts of a picture that hold something: rectangles covering every pixel whose alpha is not
// zero. A picture copied at its own size piece by piece looks exactly as copied whole (a fully
// transparent pixel leaves what lies under it), and the software renderer spends its time per
// pixel copied, so a picture with large empty areas (a Puff's corners, rays of light, a frame
// without its centre) is copied in a fraction of the time.
#include <cstdint>
#include <vector>

#include <SDL.h>

namespace fw::engine::render {

// The pieces of a w x h picture of 32-bit pixels (pitch in bytes); alphaMask picks the alpha bits.
// An empty list: nothing to draw. The pieces do not overlap, and they are chosen so that the
// pixels they cover plus a fixed cost per piece (a call to the renderer) is small: bands of rows,
// each cut into runs of columns where a gap is wider than a call is worth.
std::vector<SDL_Rect> PicturePieces(const void* pixels, int w, int h, int pitch, uint32_t alphaMask);

// Whether every pixel of a w x h picture of 32-bit pixels is the same (then `value` is it).
bool PictureUniform(const void* pixels, int w, int h, int pitch, uint32_t& value);

// The pieces of a surface of 32-bit pixels, or one piece covering all of it when its pixels cannot
// be read that way.
std::vector<SDL_Rect> SurfacePieces(SDL_Surface* surface);

}  // namespace fw::engine::render
