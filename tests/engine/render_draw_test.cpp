// Drawing with the software renderer, checked pixel by pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log.h"
#include "engine/render/font_library.h"
#include "engine/render/render_setup.h"
#include "engine/render/screenshot.h"
#include "engine/render/sprite_store.h"
#include "engine/render/ui_renderer.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"
#include "temp_dir.h"

namespace fw::engine {
namespace {

// The channels are ints, so the difference of two can be negative without wrapping round.
struct Rgb {
  int r, g, b;
};

// Reads one pixel as four bytes, so the surface must have a 32-bit format and the point must lie
// inside it; neither is checked. Rows are found by the pitch, which may be larger than the width
// times four.
Rgb Pixel(SDL_Surface* s, int x, int y) {
  Uint32 v = 0;
  SDL_LockSurface(s);
  v = *reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4);
  SDL_UnlockSurface(s);
  Uint8 r, g, b;
  SDL_GetRGB(v, s->format, &r, &g, &b);
  return {r, g, b};
}

// Compares each channel alone. The default tolerance leaves room for rounding when colours are
// blended or scaled.
bool IsColour(Rgb p, Rgb want, int tolerance = 8) {
  return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance && std::abs(p.b - want.b) <= tolerance;
}

::testing::AssertionResult At(SDL_Surface* s, int x, int y, Rgb want) {
  // A result object instead of a bool lets a failing expectation print the place, the colour found
  // and the one wanted.
  const Rgb p = Pixel(s, x, y);
  if (IsColour(p, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b
                                       << ", not " << want.r << "," << want.g << "," << want.b;
}

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kGreen{0, 255, 0};

// Gives each test a data folder with one red picture, an empty world and the drawing services set
// to that folder. The picture drawn last belongs to the fixture, which frees it.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    std::filesystem::create_directories(dir.path() + "/sprites");
    // A 16 x 16 red picture.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(s, (dir.path() + "/sprites/red.png").c_str()), 0);
    SDL_FreeSurface(s);
    // The services get the folder, not a list of pictures: tests save more files there later and
    // use them by name, as long as the file exists before its first drawing.
    render::InstallUIServices(dir.path());
    // Clears lines logged while setting up, so tests that count reports see only their own.
    Log::TakeCaptured();
  }
  void TearDown() override {
    if (shot) SDL_FreeSurface(shot);
  }

  // The panel object stays at the origin, so the positions of its children are layout coordinates.
  GameObject& Panel(const std::string& name, int depth) {
    GameObject& o = world.CreateObject(name);
    o.AddComponent<UIPanel>().depth = depth;
    return o;
  }
  // A sprite centred at (x, y) in layout units.
  UISprite& Sprite(GameObject& parent, const std::string& picture, float x, float y, float w, float h, Color c = {}) {
    GameObject& o = parent.AddChild(picture.empty() ? "plain" : picture);
    o.localPosition = {x, y, 0};
    auto& s = o.AddComponent<UISprite>();
    s.spriteName = picture;
    s.width = w;
    s.height = h;
    s.color = c;
    return s;
  }
  // Frees the picture of the call before, so a surface from an earlier Draw must not be used after
  // the next one. At the default size one layout unit is one pixel.
  SDL_Surface* Draw(int w = 540, int h = 960) {
    if (shot) SDL_FreeSurface(shot);
    shot = render::DrawToSurface(world, w, h);
    return shot;
  }
  // Layout (x, y) to the pixel of a 540 x 960 picture.
  static int Px(float x) { return static_cast<int>(x); }
  // Layout y grows upwards from the bottom and pixel rows grow downwards from the top: y 0 is row
  // 959 and y 200 is row 759.
  static int Py(float y) { return 959 - static_cast<int>(y); }

  testing::TempDir dir;
  World world;
  SDL_Surface* shot = nullptr;
};

TEST_F(RenderTest, ASpriteShowsItsPictureWhereItStands) {
  Sprite(Panel("p", 0), "red", 100, 200, 40, 40);
  SDL_Surface* s = Draw();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(At(s, Px(100), Py(200), kRed));
  // The sprite covers x 80 to 120 and y 180 to 220, so this point lies close to its upper left
  // corner.
  EXPECT_TRUE(At(s, Px(85), Py(215), kRed));
  EXPECT_TRUE(At(s, Px(125), Py(200), kBlack));  // just outside its 40 units
  EXPECT_TRUE(At(s, Px(100), Py(225), kBlack));
}

TEST_F(RenderTest, ClippingCutsWhatLiesOutsideTheRegion) {
  GameObject& p = Panel("p", 0);
  auto* panel = p.GetComponent<UIPanel>();
  panel->clipping = true;
  // The region is a centre followed by a size: 80 with a width of 40 gives x 60 to 100, and 200
  // with a height of 100 gives y 150 to 250. The sprite covers x 80 to 120, so only its left half
  // remains.
  panel->baseClipRegion = {80, 200, 40, 100};  // x 60..100
  Sprite(p, "red", 100, 200, 40, 40);
  SDL_Surface* s = Draw();
  EXPECT_TRUE(At(s, Px(90), Py(200), kRed));
  EXPECT_TRUE(At(s, Px(110), Py(200), kBlack));
  // A clip region moved by the offset moves the cut.
  panel->clipOffset = {20, 0};  // x 80..120
  // The panel was changed after a first drawing, so the new region has to be read again for this
  // frame. It now covers the whole sprite.
  s = Draw();
  EXPECT_TRUE(At(s, Px(85), Py(200), kRed));
  EXPECT_TRUE(At(s, Px(110), Py(200), kRed));
}

TEST_F(RenderTest, AHigherPanelCoversALowerOneWhateverTheOrderInTheScene) {
  GameObject& high = Panel("high", 20);  // made first
  GameObject& low = Panel("low", 10);
  Sprite(high, "", 120, 200, 40, 40, {0, 0, 1, 1});
  Sprite(low, "red", 100, 200, 40, 40);
  SDL_Surface* s = Draw();
  // Blue covers x 100 to 140 and red 80 to 120, so x 110 shows which panel is on top and x 90
  // shows red alone.
  EXPECT_TRUE(At(s, Px(110), Py(200), kBlue));  // where they overlap
  EXPECT_TRUE(At(s, Px(90), Py(200), kRed));
  // With depth 30 against 20 the order turns round, and only the depth has changed.
  low.GetComponent<UIPanel>()->depth = 30;
  s = Draw();
  EXPECT_TRUE(At(s, Px(110), Py(200), kRed));
}

TEST_F(RenderTest, StartAtQueuesOrderPanelsBeforeTheirDepths) {
  // Two popups: the one of lower depth has the later queue and draws on top.
  GameObject& a = Panel("a", 10);
  GameObject& b = Panel("b", 5);
  for (auto [obj, queue] : {std::pair{&a, 4000}, std::pair{&b, 4500}}) {
    auto* p = obj->GetComponent<UIPanel>();
    p->renderQueue = UIPanel::RenderQueue::StartAt;
    // Queue 4500 belongs to the panel of depth 5 and must win over 4000 at depth 10; sorting by
    // depth alone would show red.
    p->startingRenderQueue = queue;
  }
  Sprite(a, "red", 100, 200, 40, 40);
  Sprite(b, "", 100, 200, 40, 40, {0, 1, 0, 1});
  EXPECT_TRUE(At(Draw(), Px(100), Py(200), kGreen));
  // An automatic panel of a higher depth follows on after them.
  Sprite(Panel("c", 50), "", 100, 200, 40, 40, {0, 0, 1, 1});
  EXPECT_TRUE(At(Draw(), Px(100), Py(200), kBlue));
}

TEST_F(RenderTest, WidgetsDrawByDepthInsideTheirPanel) {
  GameObject& p = Panel("p", 0);
  UISprite& a = Sprite(p, "", 100, 200, 40, 40, {0, 0, 1, 1});
  UISprite& b = Sprite(p, "red", 100, 200, 40, 40);
  // Both sprites cover the same area. Swapping the order by changing one depth shows that neither
  // the order of creation nor the picture decides it.
  a.depth = 2;
  b.depth = 1;
  EXPECT_TRUE(At(Draw(), Px(100), Py(200), kBlue));
  a.depth = 0;
  EXPECT_TRUE(At(Draw(), Px(100), Py(200), kRed));
}

TEST_F(RenderTest, PanelAlphaMultipliesTheWidgetsAlpha) {
  GameObject& p = Panel("p", 0);
  p.GetComponent<UIPanel>()->alpha = 0.5f;
  UISprite& s = Sprite(p, "red", 100, 200, 40, 40);
  s.color.a = 0.5f;
  const Rgb px = Pixel(Draw(), Px(100), Py(200));
  // 0.5 * 0.5 = 0.25, and a quarter of 255 is about 64 over the black background.
  EXPECT_NEAR(px.r, 64, 4);  // a quarter of red over black
  p.SetActive(false);
  EXPECT_TRUE(At(Draw(), Px(100), Py(200), kBlack));
}

TEST_F(RenderTest, AFilledSpriteShowsOnlyItsFill) {
  UISprite& s = Sprite(Panel("p", 0), "red", 100, 200, 100, 40);
  s.type = UISprite::Type::Filled;
  s.fillDirection = UISprite::FillDirection::Horizontal;
  // The sprite is 100 wide around x 100, so it starts at 50, and 30 percent of it ends at 80. The
  // checks at 70 and 90 lie on either side of that end.
  s.fillAmount = 0.3f;  // x 50..80
  SDL_Surface* out = Draw();
  EXPECT_TRUE(At(out, Px(70), Py(200), kRed));
  EXPECT_TRUE(At(out, Px(90), Py(200), kBlack));
}

// Draws frames with one renderer kept, as the game does.
struct KeptRenderer {
  // The three members are made in the order they are declared, and each needs the one before it:
  // the renderer draws into the surface and the UI renderer draws through the renderer.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  render::UIRenderer ui{renderer};
  ~KeptRenderer() {
    // The textures belong to the SDL renderer, so they are dropped while it still exists; the
    // surface goes last because the renderer draws into it.
    ui.DropTextures();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  render::UIRenderer::Stats Draw(World& world) { return ui.Draw(world, render::ViewCamera(540, 960)); }
};

TEST_F(RenderTest, SpritesMadeAtTheirSizeLookAsDrawnDirectly) {
  // A 16 x 16 picture: its left half opaque red, its right half half-transparent blue.
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(pic, nullptr, SDL_MapRGBA(pic->format, 255, 0, 0, 255));
  SDL_Rect right{8, 0, 8, 16};
  SDL_FillRect(pic, &right, SDL_MapRGBA(pic->format, 0, 0, 255, 128));
  ASSERT_EQ(IMG_SavePNG(pic, (dir.path() + "/sprites/halves.png").c_str()), 0);
  SDL_FreeSurface(pic);
  GameObject& p = Panel("p", 0);
  Sprite(p, "", 270, 480, 540, 960, {0, 1, 0, 1}).depth = 0;  // green ground
  UISprite& s = Sprite(p, "halves", 100, 200, 40, 40);
  s.depth = 1;
  // One renderer serves all rows, so later frames may use pictures it made for earlier ones, and a
  // stale one would show.
  KeptRenderer target;
  // Each row: what changes before the frame, then the colours at the left and right halves.
  struct Row {
    const char* what;
    std::function<void()> change;
    Rgb left, right;
  };
  // The right half has alpha 128, so over green it gives about 127 green and 128 blue. With the
  // sprite at half alpha it falls to 64, which leaves 191 green and 64 blue. The tint halves red
  // only, so the blue half stays as it was.
  const Row rows[] = {
      {"first frame", [] {}, kRed, {0, 127, 128}},
      {"the same again", [] {}, kRed, {0, 127, 128}},
      {"tinted", [&] { s.color = {0.5f, 1, 1, 1}; }, {128, 0, 0}, {0, 127, 128}},
      {"half faded", [&] { s.color = {1, 1, 1, 0.5f}; }, {128, 128, 0}, {0, 191, 64}},
      {"larger", [&] { s.color = {1, 1, 1, 1}; s.width = s.height = 60; }, kRed, {0, 127, 128}},
  };
  for (const Row& r : rows) {
    r.change();
    target.Draw(world);
    // A quarter of the width leads from the centre to the middle of each half: 10 units for a
    // width of 40, and 15 for 60.
    const int half = static_cast<int>(s.width / 4);
    EXPECT_TRUE(At(target.surface, Px(100 - static_cast<float>(half)), Py(200), r.left)) << r.what;
    EXPECT_TRUE(At(target.surface, Px(100 + static_cast<float>(half)), Py(200), r.right)) << r.what;
    // Two units above the sprite's upper edge the ground must show, so a picture made too large is
    // noticed.
    EXPECT_TRUE(At(target.surface, Px(100), Py(200 + s.height / 2 + 2), kGreen)) << r.what;
  }

  // A size that changes in every frame (a tweened scale) keeps no more than the last two.
  render::UIRenderer::Stats stats;
  for (int i = 0; i < 20; ++i) {
    s.width = s.height = 40.f + static_cast<float>(i);
    stats = target.Draw(world);
  }
  // Twenty sizes were drawn. If old ones were never dropped, the count would grow with each frame.
  EXPECT_LE(stats.sizedPictures, 3);
}

TEST_F(RenderTest, ASlicedSpriteWithoutItsCentreShowsWhatLiesUnderIt) {
  GameObject& p = Panel("p", 0);
  Sprite(p, "", 270, 480, 540, 960, {0, 0, 1, 1}).depth = 0;  // blue ground
  UISprite& frame = Sprite(p, "red", 200, 300, 200, 100);
  frame.depth = 1;
  frame.type = UISprite::Type::Sliced;
  frame.border = {4, 4, 4, 4};
  // The frame covers x 100 to 300 and y 250 to 350 with borders of 4. So x 102 and y 348 lie in
  // the border, the middle must show the ground, and x 90 is outside.
  frame.fillCenter = false;
  KeptRenderer target;
  // The second frame must look like the first, although the sliced picture now exists and is only
  // copied.
  for (int i = 0; i < 2; ++i) {  // made, then copied
    target.Draw(world);
    EXPECT_TRUE(At(target.surface, Px(200), Py(300), kBlue)) << "frame " << i;
    EXPECT_TRUE(At(target.surface, Px(102), Py(300), kRed)) << "frame " << i;
    EXPECT_TRUE(At(target.surface, Px(200), Py(348), kRed)) << "frame " << i;
    EXPECT_TRUE(At(target.surface, Px(90), Py(300), kBlue)) << "frame " << i;
  }
}

// How many pixels of two pictures of the same size differ by more than `tolerance` in a channel.
int DifferentPixels(SDL_Surface* a, SDL_Surface* b, int tolerance = 0) {
  // The loops run over the size of the first picture, so the second must not be smaller. A pixel
  // counts once, however many of its channels differ.
  int differ = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) {
      const Rgb p = Pixel(a, x, y), q = Pixel(b, x, y);
      if (!IsColour(p, q, tolerance)) ++differ;
    }
  return differ;
}

// Asks the function for the mapped colour of each pixel and saves the result as a PNG. Filling a
// surface writes the value without blending, so the alpha arrives in the file as given. The
// assertion inside needs a void function, and a failure leaves only this helper, not the test that
// called it.
void SavePicture(const std::string& path, int w, int h, const std::function<Uint32(SDL_PixelFormat*, int, int)>& at) {
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      SDL_Rect px{x, y, 1, 1};
      SDL_FillRect(pic, &px, at(pic->format, x, y));
    }
  ASSERT_EQ(IMG_SavePNG(pic, path.c_str()), 0);
  SDL_FreeSurface(pic);
}

