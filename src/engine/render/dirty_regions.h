#pragma once
// The parts of a kept frame to draw again: rectangles of pixels, inside the frame, that do not
// overlap (rectangles that meet are joined into the one rectangle around both, so no pixel is
// drawn twice in a frame). Many small rectangles become one around them all: past a few dozen,
// walking the frame's drawing once per rectangle costs more than the pixels saved.
#include <cstdint>
#include <vector>

#include <SDL.h>

namespace fw::engine::render {

class DirtyRegions {
 public:
  static constexpr size_t kMostRegions = 24;

  explicit DirtyRegions(SDL_Rect frame) : frame_(frame) {}

  // Marks a rectangle (cut to the frame; an empty one is nothing).
  void Add(SDL_Rect r);
  // Grows each region that `whole` touches until it holds all of `whole` (cut to the frame):
  // for drawing that looks different when cut. Whether any region grew.
  bool Cover(SDL_Rect whole);
  const std::vector<SDL_Rect>& rects() const { return rects_; }
  bool empty() const { return rects_.empty(); }
  // The pixels the regions hold.
  int64_t Area() const;

 private:
  // Joins overlapping regions until none overlap.
  void Join();

  SDL_Rect frame_;
  std::vector<SDL_Rect> rects_;
};

// Whether two rectangles share a pixel.
bool Overlaps(const SDL_Rect& a, const SDL_Rect& b);
// The rectangle around both (an empty one counts as nothing).
SDL_Rect Around(const SDL_Rect& a, const SDL_Rect& b);
// Where both are (empty: w and h 0).
SDL_Rect Common(const SDL_Rect& a, const SDL_Rect& b);

}  // namespace fw::engine::render
