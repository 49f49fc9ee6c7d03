#include "engine/render/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "engine/input.h"
#include "engine/render/font_library.h"
#include "engine/render/sprite_store.h"
#include "engine/ui/ui_draw_order.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace fw::engine::render {

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

SDL_Color ToSdl(Color c, float alpha) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)}; }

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
  if (amask == 0) return true;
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
  m.d = -s;
  m.tx = -area.x0 * s;
  m.ty = static_cast<float>(cam.pixelHeight) + area.y0 * s;
  return m;
}

}  // namespace

UIRenderer::UIRenderer(SDL_Renderer* renderer) : r_(renderer) {}

UIRenderer::~UIRenderer() { DropTextures(); }

void UIRenderer::DropTextures() {
  DropSizedPictures(true);
  for (auto& [k, t] : sprites_)
    if (t) SDL_DestroyTexture(t);
  sprites_.clear();
  opaque_.clear();
  for (auto& [k, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  texts_.clear();
  if (white_) SDL_DestroyTexture(white_);
  if (placeholder_) SDL_DestroyTexture(placeholder_);
  white_ = placeholder_ = nullptr;
}

SDL_Texture* UIRenderer::WhiteTexture() {
  if (white_) return white_;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0xFFFFFFFFu);
  white_ = MakeTexture(r_, s);
  SDL_FreeSurface(s);
  if (white_) SDL_SetTextureScaleMode(white_, SDL_ScaleModeNearest);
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
      SDL_FillRect(s, &px, ((x / 4 + y / 4) % 2) ? 0xFF000000u : 0xFFFF00FFu);
    }
  placeholder_ = MakeTexture(r_, s);
  SDL_FreeSurface(s);
  if (placeholder_) SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
  return placeholder_;
}

SDL_Texture* UIRenderer::SpriteTexture(const std::string& name, Vec2& size) {
  SpriteStore& store = SpriteStore::Get();
  if (store.generation() != spriteGeneration_) {
    DropSizedPictures(true);
    for (auto& [k, t] : sprites_)
      if (t) SDL_DestroyTexture(t);
    sprites_.clear();
    opaque_.clear();
    spriteGeneration_ = store.generation();
  }
  SDL_Surface* s = store.Surface(name);
  if (!s) {
    size = {8, 8};
    return PlaceholderTexture();
  }
  size = {static_cast<float>(s->w), static_cast<float>(s->h)};
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second ? it->second : PlaceholderTexture();
  SDL_Texture* t = MakeTexture(r_, s);
  sprites_[name] = t;
  if (t && SurfaceOpaque(s)) opaque_.insert(t);
  return t ? t : PlaceholderTexture();
}

const UIRenderer::TextTexture* UIRenderer::RunTexture(const ScriptRun& run, int px, bool bold, bool italic,
                                                      bool underline, bool strike) {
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
    SDL_FreeSurface(s);
  }
  auto [it, inserted] = texts_.emplace(std::move(key), tt);
  return it->second.texture ? &it->second : nullptr;
}

void UIRenderer::Push(SDL_Texture* tex, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
  if (v.empty() || idx.empty()) return;
  if (tex != batchTexture_) Flush();
  batchTexture_ = tex;
  const int base = static_cast<int>(verts_.size());
  verts_.insert(verts_.end(), v.begin(), v.end());
  for (int i : idx) indices_.push_back(base + i);
}