TEST_F(RenderTest, TheBackdropShowsWhatItsSpritesShowNowAfterEachChange) {
  // Rays: half-transparent stripes with empty space between them.
  SavePicture(dir.path() + "/sprites/rays.png", 300, 300, [](SDL_PixelFormat* f, int x, int y) {
    // Stripes 14 pixels wide repeat every 60 and lean by one pixel in three rows. Their alpha
    // rises from 60 at the top to 209 at the bottom, so a wrong offset changes the result.
    return (x + y / 3) % 60 < 14 ? SDL_MapRGBA(f, 255, 250, 200, static_cast<Uint8>(60 + y / 2))
                                 : SDL_MapRGBA(f, 0, 0, 0, 0);
  });
  GameObject& p = Panel("p", 0);
  Sprite(p, "", 270, 480, 540, 960, {0, 0.4f, 0.2f, 1}).depth = 0;  // the ground
  UISprite& rays = Sprite(p, "rays", 200, 500, 300, 300, {1, 1, 1, 0.6f});
  rays.depth = 1;
  UISprite& red = Sprite(p, "red", 300, 300, 64, 40);
  red.depth = 2;
  UISprite& plate = Sprite(p, "", 150, 150, 80, 30, {0.9f, 0.8f, 0.1f, 1});
  plate.depth = 3;
  // Above the backdrop: a label ends the run of plain copies.
  GameObject& top = Panel("top", 1);
  auto& label = top.AddChild("label").AddComponent<UILabel>();
  label.text = "12,345";
  label.fontSize = 24;
  label.width = 200;
  label.height = 40;
  label.gameObject().localPosition = {270, 800, 0};

  KeptRenderer target;
  auto settle = [&] {
    render::UIRenderer::Stats stats;
    // Draws one frame more than the settle count with nothing changed, and returns the numbers of
    // the last frame, by which time the backdrop has been made.
    for (int i = 0; i <= render::UIRenderer::kBackdropSettleFrames; ++i) stats = target.Draw(world);
    return stats;
  };
  // The ground, the rays, the red picture and the plate. The label above them is not part of the
  // backdrop.
  ASSERT_EQ(settle().backdropWidgets, 4);
  // Each change, drawn at once (the backdrop given up) and once settled again (made anew), looks
  // as a renderer that has drawn nothing before draws it.
  struct Row {
    const char* what;
    std::function<void()> change;
  };
  // The changes add up, as no row undoes the one before it except where a sprite is shown again.
  const Row rows[] = {
      {"moved",
       [&] {
         red.gameObject().localPosition = {320, 310, 0};
       }},
      {"recoloured",
       [&] {
         plate.color = {0.2f, 0.3f, 0.9f, 1};
       }},
      {"faded further", [&] { rays.color.a = 0.35f; }},
      {"another picture", [&] { red.spriteName = "rays"; }},
      {"resized", [&] { plate.width = 120; }},
      {"hidden", [&] { red.gameObject().SetActive(false); }},
      {"shown again", [&] { red.gameObject().SetActive(true); }},
      {"a sprite more below", [&] { Sprite(p, "red", 100, 600, 50, 50).depth = 1; }},
      {"the ground faded", [&] { p.GetComponent<UIPanel>()->alpha = 0.5f; }},
  };
  for (const Row& r : rows) {
    r.change();
    // The first pass looks at the very next frame after the change, the second at a frame drawn
    // once the backdrop exists again. Both have to match, since they take different paths through
    // the renderer.
    for (int pass = 0; pass < 2; ++pass) {
      const render::UIRenderer::Stats stats = pass == 0 ? target.Draw(world) : settle();
      if (pass == 1) {
        // The number of widgets differs from row to row, for example when one is hidden. The lower
        // limit only makes sure that the second pass really tests a backdrop.
        EXPECT_GE(stats.backdropWidgets, 2) << r.what;
      }
      SDL_Surface* fresh = Draw();
      ASSERT_NE(fresh, nullptr);
      // No tolerance: drawing from the backdrop must round exactly as drawing the sprites one by
      // one does.
      EXPECT_EQ(DifferentPixels(target.surface, fresh), 0) << r.what << (pass == 0 ? ", at once" : ", settled");
    }
  }
}

