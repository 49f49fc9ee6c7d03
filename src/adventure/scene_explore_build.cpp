// The adventure scene's objects and their layout. The scene's root sits at the centre of the
// design area; the run layer (obj_anchor) has its origin at the design area's bottom-left corner,
// so the course uses the run's own coordinates: y = 0 at the floor, 960 at the ceiling.
#include "adventure/run_popups.h"
#include "adventure/scene_explore.h"
#include "core/ui_build.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"

namespace fw {

using engine::GameObject;
using engine::Vec2;
using TYPE = ObjectPoolMrg::TYPE;

namespace {

struct ExploreLayout {
  static constexpr Vec2 kAnchorAt{-270, -480};
  static constexpr Vec2 kHpBar{300, 44};
  static constexpr Vec2 kHpFill{248, 22};
  static constexpr float kDistanceX = -150;
  static constexpr Vec2 kPauseAt{222, 446};
  static constexpr Vec2 kPauseButton{72, 72};
  static constexpr float kCounterY = 120;
  // Drawing depths of the run layer, back to front.
  static constexpr int kSky = -5, kBigMountain = 10, kMiddleMountain = 20, kBackStrip = 30, kFrontStrip = 40;
  static constexpr int kAlarm = 180, kHud = 200;
  // Mountains are narrower than 546 units, so that one has left the screen before the manager takes
  // it back (1,200 units left of its place, which is 654 units right of the floor's start).
  static constexpr Vec2 kBigMountain_{520, 240};
  static constexpr Vec2 kMiddleMountain_{400, 158};
  static constexpr int kBigMountains = 3, kMiddleMountains = 4;
  // The two strips of a band stand half the band's length apart (the band wraps every 1,741 units).
  static constexpr float kStripSpacing = (-109.f - -1850.f) / 2;
};

GameObject& BonusTemplate(GameObject& parent, const char* sprite, float radius) {
  GameObject& obj = parent.AddChild(sprite);
  auto& s = obj.AddComponent<engine::UISprite>();
  s.spriteName = sprite;
  s.MakePixelPerfect();
  auto& coll = obj.AddComponent<engine::CircleCollider2D>();
  coll.radius = radius;
  coll.isTrigger = true;
  auto& bonus = obj.AddComponent<Cell_Bonus>();
  bonus.coll = &coll;
  bonus.sprite_bonus = &s;
  return obj;
}

GameObject& BrickTemplate(GameObject& parent) {
  GameObject& obj = parent.AddChild("brick");
  auto& s = obj.AddComponent<engine::UISprite>();
  s.spriteName = "brick";
  s.type = engine::UISprite::Type::Tiled;
  s.pivot = engine::UIWidget::Pivot::Bottom;
  s.MakePixelPerfect();
  auto& coll = obj.AddComponent<engine::BoxCollider2D>();
  coll.isTrigger = true;
  auto& brick = obj.AddComponent<Cell_Brick>();
  brick.sprite = &s;
  brick.coll = &coll;
  brick.SetHeight(s.height);
  return obj;
}

GameObject& CrowTemplate(GameObject& parent) {
  GameObject& obj = parent.AddChild("crow");
  auto& s = obj.AddComponent<engine::UISprite>();
  s.spriteName = "crow";
  s.MakePixelPerfect();
  s.flip = engine::UISprite::Flip::Horizontally;  // the pictures look right; a crow flies left
  auto& coll = obj.AddComponent<engine::CircleCollider2D>();
  coll.radius = 34;
  coll.isTrigger = true;
  auto& crow = obj.AddComponent<Enemy_Object>();
  crow.coll = &coll;
  crow.sprite = &s;
  crow.frames = {"crow_1", "crow_2"};
  return obj;
}

GameObject& PlaneTemplate(GameObject& parent) {
  GameObject& obj = parent.AddChild("paperplane");
  auto& s = obj.AddComponent<engine::UISprite>();
  s.spriteName = "paperplane";
  s.MakePixelPerfect();
  // The plane's wedge, nose to the left.
  auto& coll = obj.AddComponent<engine::PolygonCollider2D>();
  coll.points = {{-54, 4}, {50, -26}, {50, 28}};
  coll.isTrigger = true;
  auto& plane = obj.AddComponent<Enemy_Object>();
  plane.coll = &coll;
  return obj;
}

GameObject& Mountain(GameObject& parent, const std::string& name, const char* sprite, Vec2 size, int depth,
                     MountainType type, float lift = 0) {
  GameObject& obj = parent.AddChild(name);
  // The picture stands `lift` above the mountain's own place, so that its foot hides behind the
  // ground strips.
  GameObject& picture = ui::Child(obj, "picture", {0, lift});
  auto& s = picture.AddComponent<engine::UISprite>();
  s.spriteName = sprite;
  s.width = size.x;
  s.height = size.y;
  s.pivot = engine::UIWidget::Pivot::BottomLeft;
  s.depth = depth;
  auto& m = obj.AddComponent<Cell_Mountain>();
  m.type = type;
  return obj;
}

void BuildCourse(GameObject& anchor, Scene_Explore& scene) {
  GameObject& pools = anchor.AddChild("poolMrg");
  auto& poolMrg = pools.AddComponent<ObjectPoolMrg>();
  auto at = [&poolMrg](TYPE t) -> ObjectPoolMrg::Template& { return poolMrg.templates[static_cast<size_t>(t)]; };
  at(TYPE::COIN) = [](GameObject& p) -> GameObject& { return BonusTemplate(p, "coin", 21.5f); };
  at(TYPE::HEART) = [](GameObject& p) -> GameObject& { return BonusTemplate(p, "heart", 21.5f); };
  at(TYPE::LEAF) = [](GameObject& p) -> GameObject& { return BonusTemplate(p, "leaf_pickup", 21.5f); };
  at(TYPE::PUFF) = [](GameObject& p) -> GameObject& { return BonusTemplate(p, "1", 38.f); };
  at(TYPE::BRICK) = [](GameObject& p) -> GameObject& { return BrickTemplate(p); };
  at(TYPE::BIRD) = [](GameObject& p) -> GameObject& { return CrowTemplate(p); };
  at(TYPE::PLANE) = [](GameObject& p) -> GameObject& { return PlaneTemplate(p); };
  scene.poolMrg = &poolMrg;

  GameObject& mountains = anchor.AddChild("mountainMrg");
  auto& mountainMrg = mountains.AddComponent<MountainMrg>();
  mountains.localPosition = {654, 0, 0};
  for (int i = 0; i < ExploreLayout::kBigMountains; ++i)
    mountainMrg.pool_big.push_back(Mountain(mountains, "mountain_big", "mountain_big", ExploreLayout::kBigMountain_,
                                            ExploreLayout::kBigMountain, MountainType::BIG, 110)
                                       .ref());
  for (int i = 0; i < ExploreLayout::kMiddleMountains; ++i)
    mountainMrg.pool_middle.push_back(Mountain(mountains, "mountain_middle", "mountain_middle",
                                               ExploreLayout::kMiddleMountain_, ExploreLayout::kMiddleMountain,
                                               MountainType::MIDDLE, 90)
                                          .ref());
  auto strip = [&mountains](const char* name, const char* sprite, Vec2 size, int depth, float x) -> GameObject* {
    GameObject& o = Mountain(mountains, name, sprite, size, depth, MountainType::SMALL);
    o.localPosition.x = x;
    return &o;
  };
  const float d = ExploreLayout::kStripSpacing;
  mountainMrg.bottom_setB_0 = strip("bottom_setB_0", "ground_setB_0", {1080, 170}, ExploreLayout::kBackStrip, -800);
  mountainMrg.bottom_setB_1 = strip("bottom_setB_1", "ground_setB_1", {1080, 170}, ExploreLayout::kBackStrip, -800 + d);
  mountainMrg.bottom_setA_0 = strip("bottom_setA_0", "ground_setA_0", {1080, 120}, ExploreLayout::kFrontStrip, -654);
  mountainMrg.bottom_setA_1 = strip("bottom_setA_1", "ground_setA_1", {1080, 120}, ExploreLayout::kFrontStrip, -654 + d);
  scene.mountainMrg = &mountainMrg;

  GameObject& alarm = anchor.AddChild("obj_alarm");
  // The sign stands at the right edge where the crow will come in; its picture sits a little to the
  // left of that point so that all of it shows on the screen.
  ui::Sprite(alarm, "sign", "crow_alarm", {96, 96}, {-24, 0}, ExploreLayout::kAlarm);
  scene.obj_alarm = &alarm;
}

void BuildHud(GameObject& root, Scene_Explore& scene) {
  GameObject& hp = ui::Child(root, "obj_hp", {0, 550});
  ui::Sprite(hp, "hp_frame", "hp_bar_bg", ExploreLayout::kHpBar, {0, 0}, ExploreLayout::kHud);
  auto& fill = ui::Sprite(hp, "sprite_hp", "hp_bar_fill", ExploreLayout::kHpFill, {14, 0}, ExploreLayout::kHud + 1);
  fill.type = engine::UISprite::Type::Filled;
  fill.fillDirection = engine::UISprite::FillDirection::Horizontal;
  scene.obj_hp = &hp;
  scene.sprite_hp = &fill;
  scene.label_hp = &ui::OutlinedLabel(hp, "label_hp", "", 20, {240, 30}, {14, 0}, ExploreLayout::kHud + 2);

  auto& distance = ui::OutlinedLabel(root, "label_distance", "", 26, {200, 44}, {ExploreLayout::kDistanceX, 550},
                                     ExploreLayout::kHud + 2);
  ui::Sprite(distance.gameObject(), "plate", "distance_panel", {220, 56}, {0, 0}, ExploreLayout::kHud + 1);
  scene.label_distance = &distance;

  scene.label_counter = &ui::OutlinedLabel(root, "label_counter", "", 120, {240, 160}, {0, ExploreLayout::kCounterY},
                                           ExploreLayout::kHud + 3);

  ui::Button(root, "PauseGame", "btn_pause", ExploreLayout::kPauseButton, ExploreLayout::kPauseAt,
             [&scene] { scene.PauseGame(); }, ExploreLayout::kHud + 4);
}

}  // namespace

void BuildSceneExplore(engine::World& world) {
  GameObject& root = world.CreateObject("Scene_Explore");
  root.localPosition = {270, 480, 0};
  root.AddComponent<engine::UIPanel>();
  auto& scene = root.AddComponent<Scene_Explore>();
  root.AddComponent<Explore_BackKey>();
  ui::Sprite(root, "bg", "bg_explore", {540, 960}, {0, 0}, ExploreLayout::kSky);

  GameObject& anchor = ui::Child(root, "obj_anchor", ExploreLayout::kAnchorAt);
  scene.obj_anchor = &anchor;
  BuildCourse(anchor, scene);
  BuildHud(root, scene);

  scene.popup_startItem = &BuildPopupStartItem(root);
  scene.popup_pause = &BuildPopupPause(root);
  scene.popup_score = &BuildPopupScoreBoard(root);
}

}  // namespace fw
