/*
 * Keeps a list of pixel rectangles, each cut to the frame, that share no pixel once a call
 * returns. Add puts one in and Cover widens ones already there. When either changes the list it
 * calls Join, which restores the rule that none overlap and holds the list to kMostRegions.
 */
#include "engine/render/dirty_regions.h"

#include <algorithm>

namespace fw::engine::render {

bool Overlaps(const SDL_Rect& a, const SDL_Rect& b) {
  // Edges that merely touch share no pixel: with x 0, w 10 beside x 10, the test 10 < 10 fails, so
  // neighbours stay separate.
  return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
         b.y < a.y + a.h;
}

SDL_Rect Around(const SDL_Rect& a, const SDL_Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

SDL_Rect Common(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

void DirtyRegions::Add(SDL_Rect r) {
  r = Common(r, frame_);
  if (r.w <= 0 || r.h <= 0) return;
  rects_.push_back(r);
  Join();
}

bool DirtyRegions::Cover(SDL_Rect whole) {
  whole = Common(whole, frame_);
  if (whole.w <= 0 || whole.h <= 0) return false;
  bool grew = false;
  for (SDL_Rect& r : rects_) {
    if (!Overlaps(r, whole)) continue;
    const SDL_Rect both = Around(r, whole);
    if (both.x != r.x || both.y != r.y || both.w != r.w || both.h != r.h) {
      r = both;
      grew = true;
    }
  }
  // Grown regions may now reach each other, or a region that whole itself did not touch.
  if (grew) Join();
  return grew;
}

int64_t DirtyRegions::Area() const {
  int64_t area = 0;
  for (const SDL_Rect& r : rects_) area += static_cast<int64_t>(r.w) * r.h;
  return area;
}

void DirtyRegions::Join() {
  bool joined = true;
  // The scan restarts after each join, since the larger rectangle may overlap ones already passed;
  // each join removes one entry, so the loop ends.
  while (joined) {
    joined = false;
    for (size_t i = 0; i < rects_.size() && !joined; ++i)
      for (size_t j = i + 1; j < rects_.size(); ++j)
        if (Overlaps(rects_[i], rects_[j])) {
          rects_[i] = Around(rects_[i], rects_[j]);
          rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
  }
  if (rects_.size() > kMostRegions) {
    SDL_Rect all = rects_.front();
    for (const SDL_Rect& r : rects_) all = Around(all, r);
    rects_.assign(1, all);
  }
}

}  // namespace fw::engine::render
