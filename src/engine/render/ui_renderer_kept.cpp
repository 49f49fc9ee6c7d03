// The kept frame: drawing a frame's written-down calls, and only where they changed (see
// ui_renderer.h).
#include <algorithm>
#include <utility>

#include "engine/render/dirty_regions.h"
#include "engine/render/ui_renderer.h"

namespace fw::engine::render {

void UIRenderer::Run(const Op& op, const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices,
                     const SDL_Rect* region) {
  SDL_Rect clip = op.copy.clip;
  bool clipped = op.copy.clipped;
  if (region) {
    clip = clipped ? Common(clip, *region) : *region;
    clipped = true;
  }
  if (clipped && (clip.w <= 0 || clip.h <= 0)) return;
  SetClip(clipped, clip);
  if (!op.triangles) {
    Execute(op.copy);
    return;
  }
  SDL_RenderGeometry(r_, op.copy.texture, verts.data() + op.firstVertex, static_cast<int>(op.vertexCount),
                     indices.data() + op.firstIndex, static_cast<int>(op.indexCount));
  ++stats_.batches;
  stats_.triangles += static_cast<int>(op.indexCount / 3);
}

bool UIRenderer::SameOp(const Op& now, const Op& kept) const {
  if (now.triangles != kept.triangles || !(now.copy == kept.copy)) return false;
  if (!now.triangles) return true;
  return now.vertexCount == kept.vertexCount && now.indexCount == kept.indexCount &&
         std::equal(opIndices_.begin() + static_cast<std::ptrdiff_t>(now.firstIndex),
                    opIndices_.begin() + static_cast<std::ptrdiff_t>(now.firstIndex + now.indexCount),
                    keptIndices_.begin() + static_cast<std::ptrdiff_t>(kept.firstIndex)) &&
         std::equal(opVerts_.begin() + static_cast<std::ptrdiff_t>(now.firstVertex),
                    opVerts_.begin() + static_cast<std::ptrdiff_t>(now.firstVertex + now.vertexCount),
                    keptVerts_.begin() + static_cast<std::ptrdiff_t>(kept.firstVertex),
                    [](const SDL_Vertex& a, const SDL_Vertex& b) {
                      return a.position.x == b.position.x && a.position.y == b.position.y &&
                             a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y &&
                             a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b &&
                             a.color.a == b.color.a;
                    });
}

void UIRenderer::RunOps(const SDL_Rect* region) {
  bool backdropDrawn = false;
  for (const Op& op : ops_) {
    if (op.inBackdrop) {
      if (!backdropDrawn && backdrop_) {
        Op all;
        all.copy = {
            backdrop_, {0, 0, static_cast<float>(backdropW_), static_cast<float>(backdropH_)}, {255, 255, 255, 255}};
        Run(all, opVerts_, opIndices_, region);
      }
      backdropDrawn = true;
      continue;
    }
    if (!region || Overlaps(op.bounds, *region)) Run(op, opVerts_, opIndices_, region);
  }
}

void UIRenderer::DrawAllOps(SDL_Color clear) {
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(r_);
  RunOps(nullptr);
  SDL_RenderSetClipRect(r_, nullptr);
  stats_.redrawnPixels = static_cast<int64_t>(outW_) * outH_;
}

bool UIRenderer::Keeping(int w, int h) {
  if (!keepFrames) return false;
  if (!kept_ || keptW_ != w || keptH_ != h) {
    if (kept_) SDL_DestroyTexture(kept_);
    kept_ = w > 0 && h > 0 ? SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h) : nullptr;
    keptW_ = kept_ ? w : 0;
    keptH_ = kept_ ? h : 0;
    keptValid_ = false;
    if (kept_) SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
  }
  return kept_ != nullptr;
}

