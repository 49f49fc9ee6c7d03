/*
 * Draws the UI widgets of a world through SDL, as a list of recorded operations. Draw takes the
 * widgets in drawing order, works out each one's alpha, screen map and clip, and turns it into a
 * rectangle copy (Record) or batched triangles (Push, then Flush); Present receives the finished
 * list. Execute is the immediate side and draws one copy to the current target. Textures are
 * cached by sprite, text run, on-screen size and tint, and pictures_ holds what is known of each
 * one's pixels. These tables use the texture pointer as key, so a texture must be forgotten in
 * them when it is destroyed.
 */
#include "engine/render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "base/log.h"
#include "engine/input.h"
#include "engine/render/dirty_regions.h"
#include "engine/render/font_library.h"
#include "engine/render/picture_pieces.h"
#include "engine/render/sprite_store.h"
#include "engine/ui/ui_draw_order.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace fw::engine::render {

namespace {

// Clamps first, so colours outside 0..1 cannot wrap around in the cast. 0.5 gives 127.5, which
// rounds to 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

SDL_Color ToSdl(Color c, float alpha) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)}; }

// The surface stays the caller's to free. Blending is the resting state of these textures: code
// that turns it off for one copy has to turn it on again, because the same texture serves many
// widgets.
SDL_Texture* MakeTexture(SDL_Renderer* r, SDL_Surface* s) {
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  if (!t) {
    Log::Error(std::string("drawing: cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

// Whether every pixel of the surface is fully opaque (a background picture): such a picture can be
// copied without blending, which the software renderer does several times faster.
bool SurfaceOpaque(SDL_Surface* s) {
  if (!s || !s->format) return false;
  const Uint32 amask = s->format->Amask;
  // No alpha mask means the format has no alpha channel, so there is nothing to blend.
  if (amask == 0) return true;
  // The scan below reads 32-bit words. Answering false for other formats costs only speed, since
  // the picture is then blended.
  if (s->format->BytesPerPixel != 4) return false;
  if (SDL_LockSurface(s) != 0) return false;
  bool opaque = true;
  for (int y = 0; y < s->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] & amask) != amask) {
        opaque = false;
        break;
      }
  }
  SDL_UnlockSurface(s);
  return opaque;
}

// The map from layout units to the target's pixels.
UIMatrix CameraMatrix(const ViewCamera& cam) {
  const float s = cam.scale();
  const UIRectF area = cam.visibleArea();
  UIMatrix m;
  m.a = s;
  // Layout y grows upwards and pixel y downwards, hence the negative scale. With scale 2,
  // pixelHeight 600 and area.y0 -150, ty is 300: layout y -150 lands on pixel row 600, the bottom
  // edge, and y 150 on row 0.
  m.d = -s;
  m.tx = -area.x0 * s;
  m.ty = static_cast<float>(cam.pixelHeight) + area.y0 * s;
  return m;
}

}  // namespace

UIRenderer::UIRenderer(SDL_Renderer* renderer) : r_(renderer) {}

// The renderer must still exist at this point, because SDL destroys a renderer's textures along
// with it.
UIRenderer::~UIRenderer() { DropTextures(); }

// Backdrop uses this to tell whether a copy is unchanged since the last frame, so the floats are
// compared exactly. The clip rectangle counts only when clipping is on; otherwise its contents
// mean nothing.
bool UIRenderer::Copy::operator==(const Copy& o) const {
  return texture == o.texture && dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h &&
         color.r == o.color.r && color.g == o.color.g && color.b == o.color.b && color.a == o.color.a &&
         clipped == o.clipped &&
         (!clipped || (clip.x == o.clip.x && clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h));
}

// Removes every use of a texture that is about to be destroyed or written over. SDL may give a new
// texture the same address, and a remembered copy would then compare equal to one showing another
// picture.
void UIRenderer::Forget(SDL_Texture* texture) {
  pictures_.erase(texture);
  auto holds = [texture](const std::vector<Copy>& copies) {
    return std::any_of(copies.begin(), copies.end(), [texture](const Copy& c) { return c.texture == texture; });
  };
  if (holds(backdropCopies_)) backdropCopies_.clear();
  // The two lists are indexed together, so they are emptied together; each leading copy then has
  // to settle again from zero.
  if (holds(leading_)) {
    leading_.clear();
    settled_.clear();
  }
  if (std::any_of(keptOps_.begin(), keptOps_.end(), [texture](const Op& op) { return op.copy.texture == texture; }))
    keptValid_ = false;
}

// The wholesale form of Forget, for when all textures go at once and searching the lists for each
// one would be wasted work.
void UIRenderer::ForgetAll() {
  pictures_.clear();
  backdropCopies_.clear();
  leading_.clear();
  settled_.clear();
  keptOps_.clear();
  keptValid_ = false;
}

