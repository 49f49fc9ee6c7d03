/*
 * Checks 2D physics through a whole World: point and ray queries, trigger and collision begins,
 * sleeping bodies, attached bodies and the removal of colliders. The fixture builds objects from a
 * position, a collider and an optional body, and gives each a log component that writes down the
 * names it met, so a test can compare what both sides of a contact saw. Contacts appear only as
 * the world is stepped, while several tests query points straight after a change, without a step.
 * Expected results follow from box edges, which lie half a size from the object's position.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/world.h"

namespace fw::engine {
namespace {

// Keeps the names of the objects its own object began to touch, triggers apart from collisions.
// Names are appended and not merged, so a begin reported twice shows up as a second entry.
struct ContactLog : Behaviour {
  std::vector<std::string> triggers, collisions;
  bool destroyOther = false;
  void OnTriggerEnter2D(Collider2D& other) override {
    // The name is copied before the other object may be destroyed, so the record does not depend
    // on that object afterwards.
    triggers.push_back(other.gameObject().name);
    if (destroyOther) other.gameObject().Destroy();
  }
  void OnCollisionEnter2D(Collider2D& other) override { collisions.push_back(other.gameObject().name); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  // Builds an object ready for use: passing no body type leaves a bare collider, and FlushAwake
  // runs last, after position, size and trigger flag are set, so the object can be queried without
  // a step. The returned reference belongs to the world and must not be used once the object is
  // destroyed and a frame has run.
  GameObject& Box(const std::string& name, Vec2 at, Vec2 size, bool trigger, std::optional<BodyType> body) {
    GameObject& o = world.CreateObject(name);
    o.localPosition = {at.x, at.y, 0};
    if (body) o.AddComponent<Rigidbody2D>().bodyType = *body;
    auto& c = o.AddComponent<BoxCollider2D>();
    c.size = size;
    c.isTrigger = trigger;
    o.AddComponent<ContactLog>();
    world.FlushAwake();
    return o;
  }
  // Gives each frame exactly one fixed time step, so tests can count in physics steps whatever the
  // speed of the machine.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Frame(World::kFixedDeltaTime);
  }
  World world;
};

TEST_F(PhysicsTest, PointHitsFollowTheObject) {
  GameObject& cell = Box("cell", {100, 100}, {50, 50}, true, std::nullopt);
  auto& physics = world.physics();
  // A 50-unit box at (100, 100) covers 75 to 125 on both axes: (110, 120) is inside and (130, 100)
  // is 5 units outside.
  EXPECT_EQ(physics.OverlapPoint({110, 120}), cell.GetComponent<Collider2D>());
  EXPECT_EQ(physics.OverlapPoint({130, 100}), nullptr);
  // A ray with no direction and no length acts as a point test at its start.
  EXPECT_TRUE(physics.Raycast({90, 90}, {0, 0}));

  cell.localPosition = {300, 300, 0};  // moved by game code, no step in between
  // The box now covers 275 to 325, so the old point must miss and (310, 290) must hit although
  // nothing was stepped.
  EXPECT_EQ(physics.OverlapPoint({110, 120}), nullptr);
  EXPECT_NE(physics.OverlapPoint({310, 290}), nullptr);

  cell.localScale = {2, 2, 1};  // a scaled object has a larger collider after the next step
  Steps(1);
  // At scale 2 the box covers 250 to 350. The point at 340 tells the two sizes apart, as the
  // unscaled box ended at 325.
  EXPECT_NE(physics.OverlapPoint({340, 340}), nullptr);

  // The ray starts at x 0 and meets the left edge, 300 - 50 = 250, so the hit's x and its distance
  // are the same number.
  RaycastHit2D hit = physics.Raycast({0, 300}, {1, 0}, 1000);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.point.x, 250, 0.5);
  EXPECT_NEAR(hit.distance, 250, 0.5);
  EXPECT_FALSE(physics.Raycast({0, 0}, {0, -1}, 1000));

  cell.Destroy();
  Steps(1);
  EXPECT_EQ(physics.colliderCount(), 0u);
  EXPECT_EQ(physics.OverlapPoint({310, 290}), nullptr);
}

TEST_F(PhysicsTest, OverlappingTriggersReportOneBeginToBothSides) {
  GameObject& a = Box("a", {100, 100}, {60, 60}, true, BodyType::Kinematic);
  GameObject& b = Box("b", {130, 100}, {60, 60}, true, BodyType::Kinematic);
  GameObject& far = Box("far", {400, 400}, {60, 60}, true, BodyType::Kinematic);
  // Five steps over one lasting overlap: a begin sent in each step would leave five names in a
  // log, not one.
  Steps(5);
  EXPECT_EQ(a.GetComponent<ContactLog>()->triggers, std::vector<std::string>{"b"});
  EXPECT_EQ(b.GetComponent<ContactLog>()->triggers, std::vector<std::string>{"a"});
  EXPECT_TRUE(far.GetComponent<ContactLog>()->triggers.empty());
  // Kinematic bodies stay where their objects put them.
  EXPECT_FLOAT_EQ(a.localPosition.x, 100);

  // This box now covers x 120 to 180 and y 80 to 140, which overlaps both a (x 70 to 130) and b (x
  // 100 to 160), hence two begins in a single step.
  far.localPosition = {150, 110, 0};
  Steps(1);
  EXPECT_EQ(far.GetComponent<ContactLog>()->triggers.size(), 2u);
}

TEST_F(PhysicsTest, KinematicTriggersThatLayStillStillMeetWhenMoved) {
  // Bodies at rest fall asleep after half a second; one moved by its object must still report the
  // contact it makes with another sleeping one.
  GameObject& a = Box("a", {100, 100}, {40, 40}, true, BodyType::Kinematic);
  GameObject& b = Box("b", {300, 100}, {40, 40}, true, BodyType::Kinematic);
  Steps(100);
  // Box a now covers x 270 to 310 and b still 280 to 320, so they overlap by 30 units while b
  // itself has not moved.
  a.localPosition = {290, 100, 0};
  Steps(1);
  EXPECT_EQ(a.GetComponent<ContactLog>()->triggers, std::vector<std::string>{"b"});
  EXPECT_EQ(b.GetComponent<ContactLog>()->triggers, std::vector<std::string>{"a"});
}

TEST_F(PhysicsTest, KinematicTriggerPairsBeginOncePerOverlap) {
  // Each row moves or changes b, then steps; the begins that a and b see in that step.
  GameObject& a = Box("a", {100, 100}, {60, 60}, true, BodyType::Kinematic);
  GameObject& b = Box("b", {130, 100}, {60, 60}, true, BodyType::Kinematic);
  auto& logA = *a.GetComponent<ContactLog>();
  auto& logB = *b.GetComponent<ContactLog>();
  struct Row {
    const char* what;
    float bx;       // b's new x (its old one: no move)
    float bSize;    // b's new collider size (0: unchanged)
    size_t begins;  // begins each side sees
  };
  // The rows build on each other, so their order matters. With a fixed at 100 and both sizes 60,
  // the boxes overlap while their centres are less than 60 apart. Once b is 80 wide the limit is
  // 30 + 40 = 70, and a size of 0 in later rows keeps it at 80: x 169 is 69 away and just meets.
  // Rebuilding the collider counts as a new begin even though the overlap never ended.
  const Row rows[] = {
      {"built overlapping", 130, 0, 1},
      {"resting", 130, 0, 0},
      {"moved within the overlap", 140, 0, 0},
      {"moved apart", 300, 0, 0},
      {"moved apart further", 310, 0, 0},
      {"moved back", 120, 0, 1},
      {"collider rebuilt larger", 120, 80, 1},
      {"grown apart object moved far", 500, 0, 0},
      {"just touching again", 169.f, 0, 1},
  };
  // The first row checks the overlap as Box built it, so b is left alone before that step.
  bool first = true;
  for (const Row& r : rows) {
    logA.triggers.clear();
    logB.triggers.clear();
    if (!first) {
      b.localPosition.x = r.bx;
      if (r.bSize > 0) b.GetComponent<BoxCollider2D>()->SetSize({r.bSize, r.bSize});
    }
    first = false;
    Steps(1);
    EXPECT_EQ(logA.triggers.size(), r.begins) << r.what;
    EXPECT_EQ(logB.triggers.size(), r.begins) << r.what;
  }

  // A partner that is gone leaves nothing behind: the next move meets only what is there.
  b.Destroy();
  // From here only logA may be read, because logB refers to a component of the destroyed object.
  Steps(1);
  logA.triggers.clear();
  // Box a now covers 130 to 190, where b last stood (129 to 209). A pair kept for the destroyed b
  // would show up as a begin here.
  a.localPosition.x = 160;
  Steps(1);
  EXPECT_TRUE(logA.triggers.empty());
  Box("c", {170, 100}, {20, 20}, true, BodyType::Kinematic);
  Steps(1);
  EXPECT_EQ(logA.triggers, std::vector<std::string>{"c"});
}

TEST_F(PhysicsTest, KinematicTriggersStillMeetOtherKindsOfColliders) {
  GameObject& a = Box("a", {100, 100}, {60, 60}, true, BodyType::Kinematic);
  Box("solid", {120, 100}, {20, 20}, false, BodyType::Kinematic);
  Box("pickup", {80, 100}, {20, 20}, true, std::nullopt);
  Steps(2);
  auto seen = a.GetComponent<ContactLog>()->triggers;
  // The order in which two contacts of one step are reported is not part of what is checked, so
  // the names are sorted first.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"pickup", "solid"}));
}

TEST_F(PhysicsTest, TheAttachedBodyFollowsNewComponentsAndParents) {
  GameObject& holder = world.CreateObject("holder");
  GameObject& other = world.CreateObject("other");
  auto& otherBody = other.AddComponent<Rigidbody2D>();
  GameObject& child = holder.AddChild("child");
  auto& c = child.AddComponent<BoxCollider2D>();
  // No frame runs in this test: the answer must be right directly after each component or parent
  // change. A body on the collider's own object comes before one on its parent.
  EXPECT_EQ(c.attachedRigidbody(), nullptr);
  auto& holderBody = holder.AddComponent<Rigidbody2D>();
  EXPECT_EQ(c.attachedRigidbody(), &holderBody);
  child.SetParent(&other);
  EXPECT_EQ(c.attachedRigidbody(), &otherBody);
  auto& own = child.AddComponent<Rigidbody2D>();
  EXPECT_EQ(c.attachedRigidbody(), &own);
  GameObject& loose = world.CreateObject("loose");
  auto& looseCollider = loose.AddComponent<CircleCollider2D>();
  EXPECT_EQ(looseCollider.attachedRigidbody(), nullptr);
  loose.SetParent(&holder);
  EXPECT_EQ(looseCollider.attachedRigidbody(), &holderBody);
}

TEST_F(PhysicsTest, ABodyThatNeverSleepsMeetsCollidersMovedIntoIt) {
  // A body lying still falls asleep, and a sleeping body meets nothing that static colliders moved
  // by their objects bring to it; one that never sleeps does.
  for (const bool neverSleeps : {false, true}) {
    // Each case gets its own world, so the sleep state of one cannot reach the other. The
    // fixture's world stays unused.
    World w;
    GameObject& puff = w.CreateObject("puff");
    puff.localPosition = {100, 100, 0};
    puff.AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
    puff.GetComponent<Rigidbody2D>()->neverSleeps = neverSleeps;
    puff.AddComponent<CircleCollider2D>().radius = 20;
    auto& log = puff.AddComponent<ContactLog>();
    GameObject& brick = w.CreateObject("brick");
    brick.localPosition = {400, 100, 0};
    auto& c = brick.AddComponent<BoxCollider2D>();
    c.size = {40, 40};
    c.isTrigger = true;
    w.FlushAwake();
    // These frames let the body come to rest and, unless it never sleeps, fall asleep before the
    // brick starts to move.
    for (int i = 0; i < 100; ++i) w.Frame(World::kFixedDeltaTime);
    for (int i = 0; i < 40; ++i) {
      // The brick goes from x 400 to 0 in 40 steps. It meets the circle while its centre is within
      // 20 + 20 = 40 units of x 100, and steps of 10 cannot jump over that stretch. The pass makes
      // one begin.
      brick.localPosition.x -= 10;
      w.Frame(World::kFixedDeltaTime);
    }
    EXPECT_EQ(log.triggers, neverSleeps ? std::vector<std::string>{"brick"} : std::vector<std::string>{})
        << "never sleeps: " << neverSleeps;
  }
}

TEST_F(PhysicsTest, CollidersWithoutBodiesMakeNoContacts) {
  GameObject& a = Box("a", {100, 100}, {60, 60}, true, std::nullopt);
  Box("b", {110, 100}, {60, 60}, true, std::nullopt);
  Steps(3);
  // The boxes overlap (70 to 130 and 80 to 140), so the empty log comes from the absence of
  // bodies, not from distance.
  EXPECT_TRUE(a.GetComponent<ContactLog>()->triggers.empty());
}

TEST_F(PhysicsTest, DynamicBodiesFallAndLandOnSolidGround) {
  world.physics().SetGravity({0, -981});
  GameObject& ball = Box("ball", {100, 300}, {20, 20}, false, BodyType::Dynamic);
  // Without rotation the box lands flat, so its centre rests half its height above the ground: 60
  // + 10 = 70.
  ball.GetComponent<Rigidbody2D>()->fixedRotation = true;
  Box("ground", {100, 50}, {400, 20}, false, std::nullopt);
  Steps(10);
  EXPECT_LT(ball.localPosition.y, 300);
  EXPECT_LT(ball.GetComponent<Rigidbody2D>()->velocity().y, 0);
  Steps(200);
  EXPECT_NEAR(ball.localPosition.y, 70, 2);  // resting on the ground's top at 60
  EXPECT_EQ(ball.GetComponent<ContactLog>()->collisions, std::vector<std::string>{"ground"});

  // By now the ball has long been at rest, so setting a velocity has to get a resting body moving
  // again within one step.
  ball.GetComponent<Rigidbody2D>()->SetVelocity({0, 500});
  Steps(1);
  EXPECT_GT(ball.localPosition.y, 70);
}

TEST_F(PhysicsTest, AHandlerMayDestroyTheOtherObject) {
  GameObject& eater = Box("eater", {100, 100}, {60, 60}, true, BodyType::Kinematic);
  eater.GetComponent<ContactLog>()->destroyOther = true;
  Box("coin1", {110, 100}, {20, 20}, true, BodyType::Kinematic);
  Box("coin2", {90, 100}, {20, 20}, true, BodyType::Kinematic);
  Steps(3);
  // Both coins overlap the eater when the first step runs. Destroying one from inside the handler
  // must neither lose the other's begin nor leave a collider behind, so the count at the end is
  // the eater's own.
  EXPECT_EQ(eater.GetComponent<ContactLog>()->triggers.size(), 2u);
  EXPECT_EQ(world.Find("coin1"), nullptr);
  EXPECT_EQ(world.Find("coin2"), nullptr);
  EXPECT_EQ(world.physics().colliderCount(), 1u);
}

TEST_F(PhysicsTest, DisabledCollidersLeaveTheWorld) {
  GameObject& a = Box("a", {100, 100}, {60, 60}, true, BodyType::Kinematic);
  a.SetActive(false);
  // Both changes of the active state must show in queries at once, as no frame runs between them.
  EXPECT_EQ(world.physics().OverlapPoint({100, 100}), nullptr);
  a.SetActive(true);
  EXPECT_NE(world.physics().OverlapPoint({100, 100}), nullptr);
}

}  // namespace
}  // namespace fw::engine

namespace fw::engine {
namespace {

TEST(PhysicsShapes, CirclesAndPolygons) {
  World world;
  GameObject& round = world.CreateObject("round");
  round.localPosition = {100, 100, 0};
  round.AddComponent<CircleCollider2D>().radius = 30;
  GameObject& tri = world.CreateObject("tri");
  tri.AddComponent<PolygonCollider2D>().points = {{0, 0}, {100, 0}, {0, 100}};
  GameObject& bad = world.CreateObject("bad");
  bad.AddComponent<PolygonCollider2D>().points = {{0, 0}, {100, 0}, {200, 0}};  // a line, no polygon
  // Radius and points are set before this call, so the shapes are complete when the objects wake.
  // The polygon without area must not disturb the others.
  world.FlushAwake();
  auto& physics = world.physics();
  EXPECT_EQ(physics.OverlapPoint({120, 100}), round.GetComponent<Collider2D>());
  EXPECT_EQ(physics.OverlapPoint({125, 125}), nullptr);  // inside the square, outside the circle
  // The triangle's long side is the line x + y = 100: (20, 20) adds up to 40 and is inside, (70,
  // 70) to 140 and is outside.
  EXPECT_EQ(physics.OverlapPoint({20, 20}), tri.GetComponent<Collider2D>());
  EXPECT_EQ(physics.OverlapPoint({70, 70}), nullptr);
  // The point is about 14 units from the circle's centre and beyond the triangle's long side, so
  // only the circle is found.
  EXPECT_EQ(physics.OverlapPointAll({110, 90}).size(), 1u);
}

}  // namespace
}  // namespace fw::engine
