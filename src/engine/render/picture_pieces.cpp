#include "engine/render/picture_pieces.h"

#include <algorithm>
#include <limits>

namespace fw::engine::render {

namespace {

// What a call to the renderer costs, in pixels copied.
constexpr int64_t kPieceCost = 1024;

// The pieces of one band of rows [y0, y1) given which columns hold something in each row, and
// what they cost.
int64_t BandPieces(const std::vector<std::vector<uint8_t>>& rows, int w, int y0, int y1, std::vector<SDL_Rect>* out) {
  std::vector<uint8_t> used(static_cast<size_t>(w), 0);
  int top = -1, bottom = -1;
  for (int y = y0; y < y1; ++y) {
    bool any = false;
    const std::vector<uint8_t>& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < w; ++x)
      if (row[static_cast<size_t>(x)]) {
        used[static_cast<size_t>(x)] = 1;
        any = true;
      }
    if (any) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  }
  if (top < 0) return 0;
  const int h = bottom - top;
  // A gap is kept inside a run when copying its pixels costs less than another call.
  const int widestKept = static_cast<int>(kPieceCost / h);
  int64_t cost = 0;
  int x = 0;
  while (x < w) {
    while (x < w && !used[static_cast<size_t>(x)]) ++x;
    if (x >= w) break;
    const int start = x;
    int end = x;  // one past the last used column of the run
    while (x < w) {
      if (used[static_cast<size_t>(x)]) {
        end = ++x;
        continue;
      }
      int gap = x;
      while (gap < w && !used[static_cast<size_t>(gap)]) ++gap;
      if (gap >= w || gap - x > widestKept) break;
      x = gap;
    }
    x = end;
    cost += kPieceCost + static_cast<int64_t>(end - start) * h;
    if (out) out->push_back({start, top, end - start, h});
  }
  return cost;
}

}  // namespace

std::vector<SDL_Rect> PicturePieces(const void* pixels, int w, int h, int pitch, uint32_t alphaMask) {
  std::vector<SDL_Rect> pieces;
  if (!pixels || w <= 0 || h <= 0) return pieces;
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h), std::vector<uint8_t>(static_cast<size_t>(w), 0));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) +
                                                        static_cast<ptrdiff_t>(y) * pitch);
    for (int x = 0; x < w; ++x) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = (row[x] & alphaMask) != 0;
  }
  // The band height that costs least: the whole picture, or bands of 64, 32, 16 or 8 rows.
  int best = h;
  int64_t bestCost = std::numeric_limits<int64_t>::max();
  for (int band : {h, 64, 32, 16, 8}) {
    if (band > h) continue;
    int64_t cost = 0;
    for (int y = 0; y < h; y += band) cost += BandPieces(rows, w, y, std::min(h, y + band), nullptr);
    if (cost < bestCost) {
      bestCost = cost;
      best = band;
    }
  }
  for (int y = 0; y < h; y += best) BandPieces(rows, w, y, std::min(h, y + best), &pieces);
  return pieces;
}

bool PictureUniform(const void* pixels, int w, int h, int pitch, uint32_t& value) {
  if (!pixels || w <= 0 || h <= 0) return false;
  value = *static_cast<const uint32_t*>(pixels);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) +
                                                        static_cast<ptrdiff_t>(y) * pitch);
    for (int x = 0; x < w; ++x)
      if (row[x] != value) return false;
  }
  return true;
}

std::vector<SDL_Rect> SurfacePieces(SDL_Surface* surface) {
  if (!surface || !surface->format) return {};
  const SDL_Rect whole{0, 0, surface->w, surface->h};
  if (surface->format->BytesPerPixel != 4 || surface->format->Amask == 0) return {whole};
  if (SDL_LockSurface(surface) != 0) return {whole};
  std::vector<SDL_Rect> pieces = PicturePieces(surface->pixels, surface->w, surface->h, surface->pitch,
                                               surface->format->Amask);
  SDL_UnlockSurface(surface);
  return pieces;
}

}  // namespace fw::engine::render