// Destroys every texture and returns the caches to their starting state; each is made again when
// next asked for. Sprites and texts are destroyed here without Forget, which is why ForgetAll has
// to follow.
void UIRenderer::DropTextures() {
  DropSizedPictures(true);
  DropFadedPictures(true);
  for (auto& [k, t] : sprites_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  sprites_.clear();
  for (auto& [k, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  texts_.clear();
  if (white_) SDL_DestroyTexture(white_);
  if (placeholder_) SDL_DestroyTexture(placeholder_);
  white_ = placeholder_ = nullptr;
  if (backdrop_) SDL_DestroyTexture(backdrop_);
  backdrop_ = nullptr;
  backdropW_ = backdropH_ = 0;
  if (kept_) SDL_DestroyTexture(kept_);
  kept_ = nullptr;
  keptW_ = keptH_ = 0;
  ForgetAll();
}

// A sprite without a name and the text caret are drawn with this texture, tinted to their colour.
// It is made at the first use and returns nullptr if SDL cannot make it; the next call tries
// again.
SDL_Texture* UIRenderer::WhiteTexture() {
  if (white_) return white_;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0xFFFFFFFFu);
  white_ = MakeTexture(r_, s);
  SDL_FreeSurface(s);
  if (white_) {
    SDL_SetTextureScaleMode(white_, SDL_ScaleModeNearest);
    // Marked as uniform white, so Execute turns a stretched or tinted copy of it into a plain
    // rectangle fill.
    pictures_[white_] = {true, {{0, 0, 4, 4}}, true, {255, 255, 255, 255}};
  }
  return white_;
}

SDL_Texture* UIRenderer::PlaceholderTexture() {
  if (placeholder_) return placeholder_;
  // Magenta and black squares: impossible to mistake for art.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      SDL_Rect px{x, y, 1, 1};
      // Squares of 4 by 4 pixels: at (5, 1) the sum is 1 + 0, odd, so black; at (5, 5) it is 1 +
      // 1, even, so magenta.
      SDL_FillRect(s, &px, ((x / 4 + y / 4) % 2) ? 0xFF000000u : 0xFFFF00FFu);
    }
  placeholder_ = MakeTexture(r_, s);
  SDL_FreeSurface(s);
  if (placeholder_) {
    SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
    pictures_[placeholder_] = {true, {{0, 0, 8, 8}}};
  }
  return placeholder_;
}

// Gives the sprite's texture and sets size to the picture's pixels. A missing picture gives the
// placeholder with size 8 by 8, so callers can lay it out like any other.
SDL_Texture* UIRenderer::SpriteTexture(const std::string& name, Vec2& size) {
  SpriteStore& store = SpriteStore::Get();
  // The store has forgotten its pictures, so everything made from them goes too. The sized and
  // faded pictures have the sprite's texture pointer in their keys, and a new texture at an old
  // address would otherwise find a stale one.
  if (store.generation() != spriteGeneration_) {
    DropSizedPictures(true);
    DropFadedPictures(true);
    for (auto& [k, t] : sprites_)
      if (t.texture) Forget(t.texture), SDL_DestroyTexture(t.texture);
    sprites_.clear();
    spriteGeneration_ = store.generation();
  }
  if (auto it = sprites_.find(name); it != sprites_.end()) {
    size = it->second.size;
    return it->second.texture ? it->second.texture : PlaceholderTexture();
  }
  SDL_Surface* s = store.Surface(name);
  // Nothing is stored in sprites_ for a missing name: the store is asked again each time, and it
  // remembers by itself which names are missing.
  if (!s) {
    size = {8, 8};
    return PlaceholderTexture();
  }
  size = {static_cast<float>(s->w), static_cast<float>(s->h)};
  SDL_Texture* t = MakeTexture(r_, s);
  sprites_[name] = {t, size};
  if (t) {
    PictureInfo& info = pictures_[t] = {SurfaceOpaque(s), SurfacePieces(s)};
    // Borrowed from the store, not owned. Faded reads these pixels later, so this entry must go
    // when the store drops the surface; the generation check above sees to that.
    info.source = s;
    Uint32 one = 0;
    if (SDL_LockSurface(s) == 0) {
      info.uniform = s->format->BytesPerPixel == 4 && PictureUniform(s->pixels, s->w, s->h, s->pitch, one);
      SDL_UnlockSurface(s);
    }
    // The one pixel value is in the surface's own format, so SDL splits it into channels by that
    // format.
    if (info.uniform) SDL_GetRGBA(one, s->format, &info.one.r, &info.one.g, &info.one.b, &info.one.a);
  }
  return t ? t : PlaceholderTexture();
}

// Returns the texture of one run of text in one style, or nullptr when it cannot be rendered.
// DrawLabel holds several of these pointers at a time, so texts_ must not be emptied while a label
// is being drawn; Draw does it only before the first widget.
const UIRenderer::TextTexture* UIRenderer::RunTexture(const ScriptRun& run, int px, bool bold, bool italic,
                                                      bool underline, bool strike) {
  // The text comes last, after fields that cannot run into it: script value 2 at 18 pixels in bold
  // with the text Hi gives 2:18b---Hi. Colour is not in the key, as the tint is applied when
  // drawing.
  std::string key;
  key.reserve(run.text.size() + 24);
  key += std::to_string(static_cast<int>(run.script));
  key += ':';
  key += std::to_string(px);
  key += bold ? 'b' : '-';
  key += italic ? 'i' : '-';
  key += underline ? 'u' : '-';
  key += strike ? 's' : '-';
  key += run.text;
  if (auto it = texts_.find(key); it != texts_.end()) return it->second.texture ? &it->second : nullptr;
  TextTexture tt;
  if (SDL_Surface* s = FontLibrary::Get().Render(run, px, bold, italic, underline, strike)) {
    tt.texture = MakeTexture(r_, s);
    tt.w = s->w;
    tt.h = s->h;
    if (tt.texture) pictures_[tt.texture] = {false, SurfacePieces(s)};
    SDL_FreeSurface(s);
  }
  // A failed run is stored too, with a null texture, so it is not rendered again in every frame.
  auto [it, inserted] = texts_.emplace(std::move(key), tt);
  return it->second.texture ? &it->second : nullptr;
}

// Adds triangles to the pending batch. Only neighbours in drawing order with the same texture are
// joined; another texture closes the batch first, which keeps the order of painting.
void UIRenderer::Push(SDL_Texture* tex, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
  if (v.empty() || idx.empty()) return;
  if (tex != batchTexture_) Flush();
  batchTexture_ = tex;
  // The caller's indices count from its own first vertex, so they are moved past those already
  // waiting: a second quad's 0, 1, 2, 0, 2, 3 become 4, 5, 6, 4, 6, 7.
  const int base = static_cast<int>(verts_.size());
  verts_.insert(verts_.end(), v.begin(), v.end());
  for (int i : idx) indices_.push_back(base + i);
}

// Closes the pending batch and records it as one operation, stamped with the current recording
// clip. It therefore has to run before that clip changes, before a copy is recorded and at the end
// of the frame. An empty batch records nothing.
void UIRenderer::Flush() {
  if (!verts_.empty() && !indices_.empty()) {
    Op op;
    op.triangles = true;
    op.copy.texture = batchTexture_;
    op.copy.clipped = recClipped_;
    op.copy.clip = recClip_;
    // The stored indices stay relative to the batch's first vertex, so whoever draws the operation
    // must start from firstVertex and not from the beginning of opVerts_.
    op.firstVertex = opVerts_.size();
    op.vertexCount = verts_.size();
    op.firstIndex = opIndices_.size();
    op.indexCount = indices_.size();
    float x0 = verts_[0].position.x, y0 = verts_[0].position.y, x1 = x0, y1 = y0;
    for (const SDL_Vertex& v : verts_) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    // A pixel of margin each side: the renderer's own rounding of the corners.
    const int ix0 = static_cast<int>(std::floor(std::max(x0, -1e6f))) - 1;
    const int iy0 = static_cast<int>(std::floor(std::max(y0, -1e6f))) - 1;
    const int ix1 = static_cast<int>(std::ceil(std::min(x1, 1e6f))) + 1;
    const int iy1 = static_cast<int>(std::ceil(std::min(y1, 1e6f))) + 1;
    op.bounds = Common({ix0, iy0, ix1 - ix0, iy1 - iy0}, {0, 0, outW_, outH_});
    if (recClipped_) op.bounds = Common(op.bounds, recClip_);
    op.cuttable = false;
    opVerts_.insert(opVerts_.end(), verts_.begin(), verts_.end());
    opIndices_.insert(opIndices_.end(), indices_.begin(), indices_.end());
    // A batch wholly outside the output or its clip adds no operation; its vertices merely stay in
    // the shared arrays until the next Draw clears them.
    if (op.bounds.w > 0 && op.bounds.h > 0) ops_.push_back(op);
  }
  verts_.clear();
  indices_.clear();
  batchTexture_ = nullptr;
}

// Fills in where and in which tint the copy goes, without drawing or recording it. The clip is
// left to the caller. When it returns false, out is untouched and the shape has to be drawn as
// triangles.
bool UIRenderer::PlanBlit(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c,
                          Copy& out) {
  // An unrotated, unmirrored rectangle is a plain copy, much cheaper than two triangles in the
  // software renderer.
  if (!tex || !m.AxisAligned() || m.a <= 0 || m.d >= 0) return false;
  // Local y grows upwards, so the corner with y1 is the top left on the screen.
  const Vec2 tl = m.Apply({x0, y1}), br = m.Apply({x1, y0});
  out.texture = tex;
  out.dst = {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
  out.color = c;
  return true;
}

// Sets the clip on the renderer at once, for drawing with Execute. RecordClip only notes the clip
// for the operations recorded after it.
void UIRenderer::SetClip(bool clipped, const SDL_Rect& clip) { SDL_RenderSetClipRect(r_, clipped ? &clip : nullptr); }

void UIRenderer::RecordClip(bool clipped, const SDL_Rect& clip) {
  recClipped_ = clipped;
  // Cleared when clipping is off, so operations never carry a leftover rectangle.
  recClip_ = clipped ? clip : SDL_Rect{};
}

// Appends a copy to the frame's operations with the current recording clip and the pixels it may
// touch. Copies that are empty or fall outside the output or the clip are left out, so a call does
// not always add an operation.
void UIRenderer::Record(Copy copy) {
  // Triangles still waiting were asked for earlier and must lie under this copy.
  Flush();
  const SDL_FRect& dst = copy.dst;
  if (!copy.texture || dst.w <= 0 || dst.h <= 0) return;
  copy.clipped = recClipped_;
  copy.clip = recClip_;
  Op op;
  op.copy = copy;
  // Whole pixels around the rectangle, a pixel of margin each side for the renderer's rounding.
  const float fx0 = std::clamp(dst.x, -1e6f, 1e6f), fy0 = std::clamp(dst.y, -1e6f, 1e6f);
  const float fx1 = std::clamp(dst.x + dst.w, -1e6f, 1e6f), fy1 = std::clamp(dst.y + dst.h, -1e6f, 1e6f);
  // For x 10.4 and width 20 the edges are 10.4 and 30.4, so the bounds run from 9 to 32.
  const int x0 = static_cast<int>(std::floor(fx0)) - 1, y0 = static_cast<int>(std::floor(fy0)) - 1;
  const int x1 = static_cast<int>(std::ceil(fx1)) + 1, y1 = static_cast<int>(std::ceil(fy1)) + 1;
  op.bounds = Common({x0, y0, x1 - x0, y1 - y0}, {0, 0, outW_, outH_});
  if (copy.clipped) op.bounds = Common(op.bounds, copy.clip);
  if (op.bounds.w <= 0 || op.bounds.h <= 0) return;
  // A copy at the picture's own size (or a filled rectangle) cut by a clip gives the same pixels
  // as the whole copy where it is not cut; a scaled copy's samples move with the cut.
  int texW = 0, texH = 0;
  SDL_QueryTexture(copy.texture, nullptr, nullptr, &texW, &texH);
  const auto known = pictures_.find(copy.texture);
  const bool uniform = known != pictures_.end() && known->second.uniform;
  op.cuttable = uniform || (static_cast<int>(dst.w) == texW && static_cast<int>(dst.h) == texH);
  ops_.push_back(op);
}

// Draws one copy to the current render target at once, choosing the cheapest way that suits the
// picture. It does not set the clip, so the caller does that first. The texture leaves with
// blending on and no tint, as it came.
void UIRenderer::Execute(const Copy& cp) {
  SDL_Texture* tex = cp.texture;
  const SDL_FRect& dst = cp.dst;
  const SDL_Color c = cp.color;
  if (dst.w <= 0 || dst.h <= 0) return;
  int outW = 0, outH = 0, texW = 0, texH = 0;
  SDL_GetRendererOutputSize(r_, &outW, &outH);
  SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
  if (dst.x >= static_cast<float>(outW) || dst.y >= static_cast<float>(outH) || dst.x + dst.w <= 0 ||
      dst.y + dst.h <= 0)
    return;
  auto known = pictures_.find(tex);
  const PictureInfo* info = known != pictures_.end() ? &known->second : nullptr;
  // The renderer places a copy at whole pixels, cutting the fractions off; at the picture's own
  // size nothing is scaled, and the copy is made of the pieces that hold something.
  const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
  const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
  // The AND of the four bytes is 255 only when each of them is 255, that is with no tint and no
  // fade.
  const bool plain = (c.r & c.g & c.b & c.a) == 255 && w == texW && h == texH;
  if (info && info->uniform && !plain) {
    // Cheaper than a scaled, faded or tinted copy, with the same arithmetic: each channel times
    // its tint, the alpha times the fade, each divided by 255. (A plain copy is cheaper still.)
    auto times = [](Uint8 a, Uint8 b) { return static_cast<Uint8>(a * b / 255); };
    // Division drops the fraction: a channel of 200 under a tint of 128 is 25600 / 255, which
    // gives 100.
    const SDL_Color f{times(info->one.r, c.r), times(info->one.g, c.g), times(info->one.b, c.b),
                      times(info->one.a, c.a)};
    if (f.a == 0) return;
    SDL_SetRenderDrawBlendMode(r_, f.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r_, f.r, f.g, f.b, f.a);
    const SDL_Rect to{x, y, w, h};
    SDL_RenderFillRect(r_, &to);
    ++stats_.batches;
    stats_.triangles += 2;
    return;
  }
  // Only a copy that needs both blending and a tint or fade gains from a ready-made picture. An
  // opaque picture at full alpha is left out, since it can be copied without blending below.
  if (info && info->source && w == texW && h == texH && !plain && !(info->opaque && c.a == 255)) {
    if (SDL_Texture* faded = Faded(tex, *info, c)) {
      // This goes only one level deep: the faded picture has the same size and is drawn untinted,
      // which makes it a plain copy.
      Execute({faded, dst, {255, 255, 255, 255}, cp.clipped, cp.clip});
      return;
    }
  }
  // With nothing to see through, blending can be off for this copy. The tint still applies, as it
  // works on the colours alone.
  const bool copy = c.a == 255 && info && info->opaque;
  if (copy) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex, c.a);
  if (w == texW && h == texH) {
    if (info && !copy) {
      // Transparent parts outside the pieces are skipped; a picture with no pieces draws nothing.
      for (const SDL_Rect& p : info->pieces) {
        const SDL_Rect to{x + p.x, y + p.y, p.w, p.h};
        SDL_RenderCopy(r_, tex, &p, &to);
        ++stats_.batches;
      }
    } else {
      const SDL_Rect to{x, y, w, h};
      SDL_RenderCopy(r_, tex, nullptr, &to);
      ++stats_.batches;
    }
  } else {
    // Cut the rectangle to the output first: the software renderer otherwise scales the whole
    // picture, so a full-screen dim much larger than the window costs tens of milliseconds.
    const float cx0 = std::max(dst.x, 0.f), cy0 = std::max(dst.y, 0.f);
    const float cx1 = std::min(dst.x + dst.w, static_cast<float>(outW));
    const float cy1 = std::min(dst.y + dst.h, static_cast<float>(outH));
    const SDL_FRect clipped{cx0, cy0, cx1 - cx0, cy1 - cy0};
    // The part of the picture that matches the visible part of the rectangle. With dst.x -100,
    // dst.w 400, a picture 200 wide and an output 300 wide, the source starts at 100 / 400 * 200 =
    // 50 and is 150 wide. At least one pixel is kept, since a strong enlargement may show less
    // than that.
    const SDL_Rect src{static_cast<int>((cx0 - dst.x) / dst.w * static_cast<float>(texW)),
                       static_cast<int>((cy0 - dst.y) / dst.h * static_cast<float>(texH)),
                       std::max(1, static_cast<int>(clipped.w / dst.w * static_cast<float>(texW) + 0.5f)),
                       std::max(1, static_cast<int>(clipped.h / dst.h * static_cast<float>(texH) + 0.5f))};
    const bool whole = clipped.w == dst.w && clipped.h == dst.h;
    SDL_RenderCopyF(r_, tex, whole ? nullptr : &src, whole ? &dst : &clipped);
    ++stats_.batches;
  }
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  if (copy) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  stats_.triangles += 2;
}

// Returns a copy of the picture with tint and fade already worked into its pixels, kept under the
// picture and the colour. Returns nullptr when the picture does not qualify or SDL fails, and
// Execute then blends directly.
SDL_Texture* UIRenderer::Faded(SDL_Texture* tex, const PictureInfo& info, SDL_Color c) {
  SDL_Surface* s = info.source;
  // Small pictures are blended directly: making them again at each step of a fade costs more.
  if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w * s->h < 256 * 256) return nullptr;
  // One byte per channel in the order red, green, blue, alpha: white at alpha 128 gives
  // 0xFFFFFF80.
  const uint32_t key = static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 |
                       static_cast<uint32_t>(c.b) << 8 | c.a;
  if (auto it = faded_.find({tex, key}); it != faded_.end()) {
    it->second.lastFrame = frame_;
    return it->second.texture;
  }
  // A picture of the size dropped before is written over: a fade that changes in every frame (a
  // light breathing) makes one picture per step, and new memory for each costs more than the
  // writing.
  SDL_Texture* made = nullptr;
  for (auto it = spareFaded_.begin(); it != spareFaded_.end(); ++it) {
    int w = 0, h = 0;
    SDL_QueryTexture(*it, nullptr, nullptr, &w, &h);
    if (w == s->w && h == s->h) {
      made = *it;
      spareFaded_.erase(it);
      break;
    }
  }
  if (!made) made = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
  if (!made) return nullptr;
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(made, nullptr, &locked, &pitch) != 0) {
    // A reused picture has already left the spare list, so nothing else would destroy it.
    SDL_DestroyTexture(made);
    return nullptr;
  }
  if (SDL_LockSurface(s) != 0) {
    SDL_UnlockTexture(made);
    SDL_DestroyTexture(made);
    return nullptr;
  }
  // The picture's pixels with the tint and fade the renderer would apply, in ARGB8888; nothing
  // outside its pieces.
  for (int y = 0; y < s->h; ++y) std::memset(static_cast<Uint8*>(locked) + y * pitch, 0, static_cast<size_t>(s->w) * 4);
  // One table of 256 results per channel, in the order blue, green, red, alpha, so that each pixel
  // costs four lookups instead of four divisions.
  Uint8 times[4][256];
  const Uint8 by[4] = {c.b, c.g, c.r, c.a};
  for (int k = 0; k < 4; ++k)
    for (int v = 0; v < 256; ++v) times[k][v] = static_cast<Uint8>(v * by[k] / 255);
  for (const SDL_Rect& p : info.pieces)
    for (int y = p.y; y < p.y + p.h; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(locked) + y * pitch);
      for (int x = p.x; x < p.x + p.w; ++x) {
        const Uint32 v = row[x];
        if ((v >> 24) == 0) continue;
        out[x] = static_cast<Uint32>(times[3][v >> 24]) << 24 | static_cast<Uint32>(times[2][(v >> 16) & 0xFF]) << 16 |
                 static_cast<Uint32>(times[1][(v >> 8) & 0xFF]) << 8 | times[0][v & 0xFF];
      }
    }
  SDL_UnlockSurface(s);
  SDL_UnlockTexture(made);
  SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
  // No source is set, so this picture is never faded a second time. The pieces carry over because
  // fading makes no empty pixel visible.
  pictures_[made] = {false, info.pieces};
  faded_[{tex, key}] = {made, frame_};
  return made;
}

