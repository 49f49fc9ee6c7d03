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
// without a transparent pixel is copied without blending, and one copied at its own size is copied
// only where it holds something (picture_pieces.h). A picture of one colour (a dim, a plain
// rectangle) is a filled rectangle. The renderer blends a faded or tinted picture several times
// slower than a plain one, so a large sprite picture drawn faded is made once at its fade and tint
// and copied (kept, like the sizes, while drawn in every frame or the one after).
//
// The backdrop: the plain copies a frame begins with (the scene's background layers) are drawn
// once into a picture of the whole target and that picture is copied instead, for as long as
// they stay the same. What each of them draws (picture, place, colour, fade, clip) is compared
// with the frame before, so any change to one of them, or one more or less, draws them afresh;
// copies join the backdrop once they have stayed the same for kBackdropSettleFrames frames.
//
// The kept frame: a frame is first written down as the list of its drawing calls (copies and
// batches of triangles, each with its clip and the pixels it may change), drawn into a kept
// picture of the whole target, and that picture copied to the target. The next frame's list is
// matched with the last one's, in order; only where a call differs, is new or is gone is the kept
// picture drawn again, from the clear colour up through every call that reaches there, cut to
// those places. A pixel no differing call reaches is made by the same calls in the same order as
// before, so it is already right. Drawing that looks different when cut (a scaled copy, triangles)
// is drawn whole: a place to draw again grows to hold all of it. Any doubt about what a kept call
// drew (one of its textures destroyed, the backdrop made anew, another size or clear colour)
// draws the whole frame again. A frame that changed in most of its area, after another such frame,
// is drawn whole straight onto the target (cheaper than into the kept frame and then copied), and
// so are the frames after it until kCalmFramesToKeep in a row are calm; then the kept frame is
// made whole again. Each call is drawn the same way whenever it is
// drawn (a picture made at its fade is used for it every time or never), so places drawn at different times match.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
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
    int backdropWidgets = 0;  // widgets drawn by copying the backdrop
    int64_t redrawnPixels = 0;  // pixels drawn afresh (the whole target when no frame is kept)
  };

  static constexpr int kBackdropSettleFrames = 60;
  static constexpr int kCalmFramesToKeep = 3;

  Color clearColor{0, 0, 0, 1};
  // Whether frames are kept and only their changes drawn (else each frame is drawn whole onto the
  // target).
  bool keepFrames = true;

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
  // What is known of a texture's pixels.
  struct PictureInfo {
    bool opaque = false;           // no transparent pixel: copied without blending when unfaded
    std::vector<SDL_Rect> pieces;  // where it holds something (picture_pieces.h)
    bool uniform = false;          // every pixel is `one`
    SDL_Color one{};
    SDL_Surface* source = nullptr;  // the sprite store's pixels of a sprite's own picture
  };
  struct FadedPicture {
    SDL_Texture* texture = nullptr;
    uint64_t lastFrame = 0;
  };
  // One plain copy of a texture to a rectangle of the target, as a frame draws it.
  struct Copy {
    SDL_Texture* texture = nullptr;
    SDL_FRect dst{};
    SDL_Color color{};
    bool clipped = false;
    SDL_Rect clip{};
    bool operator==(const Copy& o) const;
  };
  // One drawing call of a frame: a copy, or a batch of triangles (copy.texture and copy's clip
  // with the vertices and indices kept beside the list).
  struct Op {
    Copy copy;
    bool triangles = false;
    size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    SDL_Rect bounds{};      // the pixels it may change
    bool cuttable = true;   // drawn the same when cut by a clip rectangle
    bool inBackdrop = false;  // held by the backdrop: drawn by its copy
  };
  SDL_Texture* SpriteTexture(const std::string& name, Vec2& size);
  SDL_Texture* WhiteTexture();
  SDL_Texture* PlaceholderTexture();
  const TextTexture* RunTexture(const ScriptRun& run, int px, bool bold, bool italic, bool underline, bool strike);
  void DrawSprite(UISprite& sprite, const UIMatrix& toScreen, float alpha);
  // The sprite as one plain copy, or false when it is drawn as triangles.
  bool PlanSprite(UISprite& sprite, const UIMatrix& toScreen, float alpha, Copy& out);
  bool PlanBlit(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c, Copy& out);
  void Execute(const Copy& copy);
  // Writes a copy down as a call of the frame, with the current clip.
  void Record(Copy copy);
  void RecordClip(bool clipped, const SDL_Rect& clip);
  // Draws one call, cut to `region` when given.
  void Run(const Op& op, const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices, const SDL_Rect* region);
  bool SameOp(const Op& now, const Op& kept) const;
  // Draws the frame's calls (into the kept frame where one is kept) and puts the result on the target.
  void Present(SDL_Color clear, int w, int h);
  // Whether this frame is kept: the kept frame made at the target's size, when frames are kept.
  bool Keeping(int w, int h);
  void DrawAllOps(SDL_Color clear);
  // Draws the frame's calls, those that reach `region` cut to it when given.
  void RunOps(const SDL_Rect* region);
  // The picture made at a fade and tint, or nullptr.
  SDL_Texture* Faded(SDL_Texture* tex, const PictureInfo& info, SDL_Color c);
  void DropFadedPictures(bool all);
  void SetClip(bool clipped, const SDL_Rect& clip);
  // How many of the frame's leading copies the backdrop holds (made again when needed), or 0.
  size_t Backdrop(const std::vector<Copy>& leading, int w, int h, SDL_Color clear);
  void MakeBackdrop(const std::vector<Copy>& leading, size_t count, int w, int h, SDL_Color clear);
  // Before a texture is destroyed: nothing made from it or compared with it is kept.
  void Forget(SDL_Texture* texture);
  void ForgetAll();
  // The sprite made at its size on the screen, or nullptr when it is drawn as it is.
  SDL_Texture* SizedSprite(UISprite& sprite, SDL_Texture* tex, Vec2 size, const UIMatrix& toScreen);
  void DropSizedPictures(bool all);
  void DrawLabel(UILabel& label, const UIMatrix& toScreen, float alpha, float pixelScale, double time);
  bool Blit(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c);
  void Quad(SDL_Texture* tex, const UIMatrix& m, float x0, float y0, float x1, float y1, SDL_Color c);
  void Push(SDL_Texture* tex, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx);
  void Flush();

  SDL_Renderer* r_;
  struct SpriteEntry {
    SDL_Texture* texture = nullptr;
    Vec2 size;
  };
  std::unordered_map<std::string, SpriteEntry> sprites_;
  std::unordered_map<SDL_Texture*, PictureInfo> pictures_;
  uint64_t spriteGeneration_ = 0;
  std::unordered_map<std::string, SizedPicture> sized_;
  uint64_t frame_ = 0;
  std::map<std::pair<SDL_Texture*, uint32_t>, FadedPicture> faded_;
  // Faded pictures dropped, kept to be written over by the next of their size.
  static constexpr size_t kSpareFaded = 4;
  std::vector<SDL_Texture*> spareFaded_;
  std::unordered_map<std::string, TextTexture> texts_;
  SDL_Texture* white_ = nullptr;
  SDL_Texture* placeholder_ = nullptr;
  SDL_Texture* batchTexture_ = nullptr;
  // The backdrop, the copies it holds, and the last frame's leading copies with how many frames in
  // a row each has been the same.
  SDL_Texture* backdrop_ = nullptr;
  int backdropW_ = 0, backdropH_ = 0;
  SDL_Color backdropClear_{};
  std::vector<Copy> backdropCopies_;
  std::vector<Copy> leading_;
  std::vector<int> settled_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  // This frame's calls as they are written down, and the kept frame with the calls that made it.
  std::vector<Op> ops_, keptOps_;
  std::vector<SDL_Vertex> opVerts_, keptVerts_;
  std::vector<int> opIndices_, keptIndices_;
  bool recClipped_ = false;
  SDL_Rect recClip_{};
  int outW_ = 0, outH_ = 0;
  SDL_Texture* kept_ = nullptr;
  int keptW_ = 0, keptH_ = 0;
  bool keptValid_ = false;
  bool keeping_ = false;  // frames are kept (the kept frame is made at the target's size)
  int busyFrames_ = 0;    // frames in a row that changed in most of their area
  int calmFrames_ = 0;    // frames in a row that did not
  bool direct_ = false;   // frames are drawn straight onto the target while they are busy
  SDL_Color keptClear_{};
  Stats stats_;
};

}  // namespace fw::engine::render