TEST_F(RenderTest, AKeptFrameShowsAfterEachChangeWhatAFrameDrawnWholeShows) {
  // A board: the ground, a large half-transparent layer (drawn faded), pictures with empty
  // corners lying over each other, a turned picture (triangles), a picture larger than is ever
  // made at its size (a scaled copy), a label and a clipped panel.
  SavePicture(dir.path() + "/sprites/rays.png", 300, 300, [](SDL_PixelFormat* f, int x, int y) {
    return (x + y / 3) % 60 < 14 ? SDL_MapRGBA(f, 255, 250, 200, static_cast<Uint8>(60 + y / 2))
                                 : SDL_MapRGBA(f, 0, 0, 0, 0);
  });
  SavePicture(dir.path() + "/sprites/blob.png", 64, 64, [](SDL_PixelFormat* f, int x, int y) {
    // A disc of radius 30 with a half-transparent rim outside radius 26 and empty corners, so
    // whatever lies below shows through in part.
    const int dx = x - 32, dy = y - 32, d2 = dx * dx + dy * dy;
    if (d2 > 30 * 30) return SDL_MapRGBA(f, 0, 0, 0, 0);
    return SDL_MapRGBA(f, static_cast<Uint8>(4 * x), 90, static_cast<Uint8>(4 * y), d2 > 26 * 26 ? 120 : 255);
  });
  SavePicture(dir.path() + "/sprites/stripes.png", 32, 32, [](SDL_PixelFormat* f, int x, int) {
    // Four opaque columns alternate with four see-through ones, which makes a shift by a pixel
    // visible.
    return x % 8 < 4 ? SDL_MapRGBA(f, 250, 250, 250, 255) : SDL_MapRGBA(f, 20, 20, 200, 160);
  });
  GameObject& p = Panel("p", 0);
  // At 900 units high it covers y 30 to 930, which leaves the clear colour visible in a strip of
  // 30 rows at the top and at the bottom.
  UISprite& ground = Sprite(p, "", 270, 480, 540, 900, {0, 0.4f, 0.2f, 1});  // the clear colour above and below
  ground.depth = 0;
  UISprite& rays = Sprite(p, "rays", 200, 500, 300, 300, {1, 1, 1, 0.45f});
  rays.depth = 1;
  // It reaches from x -2050 to 50, so only about 50 columns of this very large picture are on the
  // screen.
  UISprite& huge = Sprite(p, "stripes", -1000, 300, 2100, 2100, {1, 1, 1, 0.5f});
  huge.depth = 2;
  std::vector<UISprite*> blobs;
  for (int i = 0; i < 12; ++i) {
    // Four columns 40 apart and three rows 45 apart with pictures of 110, so neighbours overlap
    // and a change to one touches several others above and below it.
    blobs.push_back(&Sprite(p, "blob", 120.f + static_cast<float>(i % 4) * 40, 300.f + static_cast<float>(i / 4) * 45, 110, 110));
    blobs.back()->depth = 3 + i;
  }
  UISprite& turned = Sprite(p, "stripes", 400, 700, 90, 60);
  turned.depth = 20;
  turned.gameObject().localEulerAngles = {0, 0, 30};
  auto& label = p.AddChild("label").AddComponent<UILabel>();
  label.text = "1,234";
  label.fontSize = 24;
  label.width = 200;
  label.height = 40;
  label.depth = 21;
  label.gameObject().localPosition = {270, 850, 0};
  GameObject& window = Panel("window", 1);
  auto* clip = window.GetComponent<UIPanel>();
  clip->clipping = true;
  clip->baseClipRegion = {400, 200, 120, 120};
  // The clip covers x 340 to 460 and this picture 345 to 455, so it fits at first. Moved by 30 it
  // reaches 485 and is cut at 460, until the clip itself moves.
  UISprite& inWindow = Sprite(window, "blob", 400, 200, 110, 110);

  KeptRenderer target;
  render::UIRenderer::Stats stats = target.Draw(world);
  ASSERT_EQ(stats.redrawnPixels, 540 * 960);  // the first frame is drawn whole
  // What each row's frame draws afresh.
  enum class Drawn { Nothing, Little, Some, Whole };
  struct Row {
    const char* what;
    std::function<void()> change;
    Drawn drawn;
  };
  // The order of the rows matters, as each depends on the frames before it. Two busy frames in a
  // row make the renderer draw the next three calm frames whole, and only then do small changes
  // cost little again. One busy frame between calm ones does not have this effect, which the later
  // rows show.
  const Row rows[] = {
      {"nothing", [] {}, Drawn::Nothing},
      {"moved a step", [&] { blobs[5]->gameObject().localPosition.x += 5; }, Drawn::Little},
      {"moved by a fraction", [&] { blobs[6]->gameObject().localPosition.y += 0.4f; }, Drawn::Little},
      {"moved under the others",
       [&] {
         blobs[0]->gameObject().localPosition = {200, 340, 0};
       },
       Drawn::Little},
      {"faded", [&] { blobs[7]->color.a = 0.5f; }, Drawn::Little},
      {"another picture", [&] { blobs[8]->spriteName = "stripes"; }, Drawn::Little},
      {"hidden", [&] { blobs[9]->gameObject().SetActive(false); }, Drawn::Little},
      {"shown again", [&] { blobs[9]->gameObject().SetActive(true); }, Drawn::Little},
      {"one more between them", [&] { Sprite(p, "blob", 150, 380, 110, 110).depth = 8; }, Drawn::Little},
      {"turned a little", [&] { turned.gameObject().localEulerAngles.z = 33; }, Drawn::Little},
      {"the scaled picture moved", [&] { huge.gameObject().localPosition.x += 3; }, Drawn::Some},
      {"most of the frame changed",
       [&] {
         ground.color = {0.1f, 0.5f, 0.2f, 1};
       },
       Drawn::Whole},
      {"and changed again",
       [&] {
         ground.color = {0, 0.4f, 0.2f, 1};
       },
       Drawn::Whole},
      {"calm after busy ones: drawn whole onto the target", [] {}, Drawn::Whole},
      {"calm again: still drawn whole", [&] { blobs[4]->gameObject().localPosition.x += 5; }, Drawn::Whole},
      {"calm a third time: the kept frame made whole", [] {}, Drawn::Whole},
      {"new text", [&] { label.text = "1,240"; }, Drawn::Little},
      {"moved inside the clip", [&] { inWindow.gameObject().localPosition.x += 30; }, Drawn::Little},
      {"the clip moved", [&] { clip->baseClipRegion.x += 20; }, Drawn::Little},
      {"the layer below faded: a busy frame between calm ones", [&] { rays.color.a = 0.3f; }, Drawn::Whole},
      {"calm again: the kept frame was kept", [&] { label.text = "1,250"; }, Drawn::Little},
      {"the clear colour changed",
       [&] {
         target.ui.clearColor = {0.2f, 0, 0, 1};
       },
       Drawn::Whole},
  };
  for (const Row& r : rows) {
    r.change();
    stats = target.Draw(world);
    // A new renderer has no kept frame and must draw everything, so it gives the picture that the
    // kept one has to match.
    KeptRenderer fresh;
    // The clear colour belongs to the renderer and not to the world, so it is carried over by
    // hand; the last row depends on it.
    fresh.ui.clearColor = target.ui.clearColor;
    ASSERT_EQ(fresh.Draw(world).redrawnPixels, 540 * 960);
    EXPECT_EQ(DifferentPixels(target.surface, fresh.surface, 0), 0) << r.what;
    // The picture alone would also match if everything were redrawn each time, so the amount of
    // work is checked too. The limit for a small change is a quarter of the frame, 129,600 pixels.
    switch (r.drawn) {
      case Drawn::Nothing: EXPECT_EQ(stats.redrawnPixels, 0) << r.what; break;
      case Drawn::Little:
        EXPECT_GT(stats.redrawnPixels, 0) << r.what;
        EXPECT_LT(stats.redrawnPixels, 540 * 960 / 4) << r.what;
        break;
      case Drawn::Some:
        EXPECT_GT(stats.redrawnPixels, 0) << r.what;
        EXPECT_LT(stats.redrawnPixels, 540 * 960) << r.what;
        break;
      case Drawn::Whole: EXPECT_EQ(stats.redrawnPixels, 540 * 960) << r.what; break;
    }
  }
}