// Drops the faded pictures that neither this frame nor the last one used, or all of them together
// with the spares. Must run before the sprite textures are destroyed, as their pointers are part
// of the keys.
void UIRenderer::DropFadedPictures(bool all) {
  for (auto it = faded_.begin(); it != faded_.end();) {
    if (all || it->second.lastFrame + 1 < frame_) {
      Forget(it->second.texture);
      // A spare is forgotten like a destroyed picture, because Faded will write other pixels into
      // it.
      if (!all && spareFaded_.size() < kSpareFaded) spareFaded_.push_back(it->second.texture);
      else SDL_DestroyTexture(it->second.texture);
      it = faded_.erase(it);
    } else {
      ++it;
    }
  }
  if (all) {
    for (SDL_Texture* t : spareFaded_) SDL_DestroyTexture(t);
    spareFaded_.clear();
  }
}

// Records the rectangle as a copy if the map allows it; false means nothing was recorded.
bool UIRenderer::Blit(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c) {
  Copy copy;
  if (!PlanBlit(tex, m, x0, y0, x1, y1, c, copy)) return false;
  Record(copy);
  return true;
}

void UIRenderer::Quad(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c) {
  // (x0, y0) bottom-left, (x1, y1) top-right in local space; the texture's top is at y1.
  if (!tex) return;
  if (Blit(tex, m, x0, y0, x1, y1, c)) return;
  // Corners run from the top left clockwise, in step with the texture coordinates below. The
  // colour is the same at all four, so the tint is even over both triangles.
  const Vec2 p[4] = {m.Apply({x0, y1}), m.Apply({x1, y1}), m.Apply({x1, y0}), m.Apply({x0, y0})};
  const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<SDL_Vertex> v(4);
  for (int i = 0; i < 4; ++i) v[static_cast<size_t>(i)] = {{p[i].x, p[i].y}, c, uv[i]};
  Push(tex, v, {0, 1, 2, 0, 2, 3});
}