void UIRenderer::Flush() {
  if (!verts_.empty()) {
    SDL_RenderGeometry(r_, batchTexture_, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    ++stats_.batches;
    stats_.triangles += static_cast<int>(indices_.size() / 3);
  }
  verts_.clear();
  indices_.clear();
  batchTexture_ = nullptr;
}

bool UIRenderer::Blit(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c) {
  // An unrotated, unmirrored rectangle is a plain copy, much cheaper than two triangles in the
  // software renderer.
  if (!m.AxisAligned() || m.a <= 0 || m.d >= 0) return false;
  const Vec2 tl = m.Apply({x0, y1}), br = m.Apply({x1, y0});
  const SDL_FRect dst{tl.x, tl.y, br.x - tl.x, br.y - tl.y};
  if (dst.w <= 0 || dst.h <= 0) return true;
  // Cut the rectangle to the output first: the software renderer otherwise scales the whole
  // picture, so a full-screen dim much larger than the window costs tens of milliseconds.
  int outW = 0, outH = 0, texW = 0, texH = 0;
  SDL_GetRendererOutputSize(r_, &outW, &outH);
  SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
  const float cx0 = std::max(dst.x, 0.f), cy0 = std::max(dst.y, 0.f);
  const float cx1 = std::min(dst.x + dst.w, static_cast<float>(outW));
  const float cy1 = std::min(dst.y + dst.h, static_cast<float>(outH));
  if (cx1 <= cx0 || cy1 <= cy0) return true;
  const SDL_FRect clipped{cx0, cy0, cx1 - cx0, cy1 - cy0};
  const SDL_Rect src{static_cast<int>((cx0 - dst.x) / dst.w * static_cast<float>(texW)),
                     static_cast<int>((cy0 - dst.y) / dst.h * static_cast<float>(texH)),
                     std::max(1, static_cast<int>(clipped.w / dst.w * static_cast<float>(texW) + 0.5f)),
                     std::max(1, static_cast<int>(clipped.h / dst.h * static_cast<float>(texH) + 0.5f))};
  const bool whole = clipped.w == dst.w && clipped.h == dst.h;
  Flush();
  const bool copy = c.a == 255 && opaque_.count(tex) > 0;
  if (copy) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(tex, c.a);
  SDL_RenderCopyF(r_, tex, whole ? nullptr : &src, whole ? &dst : &clipped);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_SetTextureAlphaMod(tex, 255);
  if (copy) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  ++stats_.batches;
  stats_.triangles += 2;
  return true;
}

void UIRenderer::Quad(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c) {
  // (x0, y0) bottom-left, (x1, y1) top-right in local space; the texture's top is at y1.
  if (Blit(tex, m, x0, y0, x1, y1, c)) return;
  const Vec2 p[4] = {m.Apply({x0, y1}), m.Apply({x1, y1}), m.Apply({x1, y0}), m.Apply({x0, y0})};
  const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<SDL_Vertex> v(4);
  for (int i = 0; i < 4; ++i) v[static_cast<size_t>(i)] = {{p[i].x, p[i].y}, c, uv[i]};
  Push(tex, v, {0, 1, 2, 0, 2, 3});
}

void UIRenderer::DropSizedPictures(bool all) {
  for (auto it = sized_.begin(); it != sized_.end();) {
    if (all || it->second.lastFrame + 1 < frame_) {
      opaque_.erase(it->second.texture);
      SDL_DestroyTexture(it->second.texture);
      it = sized_.erase(it);
    } else {
      ++it;
    }
  }
}

SDL_Texture* UIRenderer::SizedSprite(UISprite& sprite, SDL_Texture* tex, Vec2 size, const UIMatrix& m) {
  if (!tex || !m.AxisAligned() || m.a <= 0 || m.d >= 0 || sprite.spriteName.empty()) return nullptr;
  const UIRectF r = sprite.localRect();
  const Vec2 tl = m.Apply({r.x0, r.y1}), br = m.Apply({r.x1, r.y0});
  // The copy's size in whole pixels, as the renderer rounds a destination rectangle.
  const int w = static_cast<int>(br.x - tl.x), h = static_cast<int>(br.y - tl.y);
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > 2048 * 2048) return nullptr;
  const bool simple = sprite.type == UISprite::Type::Simple && sprite.flip == UISprite::Flip::Nothing;
  int texW = 0, texH = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
  if (simple && w == texW && h == texH) return nullptr;  // a plain copy already

  // The key: the picture, the size, and for the other kinds the triangles relative to the rectangle.
  std::string key;
  auto add = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(tex);
  add(w);
  add(h);
  UISprite::Geometry g;
  if (!simple) {
    g = sprite.BuildGeometry(size);
    if (g.indices.empty()) return nullptr;
    for (const auto& v : g.vertices) {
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
  bool opaque = false;
  if (opaque_.count(tex) > 0) {
    std::vector<Uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0)
      opaque = std::all_of(pixels.begin(), pixels.end(), [](Uint32 px) { return (px >> 24) == 0xFF; });
  }
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetRenderTarget(r_, previous);
  SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);
  if (opaque) opaque_.insert(made);
  sized_[key] = {made, frame_};
  return made;
}