TEST_F(RenderTest, AFadedPictureWrittenOverShowsNothingOfTheOneBefore) {
  // Two large pictures of one size: a full square, and a ring with empty corners and centre.
  SavePicture(dir.path() + "/sprites/square.png", 256, 256, [](SDL_PixelFormat* f, int x, int y) {
    return SDL_MapRGBA(f, 240, static_cast<Uint8>(x), static_cast<Uint8>(y), 200);
  });
  SavePicture(dir.path() + "/sprites/ring.png", 256, 256, [](SDL_PixelFormat* f, int x, int y) {
    const int dx = x - 128, dy = y - 128, d2 = dx * dx + dy * dy;
    // Only the band between radius 60 and 120 has colour. Remains of the full square would show in
    // the centre and the corners.
    return d2 > 120 * 120 || d2 < 60 * 60 ? SDL_MapRGBA(f, 0, 0, 0, 0) : SDL_MapRGBA(f, 20, 200, 90, 230);
  });
  GameObject& p = Panel("p", 0);
  Sprite(p, "", 270, 480, 540, 960, {0.3f, 0.3f, 0.6f, 1}).depth = 0;
  UISprite& s = Sprite(p, "square", 270, 480, 256, 256, {1, 1, 1, 0.5f});
  s.depth = 1;
  KeptRenderer target;
  target.Draw(world);  // the square made at its fade
  // Both pictures have the same size, so the space made for one can be used again for the other.
  s.spriteName = "ring";
  target.Draw(world);  // the ring made at its fade; the square's picture dropped next frame
  s.color.a = 0.6f;
  target.Draw(world);  // the ring made again at another fade, over the square's picture
  KeptRenderer fresh;
  fresh.Draw(world);
  EXPECT_EQ(DifferentPixels(target.surface, fresh.surface), 0);
  // The middle lies inside the ring's hole, and the ground there is 0.3 * 255 = 77 and 0.6 * 255 =
  // 153.
  EXPECT_TRUE(At(target.surface, 270, 480, {77, 77, 153}));  // the ring's empty centre shows the ground
}