// A picture used in the last frame has lastFrame + 1 equal to frame_ and stays, so a sprite drawn
// in every frame keeps its picture. In frame 10 those last used in frame 8 or before go.
void UIRenderer::DropSizedPictures(bool all) {
  for (auto it = sized_.begin(); it != sized_.end();) {
    if (all || it->second.lastFrame + 1 < frame_) {
      Forget(it->second.texture);
      SDL_DestroyTexture(it->second.texture);
      it = sized_.erase(it);
    } else {
      ++it;
    }
  }
}

// Draws the sprite once, untinted, into a texture of its size on the screen; later frames copy
// that texture without scaling or building triangles. Tint and alpha are left to the copy. Returns
// nullptr if the sprite is rotated, mirrored, nameless, empty or too large, or needs no such
// picture, and the caller draws it another way.
SDL_Texture* UIRenderer::SizedSprite(UISprite& sprite, SDL_Texture* tex, Vec2 size, const UIMatrix& m) {
  if (!tex || !m.AxisAligned() || m.a <= 0 || m.d >= 0 || sprite.spriteName.empty()) return nullptr;
  const UIRectF r = sprite.localRect();
  const Vec2 tl = m.Apply({r.x0, r.y1}), br = m.Apply({r.x1, r.y0});
  // The copy's size in whole pixels, as the renderer rounds a destination rectangle.
  const int w = static_cast<int>(br.x - tl.x), h = static_cast<int>(br.y - tl.y);
  // The product is taken in 64 bits, since two large sides could overflow an int.
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > 2048 * 2048) return nullptr;
  const bool simple = sprite.type == UISprite::Type::Simple && sprite.flip == UISprite::Flip::Nothing;
  int texW = 0, texH = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
  if (simple && w == texW && h == texH) return nullptr;  // a plain copy already

  // The key: the picture, the size, and for the other kinds the triangles relative to the rectangle.
  std::string key;
  // Appends the raw bytes of a value; the key is only compared and never read back.
  auto add = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(tex);
  add(w);
  add(h);
  UISprite::Geometry g;
  if (!simple) {
    g = sprite.BuildGeometry(size);
    if (g.indices.empty()) return nullptr;
    for (const auto& v : g.vertices) {
      // Positions count from the rectangle's corner, so a sprite that merely moves finds its
      // picture again.
      add(v.pos.x - r.x0);
      add(v.pos.y - r.y0);
      add(v.uv);
    }
    for (int i : g.indices) add(i);
  }
  if (auto it = sized_.find(key); it != sized_.end()) {
    it->second.lastFrame = frame_;
    return it->second.texture;
  }

  SDL_Texture* made = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!made) return nullptr;
  // The caller may be drawing to a target of its own, so it is put back once the picture is made.
  SDL_Texture* previous = SDL_GetRenderTarget(r_);
  if (SDL_SetRenderTarget(r_, made) != 0) {
    SDL_DestroyTexture(made);
    return nullptr;
  }
  // Straight copies of the picture's pixels (no blending into the empty picture), so that copying
  // the result with blending gives what drawing the sprite directly gives.
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
  SDL_RenderClear(r_);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  if (simple) {
    const SDL_Rect all{0, 0, w, h};
    SDL_RenderCopy(r_, tex, nullptr, &all);
  } else {
    // Local units to the picture's pixels: the screen map, moved to the rectangle's corner.
    std::vector<SDL_Vertex> v;
    v.reserve(g.vertices.size());
    for (const auto& gv : g.vertices) {
      const Vec2 p = m.Apply(gv.pos);
      v.push_back({{p.x - tl.x, p.y - tl.y}, {255, 255, 255, 255}, {gv.uv.x, gv.uv.y}});
    }
    SDL_RenderGeometry(r_, tex, v.data(), static_cast<int>(v.size()), g.indices.data(), static_cast<int>(g.indices.size()));
  }
  PictureInfo info{false, {{0, 0, w, h}}};
  {
    std::vector<Uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Reads from the current target, so this has to come before the target is switched back. If it
    // fails, the info stays one whole piece that is not opaque, which draws the same pixels, only
    // slower.
    if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0) {
      info.opaque = std::all_of(pixels.begin(), pixels.end(), [](Uint32 px) { return (px >> 24) == 0xFF; });
      info.pieces = PicturePieces(pixels.data(), w, h, w * 4, 0xFF000000u);
      Uint32 one = 0;
      info.uniform = PictureUniform(pixels.data(), w, h, w * 4, one);
      info.one = {static_cast<Uint8>(one >> 16), static_cast<Uint8>(one >> 8), static_cast<Uint8>(one),
                  static_cast<Uint8>(one >> 24)};
    }
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetRenderTarget(r_, previous);
  SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
  pictures_[made] = std::move(info);
  sized_[key] = {made, frame_};
  return made;
}