void UIRenderer::DrawSprite(UISprite& sprite, const UIMatrix& toScreen, float alpha) {
  Vec2 size{4, 4};
  SDL_Texture* tex = sprite.spriteName.empty() ? WhiteTexture() : SpriteTexture(sprite.spriteName, size);
  const SDL_Color c = ToSdl({sprite.color.r, sprite.color.g, sprite.color.b, 1}, alpha);  // alpha is final
  if (SDL_Texture* sized = SizedSprite(sprite, tex, size, toScreen)) {
    const UIRectF r = sprite.localRect();
    if (Blit(sized, toScreen, r.x0, r.y0, r.x1, r.y1, c)) return;
  }
  if (sprite.type == UISprite::Type::Simple && sprite.flip == UISprite::Flip::Nothing) {
    const UIRectF r = sprite.localRect();
    if (Blit(tex, toScreen, r.x0, r.y0, r.x1, r.y1, c)) return;
  }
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

void UIRenderer::DrawLabel(UILabel& label, const UIMatrix& toScreen, float alpha, float pixelScale, double time) {
  const UITextLayout& layout = label.layout();
  FontLibrary& fonts = FontLibrary::Get();
  const UIRectF box = label.localRect();
  const int size = std::max(1, layout.fontSize);
  const int px = std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * pixelScale)), 1, 500);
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
      const float runWidth = fonts.MeasurePixels(run.text, size, bold, italic);
      if (const TextTexture* tt = RunTexture(run, px, bold, italic, piece.style.underline, piece.style.strike)) {
        const float drop = (ascent - static_cast<float>(fonts.RunAscent(run.script, px, bold))) / k;
        const float y1 = top - drop;
        placed.push_back({tt, x, y1 - static_cast<float>(tt->h) / k, x + static_cast<float>(tt->w) / k, y1, c});
      }
      x += runWidth;
    }
    caretX = x;
    caretTop = top;
  }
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

UIRenderer::Stats UIRenderer::Draw(World& world, const ViewCamera& camera) {
  stats_ = {};
  ++frame_;
  DropSizedPictures(false);
  if (texts_.size() > 4096) {
    for (auto& [k, t] : texts_)
      if (t.texture) SDL_DestroyTexture(t.texture);
    texts_.clear();
  }
  SDL_RenderSetClipRect(r_, nullptr);
  const SDL_Color cc = ToSdl(clearColor, 1);
  SDL_SetRenderDrawColor(r_, cc.r, cc.g, cc.b, cc.a);
  SDL_RenderClear(r_);

  const UIDrawOrder order = UIBuildDrawOrder(world);
  const UIMatrix cam = CameraMatrix(camera);
  const UIRectF view = camera.visibleArea();
  const double time = world.time();
  int currentPanel = -1;
  for (const UIWidgetDraw& wd : order.widgets) {
    UIWidget& w = *wd.widget;
    const UIPanelDraw& panel = order.panels[static_cast<size_t>(wd.panel)];
    if (wd.panel != currentPanel) {
      Flush();
      currentPanel = wd.panel;
      if (panel.clipped) {
        const Vec2 a = camera.LayoutToScreen({panel.clip.x0, panel.clip.y1});
        const Vec2 b = camera.LayoutToScreen({panel.clip.x1, panel.clip.y0});
        const int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
        SDL_Rect rect{x0, y0, std::max(0, static_cast<int>(std::ceil(b.x)) - x0),
                      std::max(0, static_cast<int>(std::ceil(b.y)) - y0)};
        SDL_RenderSetClipRect(r_, &rect);
      } else {
        SDL_RenderSetClipRect(r_, nullptr);
      }
    }
    if (panel.clipped && panel.clip.empty()) continue;
    auto* sprite = dynamic_cast<UISprite*>(&w);
    auto* label = sprite ? nullptr : dynamic_cast<UILabel*>(&w);
    if (!sprite && !label) continue;  // containers draw nothing
    const float alpha = w.finalAlpha();
    if (alpha < 0.002f) continue;
    const UIMatrix world2 = UIMatrix::World(w.gameObject());
    if (!label && w.localRect().Transformed(world2).Intersect(view).empty()) continue;
    const UIMatrix toScreen = cam * world2;
    if (sprite) {
      DrawSprite(*sprite, toScreen, alpha);
    } else {
      const Vec2 s = w.gameObject().lossyScale();
      DrawLabel(*label, toScreen, alpha, camera.scale() * std::max(std::fabs(s.x), std::fabs(s.y)), time);
    }
    ++stats_.widgets;
  }
  Flush();
  SDL_RenderSetClipRect(r_, nullptr);
  stats_.sizedPictures = static_cast<int>(sized_.size());
  return stats_;
}

}  // namespace fw::engine::render
