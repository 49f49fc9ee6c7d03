#pragma once
// Draws the widgets of a world with an SDL renderer, as the camera sees them: panels in their draw
// order with their clip rectangles, widgets by depth inside each panel (see ui_draw_order.h).
// Sprites come from the sprite store as textures (a missing one as a checkered placeholder, an
// empty sprite name as a plain rectangle of the sprite's colour); label text is drawn per script
// run from textures cached by text, face and pixel size. Triangles that share a texture and a clip
// rectangle go to the renderer together.
//
// The software renderer is slow at scaling and at triangles: an upright sprite drawn at another
// size than its picture's, or tiled, sliced or filled, is made once as a picture of its size on
// the screen and then copied (kept while it is drawn in every frame or the one after); a picture
// without a transparent pixel is copied without blending.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SDL.h>

#include "engine/math_types.h"
#include "engine/render/camera.h"

namespace fw::engine {
class World;
class UISprite;
class UILabel;
struct Transform2D;
using UIMatrix = Transform2D;  // as in engine/ui/ui_transform.h
}  // namespace fw::engine

namespace fw::engine::render {

struct ScriptRun;

class UIRenderer {
 public:
  explicit UIRenderer(SDL_Renderer* renderer);
  ~UIRenderer();
  UIRenderer(const UIRenderer&) = delete;
  UIRenderer& operator=(const UIRenderer&) = delete;

  struct Stats {
    int widgets = 0;    // widgets drawn
    int batches = 0;    // calls to the renderer
    int triangles = 0;
    int sizedPictures = 0;  // sprites kept made at their size on the screen
  };

  Color clearColor{0, 0, 0, 1};

  // Clears the target and draws the frame (without presenting it).
  Stats Draw(World& world, const ViewCamera& camera);
  // Frees every texture made so far.
  void DropTextures();

 private:
  struct TextTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  struct SizedPicture {
    SDL_Texture* texture = nullptr;
    uint64_t lastFrame = 0;
  };
  SDL_Texture* SpriteTexture(const std::string& name, Vec2& size);
  SDL_Texture* WhiteTexture();
  SDL_Texture* PlaceholderTexture();
  const TextTexture* RunTexture(const ScriptRun& run, int px, bool bold, bool italic, bool underline, bool strike);
  void DrawSprite(UISprite& sprite, const UIMatrix& toScreen, float alpha);
  // The sprite made at its size on the screen, or nullptr when it is drawn as it is.
  SDL_Texture* SizedSprite(UISprite& sprite, SDL_Texture* tex, Vec2 size, const UIMatrix& toScreen);
  void DropSizedPictures(bool all);
  void DrawLabel(UILabel& label, const UIMatrix& toScreen, float alpha, float pixelScale, double time);
  bool Blit(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c);
  void Quad(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c);
  void Push(SDL_Texture* tex, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx);
  void Flush();

  SDL_Renderer* r_;
  std::unordered_map<std::string, SDL_Texture*> sprites_;
  // Sprite textures without a transparent pixel: copied without blending when drawn unfaded.
  std::unordered_set<SDL_Texture*> opaque_;
  uint64_t spriteGeneration_ = 0;
  std::unordered_map<std::string, SizedPicture> sized_;
  uint64_t frame_ = 0;
  std::unordered_map<std::string, TextTexture> texts_;
  SDL_Texture* white_ = nullptr;
  SDL_Texture* placeholder_ = nullptr;
  SDL_Texture* batchTexture_ = nullptr;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  Stats stats_;
};

}  // namespace fw::engine::render