// Works out the single copy that draws the sprite, if there is one, without recording it. Draw
// relies on this to test the frame's first widgets before anything is recorded. A picture at the
// on-screen size is preferred; without one, only a simple unflipped sprite can still be a copy.
bool UIRenderer::PlanSprite(UISprite& sprite, const UIMatrix& toScreen, float alpha, Copy& out) {
  Vec2 size{4, 4};
  SDL_Texture* tex = sprite.spriteName.empty() ? WhiteTexture() : SpriteTexture(sprite.spriteName, size);
  if (!tex) return false;
  const SDL_Color c = ToSdl({sprite.color.r, sprite.color.g, sprite.color.b, 1}, alpha);  // alpha is final
  const UIRectF r = sprite.localRect();
  if (SDL_Texture* sized = SizedSprite(sprite, tex, size, toScreen))
    return PlanBlit(sized, toScreen, r.x0, r.y0, r.x1, r.y1, c, out);
  if (sprite.type == UISprite::Type::Simple && sprite.flip == UISprite::Flip::Nothing)
    return PlanBlit(tex, toScreen, r.x0, r.y0, r.x1, r.y1, c, out);
  return false;
}

// Takes the copy if PlanSprite finds one. What is left, such as a rotated sprite or one too large
// for SizedSprite, is built as triangles and joined to the pending batch.
void UIRenderer::DrawSprite(UISprite& sprite, const UIMatrix& toScreen, float alpha) {
  Copy copy;
  if (PlanSprite(sprite, toScreen, alpha, copy)) {
    Record(copy);
    return;
  }
  Vec2 size{4, 4};
  SDL_Texture* tex = sprite.spriteName.empty() ? WhiteTexture() : SpriteTexture(sprite.spriteName, size);
  if (!tex) return;
  const SDL_Color c = ToSdl({sprite.color.r, sprite.color.g, sprite.color.b, 1}, alpha);
  const UISprite::Geometry g = sprite.BuildGeometry(size);
  if (g.indices.empty()) return;
  std::vector<SDL_Vertex> v;
  v.reserve(g.vertices.size());
  for (const auto& gv : g.vertices) {
    const Vec2 p = toScreen.Apply(gv.pos);
    v.push_back({{p.x, p.y}, c, {gv.uv.x, gv.uv.y}});
  }
  Push(tex, v, g.indices);
}