TEST_F(RenderTest, PiecesFadesAndFillsLookAsPlainCopiesOfThePicture) {
  // A picture with empty corners and a hole, half of it half-transparent; a one-colour dim.
  SavePicture(dir.path() + "/sprites/blob.png", 260, 260, [](SDL_PixelFormat* f, int x, int y) {
    const int dx = x - 130, dy = y - 130, d2 = dx * dx + dy * dy;
    if (d2 > 120 * 120 || d2 < 20 * 20) return SDL_MapRGBA(f, 0, 0, 0, 0);
    // The right half's alpha follows the row, so it covers nearly the whole range from clear to
    // opaque in one picture.
    return x < 130 ? SDL_MapRGBA(f, 250, 40, 40, 255) : SDL_MapRGBA(f, 30, 60, 250, static_cast<Uint8>(y % 256));
  });
  SavePicture(dir.path() + "/sprites/dim.png", 20, 20,
              [](SDL_PixelFormat* f, int, int) { return SDL_MapRGBA(f, 10, 20, 30, 200); });
  struct Row {
    const char* what;
    const char* picture;
    float x, y, w, h;
    Color color;
    int tolerance;  // a copy made at its fade is blended with other rounding: a channel may differ by 2
  };
  // Positions with fractions test how edges are rounded: 200.3 - 130 = 70.3 becomes column 70. The
  // second row starts at -69.4, so its left part lies off the screen.
  const Row rows[] = {
      {"as it is", "blob", 200.3f, 400.7f, 260, 260, {1, 1, 1, 1}, 0},
      {"cut by the left edge", "blob", 60.6f, 400, 260, 260, {1, 1, 1, 1}, 0},
      {"faded and tinted", "blob", 200, 400, 260, 260, {1, 0.5f, 0.8f, 0.45f}, 2},
      {"a dim over the screen", "dim", 270, 480, 4000, 4000, {0, 0, 0, 0.45f}, 0},
      {"a dim at its size", "dim", 100, 100, 20, 20, {1, 0.5f, 1, 0.7f}, 0},
  };
  GameObject& p = Panel("p", 0);
  Sprite(p, "", 270, 480, 540, 960, {0.3f, 0.6f, 0.3f, 1}).depth = 0;
  UISprite& s = Sprite(p, "blob", 0, 0, 1, 1);
  s.depth = 1;
  // Each row with frames kept and with each frame drawn whole onto the target.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Row& r : rows) {
    s.spriteName = r.picture;
    s.gameObject().localPosition = {r.x, r.y, 0};
    s.width = r.w;
    s.height = r.h;
    s.color = r.color;
    // A new renderer for each row, so no picture made for an earlier one can be used here.
    KeptRenderer target;
    target.ui.keepFrames = pass == 0;
    target.Draw(world);
    SDL_Surface* drawn = target.surface;

    // The same with SDL alone: the ground, then the whole picture copied with its tint and fade.
    SDL_Surface* plain = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(plain);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // The ground's 0.3 and 0.6 as bytes: 76.5 is rounded up to 77, and 153 is exact.
    SDL_SetRenderDrawColor(renderer, 77, 153, 77, 255);
    SDL_RenderFillRect(renderer, nullptr);
    SDL_Surface* pic = IMG_Load((dir.path() + "/sprites/" + r.picture + ".png").c_str());
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(pic, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, argb);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // Rounds to the nearest byte: 0.45 * 255 = 114.75 gives 115, where cutting off would give 114
    // and a slightly different fade.
    auto byte = [](float v) { return static_cast<Uint8>(std::lround(v * 255)); };
    SDL_SetTextureColorMod(tex, byte(r.color.r), byte(r.color.g), byte(r.color.b));
    SDL_SetTextureAlphaMod(tex, byte(r.color.a));
    // SDL wants the upper left corner with y downwards, hence 960 - y - h / 2. The casts cut
    // towards zero, so -69.4 becomes -69.
    const SDL_Rect at{static_cast<int>(r.x - r.w / 2), static_cast<int>(960 - r.y - r.h / 2), static_cast<int>(r.w),
                      static_cast<int>(r.h)};
    SDL_RenderCopy(renderer, tex, nullptr, &at);
    EXPECT_EQ(DifferentPixels(drawn, plain, r.tolerance), 0) << r.what << (pass == 0 ? ", kept" : ", whole");
    // The texture goes before the renderer that made it, and the renderer before the surface it
    // draws into.
    SDL_DestroyTexture(tex);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(pic);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(plain);
    }
  }
}