void UIRenderer::Present(SDL_Color clear, int w, int h) {
  const SDL_Rect frame{0, 0, w, h};
  // Whether the calls can be matched with the last frame's (as drawn, into the kept frame or not).
  bool calm = keeping_ && clear.r == keptClear_.r && clear.g == keptClear_.g && clear.b == keptClear_.b &&
              clear.a == keptClear_.a && !keptOps_.empty();
  DirtyRegions dirty(frame);
  if (calm) {
    // Match this frame's calls with the last ones in order; a call without its match marks where
    // it draws (or drew). A short look ahead on either side finds the match after a call came or
    // went.
    constexpr size_t kLookAhead = 16;
    size_t i = 0, j = 0;
    while (i < keptOps_.size() && j < ops_.size()) {
      if (SameOp(ops_[j], keptOps_[i])) {
        ++i, ++j;
        continue;
      }
      size_t gone = 0, came = 0;
      for (size_t k = 1; k <= kLookAhead && !gone && i + k < keptOps_.size(); ++k)
        if (SameOp(ops_[j], keptOps_[i + k])) gone = k;
      for (size_t k = 1; k <= kLookAhead && !came && j + k < ops_.size(); ++k)
        if (SameOp(ops_[j + k], keptOps_[i])) came = k;
      if (gone && (!came || gone <= came)) {
        for (size_t k = 0; k < gone; ++k) dirty.Add(keptOps_[i + k].bounds);
        i += gone;
      } else if (came) {
        for (size_t k = 0; k < came; ++k) dirty.Add(ops_[j + k].bounds);
        j += came;
      } else {
        dirty.Add(keptOps_[i++].bounds);
        dirty.Add(ops_[j++].bounds);
      }
    }
    for (; i < keptOps_.size(); ++i) dirty.Add(keptOps_[i].bounds);
    for (; j < ops_.size(); ++j) dirty.Add(ops_[j].bounds);
    // Drawing that looks different when cut is drawn whole wherever a place to draw again
    // reaches it; a grown place may reach more of it.
    for (bool grew = !dirty.empty(); grew;) {
      grew = false;
      for (const Op& op : ops_)
        if (!op.cuttable && dirty.Cover(op.bounds)) grew = true;
    }
    calm = dirty.Area() * 2 <= static_cast<int64_t>(w) * h;
  }
  // While most of each frame changes, drawing it whole onto the target costs less than drawing
  // into the kept frame and copying that: two busy frames in a row leave the kept frame, and it is
  // made again once kCalmFramesToKeep frames in a row have been calm. A busy frame between calm
  // ones is drawn into the kept frame, whole, so the next calm one need not make it again.
  busyFrames_ = calm ? 0 : busyFrames_ + 1;
  calmFrames_ = calm ? calmFrames_ + 1 : 0;
  if (busyFrames_ >= 2) direct_ = true;
  if (calmFrames_ >= kCalmFramesToKeep) direct_ = false;
  SDL_Texture* previous = SDL_GetRenderTarget(r_);
  if (!keeping_ || direct_ || SDL_SetRenderTarget(r_, kept_) != 0) {
    keptValid_ = false;
    DrawAllOps(clear);
  } else {
    if (!calm || !keptValid_) {
      // A busy frame, or calm ones again after busy ones: the kept frame is made whole.
      DrawAllOps(clear);
    } else {
      for (const SDL_Rect& r : dirty.rects()) {
        SDL_RenderSetClipRect(r_, &r);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderFillRect(r_, &r);
        RunOps(&r);
      }
      SDL_RenderSetClipRect(r_, nullptr);
      stats_.redrawnPixels = dirty.Area();
    }
    SDL_SetRenderTarget(r_, previous);
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_RenderCopy(r_, kept_, nullptr, nullptr);
    ++stats_.batches;
    keptValid_ = true;
  }
  keptClear_ = clear;
  std::swap(ops_, keptOps_);
  std::swap(opVerts_, keptVerts_);
  std::swap(opIndices_, keptIndices_);
  ops_.clear();
  opVerts_.clear();
  opIndices_.clear();
}

}  // namespace fw::engine::render