// Places each run of text in the label's units, then draws the effects, the text and, for a
// selected field, the caret. Runs are rendered at the size they have on the screen, not scaled up
// from the layout size, so they stay sharp.
void UIRenderer::DrawLabel(UILabel& label, const UIMatrix& toScreen, float alpha, float pixelScale, double time) {
  const UITextLayout& layout = label.layout();
  FontLibrary& fonts = FontLibrary::Get();
  const UIRectF box = label.localRect();
  const int size = std::max(1, layout.fontSize);
  const int px = std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * pixelScale)), 1, 500);
  // Divides texture pixels back into the label's units. Font size 20 at scale 1.33 gives 26.6, so
  // px is 27 and k is 1.35; a run 54 pixels wide then takes 40 units.
  const float k = static_cast<float>(px) / static_cast<float>(size);  // pixels per layout unit of text
  const bool labelBold = label.fontStyle == UILabel::FontStyle::Bold || label.fontStyle == UILabel::FontStyle::BoldAndItalic;
  const bool labelItalic =
      label.fontStyle == UILabel::FontStyle::Italic || label.fontStyle == UILabel::FontStyle::BoldAndItalic;
  const float ascent = static_cast<float>(fonts.Ascent(px));

  struct Offset {
    float x, y;
  };
  std::vector<Offset> effects;
  const Vec2 d = label.effectDistance;
  switch (label.effectStyle) {
    case UILabel::Effect::None: break;
    // Label y grows upwards, so a distance of (1, 1) puts the shadow one unit to the right and one
    // down.
    case UILabel::Effect::Shadow: effects = {{d.x, -d.y}}; break;
    case UILabel::Effect::Outline: effects = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y}}; break;
    case UILabel::Effect::Outline8:
      effects = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y}, {0, d.y}, {0, -d.y}, {d.x, 0}, {-d.x, 0}};
      break;
  }

  // Every run of every piece: its texture and where it goes, in the label's space.
  struct Placed {
    const TextTexture* tex;
    float x0, y0, x1, y1;
    Color color;
  };
  std::vector<Placed> placed;
  float caretX = box.x0, caretTop = box.y1;
  for (const UITextPiece& piece : layout.pieces) {
    const bool bold = labelBold || piece.style.bold, italic = labelItalic || piece.style.italic;
    // The label's own alpha is part of `alpha`; c.a is the markup's alpha alone.
    Color c{label.color.r, label.color.g, label.color.b, 1};
    if (piece.style.colored) {
      const Color t = piece.style.color;
      c = piece.style.ignoreTint ? t : Color{t.r * label.color.r, t.g * label.color.g, t.b * label.color.b, t.a};
    }
    float x = box.x0 + piece.x;
    const float top = box.y1 - piece.y;
    for (const ScriptRun& run : FontLibrary::SplitScripts(piece.text)) {
      // Measured at the layout size rather than px, so the steps between runs do not shift with
      // the rounding of px.
      const float runWidth = fonts.MeasurePixels(run.text, size, bold, italic);
      if (const TextTexture* tt = RunTexture(run, px, bold, italic, piece.style.underline, piece.style.strike)) {
        // Lowers a run whose font rises less than the main one, so that all runs share a baseline:
        // ascents of 20 and 16 pixels with k 2 give 2 units.
        const float drop = (ascent - static_cast<float>(fonts.RunAscent(run.script, px, bold))) / k;
        const float y1 = top - drop;
        placed.push_back({tt, x, y1 - static_cast<float>(tt->h) / k, x + static_cast<float>(tt->w) / k, y1, c});
      }
      // Advances even if the run has no texture, so the following text keeps its place.
      x += runWidth;
    }
    caretX = x;
    caretTop = top;
  }
  // The effects of all runs come before any text, so one run's shadow cannot cover its neighbour.
  // The effect fades with the markup's alpha as well as with the label.
  for (const Offset& o : effects)
    for (const Placed& p : placed)
      Quad(p.tex->texture, toScreen, p.x0 + o.x, p.y0 + o.y, p.x1 + o.x, p.y1 + o.y, ToSdl(label.effectColor, alpha * p.color.a));
  for (const Placed& p : placed) {
    Quad(p.tex->texture, toScreen, p.x0, p.y0, p.x1, p.y1, ToSdl(p.color, alpha));
  }

  // The caret of a selected text field, blinking twice a second.
  if (GameObject* sel = Input::Get().selectedObject()) {
    if (auto* field = sel->GetComponent<UIInput>(); field && field->label.get() == &label &&
                                                      std::fmod(time, 1.0) < 0.5) {
      // Without text there is no last piece to stand behind, so the caret goes where the alignment
      // and pivot would put a first line. With box height 40, line height 20 and a pivot offset of
      // 0.5, its top is 10 units below the box's top.
      if (layout.pieces.empty()) {
        const float lh = layout.lineHeight > 0 ? layout.lineHeight : static_cast<float>(size);
        const float ax = label.effectiveAlignment() == UIAlignment::Center ? (box.x0 + box.x1) * 0.5f
                         : label.effectiveAlignment() == UIAlignment::Right ? box.x1
                                                                            : box.x0;
        caretX = ax;
        caretTop = box.y1 - (box.height() - lh) * (1 - UIWidget::PivotOffset(label.pivot).y);
      }
      const float lh = layout.lineHeight > 0 ? layout.lineHeight : static_cast<float>(size);
      Quad(WhiteTexture(), toScreen, caretX + 1, caretTop - lh, caretX + 3, caretTop, ToSdl({label.color.r, label.color.g, label.color.b, 1}, alpha));
    }
  }
}