TEST_F(RenderTest, AMissingSpriteDrawsAPlaceholderAndIsReportedOnce) {
  Sprite(Panel("p", 0), "no_such_picture", 100, 200, 40, 40);
  Draw();
  // Drawn a second time so that a report made in each frame would be counted twice below.
  SDL_Surface* s = Draw();
  const Rgb corner = Pixel(s, Px(85), Py(215));
  EXPECT_TRUE(IsColour(corner, {255, 0, 255}) || IsColour(corner, kBlack));
  // Exactly one of the two upper corners is magenta, so the placeholder has a pattern and is not a
  // plain square.
  EXPECT_TRUE(IsColour(Pixel(s, Px(85), Py(215)), {255, 0, 255}) != IsColour(Pixel(s, Px(115), Py(215)), {255, 0, 255}));
  int reports = 0;
  for (const auto& line : Log::TakeCaptured())
    if (line.find("no_such_picture") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
}

TEST_F(RenderTest, AWideWindowShowsTheDesignAreaCentred) {
  Sprite(Panel("p", 0), "red", 270, 480, 40, 40);
  SDL_Surface* s = Draw(1920, 1080);  // 1.125 pixels per unit
  // The height decides the scale, 1080 / 960 = 1.125. The sprite's 40 units become 45 pixels, 22.5
  // on each side of the centre, so 20 pixels to the right is inside and 25 is outside.
  EXPECT_TRUE(At(s, 960, 540, kRed));
  EXPECT_TRUE(At(s, 960 + 20, 540, kRed));
  EXPECT_TRUE(At(s, 960 + 25, 540, kBlack));
}

TEST_F(RenderTest, AScreenshotIsAPngOfTheFrame) {
  Sprite(Panel("p", 0), "red", 100, 200, 40, 40);
  const std::string path = dir.File("shot.png");
  ASSERT_TRUE(render::Screenshot(world, path).ok());
  SDL_Surface* raw = IMG_Load(path.c_str());
  ASSERT_NE(raw, nullptr);
  // Pixel reads four bytes at a time, while a loaded PNG may have another layout, so it is
  // converted first.
  SDL_Surface* png = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  EXPECT_EQ(png->w, 540);
  EXPECT_EQ(png->h, 960);
  EXPECT_TRUE(At(png, Px(100), Py(200), kRed));
  SDL_FreeSurface(png);
}

TEST_F(RenderTest, AScreenshotIntoAMissingFolderFailsAndWritesNothing) {
  const auto st = render::Screenshot(world, dir.File("no/such/folder/shot.png"));
  EXPECT_FALSE(st.ok());
  // Checks the first missing folder and not just the file, so creating folders on the way would be
  // noticed as well.
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

// --- text ---

class RenderTextTest : public RenderTest {
 protected:
  // Each call makes its own panel and a label 500 by 60 units centred at x 270. The text is left
  // in the default colour, which the tests look for as nearly white.
  UILabel& Label(const std::string& text, float y) {
    GameObject& o = Panel("labels", 0).AddChild("label");
    o.localPosition = {270, y, 0};
    auto& l = o.AddComponent<UILabel>();
    l.text = text;
    l.fontSize = 40;
    l.width = 500;
    l.height = 60;
    return l;
  }
  // Pixels in the label's box that match a test.
  template <class F>
  int Count(SDL_Surface* s, const UILabel& l, F f) {
    // The label's upper edge has the smaller pixel row, so the loop runs from y1 to y0. Px and Py
    // fit a 540 x 960 picture only, and the label must lie inside it, as Pixel does not check its
    // point.
    const UIRectF r = l.worldRect();
    int n = 0;
    for (int y = Py(r.y1); y <= Py(r.y0); ++y)
      for (int x = Px(r.x0); x < Px(r.x1); ++x)
        if (f(Pixel(s, x, y))) ++n;
    return n;
  }
};

TEST_F(RenderTextTest, EveryScriptHasAFace) {
  render::FontLibrary& fonts = render::FontLibrary::Get();
  ASSERT_TRUE(fonts.available());
  for (auto script : {render::Script::Latin, render::Script::Korean, render::Script::Japanese, render::Script::Thai})
    EXPECT_FALSE(fonts.FaceFile(script, false).empty()) << static_cast<int>(script);
}

TEST_F(RenderTextTest, TextOfEachScriptDrawsGlyphs) {
  const char* texts[] = {"Puff 12", "퍼프", "ปุยฝ้าย", "パフ"};
  std::vector<UILabel*> labels;
  // The labels stand 150 units apart and are 60 high, so no count can include pixels of a
  // neighbour.
  for (int i = 0; i < 4; ++i) labels.push_back(&Label(texts[i], 200.f + 150.f * static_cast<float>(i)));
  SDL_Surface* s = Draw();
  for (int i = 0; i < 4; ++i)
    EXPECT_GT(Count(s, *labels[static_cast<size_t>(i)], [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }), 40)
        << texts[i];
}

TEST_F(RenderTextTest, MarkupColoursTheirPiece) {
  // The first mark switches to red and [-] returns to the label's own colour, so both colours must
  // appear in one line.
  UILabel& l = Label("[FF0000]AAAA[-]BBBB", 480);
  SDL_Surface* s = Draw();
  const int red = Count(s, l, [](Rgb p) { return p.r > 200 && p.g < 60 && p.b < 60; });
  const int white = Count(s, l, [](Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; });
  EXPECT_GT(red, 40);
  EXPECT_GT(white, 40);
}

TEST_F(RenderTextTest, AnOutlineDrawsAroundTheGlyphs) {
  UILabel& l = Label("Outline", 480);
  // Black text on a black background: the yellow pixels counted below can come from the outline
  // alone.
  l.color = {0, 0, 0, 1};
  l.effectStyle = UILabel::Effect::Outline;
  l.effectColor = {1, 1, 0, 1};
  l.effectDistance = {2, 2};
  SDL_Surface* s = Draw();
  EXPECT_GT(Count(s, l, [](Rgb p) { return p.r > 200 && p.g > 200 && p.b < 60; }), 40);
}

TEST_F(RenderTextTest, ShrinkingUsesTheRealFontSizes) {
  UILabel& l = Label("A rather long line of text for a small box", 480);
  l.width = 200;
  l.height = 50;
  // Without wrapping, the line can fit the 200 units only by using a smaller font.
  l.multiLine = false;
  EXPECT_LT(l.layout().fontSize, 40);
  // The small extra allows for float rounding in the measured width.
  EXPECT_LE(l.layout().lineWidths.at(0), 200.01f);
  l.overflowMethod = UIOverflow::ResizeFreely;
  // In this mode the font keeps its size and the label grows instead. Asking for the layout is
  // what updates the width, so this line has to come before the width is checked.
  EXPECT_EQ(l.layout().fontSize, 40);
  EXPECT_GT(l.width, 200);
}

}  // namespace
}  // namespace fw::engine