// Returns how many of the leading copies the backdrop texture holds, remaking it when that pays.
// settled counts for how many frames in a row the copy at each position has stayed the same. The
// backdrop covers only an unbroken run from the first copy, since a later one may lie over a
// changing one.
size_t UIRenderer::Backdrop(const std::vector<Copy>& leading, int w, int h, SDL_Color clear) {
  std::vector<int> settled(leading.size(), 0);
  for (size_t k = 0; k < leading.size(); ++k)
    if (k < leading_.size() && k < settled_.size() && leading[k] == leading_[k]) settled[k] = settled_[k] + 1;
  leading_ = leading;
  settled_ = settled;
  size_t ready = 0;
  while (ready < leading.size() && settled[ready] >= kBackdropSettleFrames) ++ready;
  const size_t kept = backdropCopies_.size();
  const bool same = kept > 0 && kept <= leading.size() && w == backdropW_ && h == backdropH_ &&
                    clear.r == backdropClear_.r && clear.g == backdropClear_.g && clear.b == backdropClear_.b &&
                    clear.a == backdropClear_.a &&
                    std::equal(backdropCopies_.begin(), backdropCopies_.end(), leading.begin());
  // The backdrop still matches and no longer run has settled, so it is used as it is. If copy 3 of
  // 5 changes, this fails, and with copies 0 to 2 settled a new backdrop is made from those three.
  if (same && ready <= kept) return kept;
  // One copy alone is no cheaper from the backdrop.
  if (ready < 2) {
    backdropCopies_.clear();
    return 0;
  }
  MakeBackdrop(leading, ready, w, h, clear);
  return backdropCopies_.size();
}

// Draws the clear colour and the first count copies into the backdrop texture, reusing that
// texture if its size still fits.
void UIRenderer::MakeBackdrop(const std::vector<Copy>& leading, size_t count, int w, int h, SDL_Color clear) {
  // Emptied first, so that each early return below leaves the backdrop counted as holding nothing
  // and the copies are drawn one by one.
  backdropCopies_.clear();
  if (!backdrop_ || backdropW_ != w || backdropH_ != h) {
    if (backdrop_) SDL_DestroyTexture(backdrop_);
    backdrop_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    backdropW_ = backdrop_ ? w : 0;
    backdropH_ = backdrop_ ? h : 0;
    if (!backdrop_) return;
    // The backdrop already includes the clear colour, so it replaces what is under it and needs no
    // blending.
    SDL_SetTextureBlendMode(backdrop_, SDL_BLENDMODE_NONE);
  }
  SDL_Texture* previous = SDL_GetRenderTarget(r_);
  if (SDL_SetRenderTarget(r_, backdrop_) != 0) return;
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderDrawColor(r_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(r_);
  for (size_t k = 0; k < count; ++k) {
    SetClip(leading[k].clipped, leading[k].clip);
    Execute(leading[k]);
  }
  // The last copy's clip must not carry over to later drawing.
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_SetRenderTarget(r_, previous);
  backdropCopies_.assign(leading.begin(), leading.begin() + static_cast<std::ptrdiff_t>(count));
  backdropClear_ = clear;
  // The kept frame stays right: the backdrop holds the pixels its copies draw.
}

// Draws one frame: old pictures are dropped, the plain copies at the start are gathered for the
// backdrop, then everything is recorded in drawing order and passed to Present. Returns the counts
// for this frame alone.
UIRenderer::Stats UIRenderer::Draw(World& world, const ViewCamera& camera) {
  stats_ = {};
  // Counted up before the drops below, which compare each picture's last use with the new number.
  ++frame_;
  DropSizedPictures(false);
  DropFadedPictures(false);
  // Texts that change often would fill the cache without end. It is emptied here, before any label
  // of this frame holds a pointer into it.
  if (texts_.size() > 4096) {
    for (auto& [k, t] : texts_)
      if (t.texture) Forget(t.texture), SDL_DestroyTexture(t.texture);
    texts_.clear();
  }
  SDL_RenderSetClipRect(r_, nullptr);
  const SDL_Color cc = ToSdl(clearColor, 1);
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(r_, &outW, &outH);

  const UIDrawOrder order = UIBuildDrawOrder(world);
  const UIMatrix cam = CameraMatrix(camera);
  const UIRectF view = camera.visibleArea();
  const double time = world.time();

  // The alpha everything below an object is drawn with (UIFinalAlpha), worked out once per object
  // in a frame: the Puffs of a board share all the objects above them.
  std::unordered_map<const GameObject*, float> below;
  std::function<float(const GameObject&)> alphaBelow = [&](const GameObject& o) {
    if (auto it = below.find(&o); it != below.end()) return it->second;
    // Multiplies up the parents: an object at 0.5 under a parent at 0.8 gives 0.4. Each result is
    // stored, so siblings stop at their shared parent.
    const float a = UIObjectAlpha(o) * (o.parent() ? alphaBelow(*o.parent()) : 1.f);
    below.emplace(&o, a);
    return a;
  };
  // What a widget draws: nothing (false), or a sprite or a label with its map to the screen.
  struct Item {
    UISprite* sprite = nullptr;
    UILabel* label = nullptr;
    float alpha = 1;
    UIMatrix toScreen;
  };
  auto itemOf = [&](const UIWidgetDraw& wd, Item& item) {
    UIWidget& w = *wd.widget;
    const UIPanelDraw& panel = order.panels[static_cast<size_t>(wd.panel)];
    if (panel.clipped && panel.clip.empty()) return false;
    item.sprite = dynamic_cast<UISprite*>(&w);
    item.label = item.sprite ? nullptr : dynamic_cast<UILabel*>(&w);
    if (!item.sprite && !item.label) return false;  // containers draw nothing
    item.alpha = UIObjectAlpha(w.gameObject(), &w) * (w.gameObject().parent() ? alphaBelow(*w.gameObject().parent()) : 1.f);
    // At 0.002 the alpha comes to about half a step out of 255, so nothing would be seen.
    if (item.alpha < 0.002f) return false;
    const UIMatrix world2 = UIMatrix::World(w.gameObject());
    // Labels are not dropped by their rectangle, because effects and the caret can reach beyond
    // it.
    if (!item.label && w.localRect().Transformed(world2).Intersect(view).empty()) return false;
    item.toScreen = cam * world2;
    return true;
  };
  auto panelClip = [&](const UIPanelDraw& panel, SDL_Rect& rect) {
    if (!panel.clipped) return false;
    const Vec2 a = camera.LayoutToScreen({panel.clip.x0, panel.clip.y1});
    const Vec2 b = camera.LayoutToScreen({panel.clip.x1, panel.clip.y0});
    // Rounded outwards, so a pixel partly inside the panel is kept: edges at 10.3 and 20.2 give x
    // 10 and width 11.
    const int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    rect = {x0, y0, std::max(0, static_cast<int>(std::ceil(b.x)) - x0),
            std::max(0, static_cast<int>(std::ceil(b.y)) - y0)};
    return true;
  };

  // The plain copies the frame begins with; the widgets from `first` on are drawn one by one.
  std::vector<Copy> leading;
  size_t first = 0;
  for (; first < order.widgets.size(); ++first) {
    const UIWidgetDraw& wd = order.widgets[first];
    Item item;
    if (!itemOf(wd, item)) continue;
    Copy copy;
    // The first label, or sprite that is not a single copy, ends the leading part; first stays on
    // it, so the second loop begins there. Widgets that draw nothing are passed over and do not
    // end it.
    if (!item.sprite || !PlanSprite(*item.sprite, item.toScreen, item.alpha, copy)) break;
    copy.clipped = panelClip(order.panels[static_cast<size_t>(wd.panel)], copy.clip);
    leading.push_back(copy);
  }
  keeping_ = Keeping(outW, outH);
  const size_t fromBackdrop = Backdrop(leading, outW, outH, cc);
  // Record and Flush cut their bounds to this size, so it has to be set before the first operation
  // is recorded.
  outW_ = outW;
  outH_ = outH;
  ops_.clear();
  opVerts_.clear();
  opIndices_.clear();
  for (size_t k = 0; k < leading.size(); ++k) {
    RecordClip(leading[k].clipped, leading[k].clip);
    Record(leading[k]);
    // Record may have left this copy out. The last operation is then an earlier leading copy,
    // which the backdrop holds as well, so marking it again changes nothing.
    if (k < fromBackdrop && !ops_.empty()) {
      // Drawn by the backdrop's copy, which is at its own size whatever this copy is.
      ops_.back().inBackdrop = true;
      ops_.back().cuttable = true;
    }
  }
  stats_.backdropWidgets = static_cast<int>(fromBackdrop);
  RecordClip(false, {});
  stats_.widgets += static_cast<int>(leading.size());

  int currentPanel = -1;
  for (size_t i = first; i < order.widgets.size(); ++i) {
    const UIWidgetDraw& wd = order.widgets[i];
    if (wd.panel != currentPanel) {
      // The waiting triangles belong to the panel before, and Flush stamps them with the clip in
      // force, so this comes before the new clip is set.
      Flush();
      currentPanel = wd.panel;
      SDL_Rect rect{};
      const bool clipped = panelClip(order.panels[static_cast<size_t>(wd.panel)], rect);
      RecordClip(clipped, rect);
    }
    Item item;
    if (!itemOf(wd, item)) continue;
    if (item.sprite) {
      DrawSprite(*item.sprite, item.toScreen, item.alpha);
    } else {
      const Vec2 s = wd.widget->gameObject().lossyScale();
      // The larger of the two axis scales sets the text size, so a label stretched one way is
      // rendered with enough pixels for that axis. The absolute value covers mirrored objects.
      DrawLabel(*item.label, item.toScreen, item.alpha, camera.scale() * std::max(std::fabs(s.x), std::fabs(s.y)),
                time);
    }
    ++stats_.widgets;
  }
  // The last batch joins the operations only here; without this the final triangles of the frame
  // would be missing from what Present is given.
  Flush();
  Present(cc, outW, outH);
  stats_.sizedPictures = static_cast<int>(sized_.size());
  return stats_;
}

}  // namespace fw::engine::render
