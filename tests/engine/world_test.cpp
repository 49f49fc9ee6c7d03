/*
 * Steps a World by hand with chosen frame times and checks which handlers ran, and in what order.
 * Recorder behaviours and coroutines append to one shared event list, which tests clear after
 * their setup so that a comparison sees just the frames of interest. Within a frame the order is
 * Start, FixedUpdate, Update, coroutines, tweens and LateUpdate. Destruction and requested scene
 * loads are applied at the frame's end. The last test needs no World and checks transforms and
 * name search on plain objects.
 */
#include "engine/world.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "engine/tween.h"

namespace fw::engine {
namespace {

// One list for all recorders, so the order between different objects is kept as well. It outlives
// each test, which is why SetUp clears it.
std::vector<std::string> g_events;

class Recorder : public Behaviour {
 public:
  std::string tag;
  void Awake() override { g_events.push_back(tag + ".Awake"); }
  void OnEnable() override { g_events.push_back(tag + ".OnEnable"); }
  void Start() override { g_events.push_back(tag + ".Start"); }
  void FixedUpdate() override { g_events.push_back(tag + ".Fixed"); }
  void Update() override { g_events.push_back(tag + ".Update"); }
  void LateUpdate() override { g_events.push_back(tag + ".Late"); }
  void OnDisable() override { g_events.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { g_events.push_back(tag + ".OnDestroy"); }
  void OnApplicationFocus(bool f) override { g_events.push_back(tag + (f ? ".Focus" : ".Blur")); }
};

// The tag is assigned after AddComponent returns. This works because Awake and OnEnable run later,
// when the world wakes new behaviours or the object is activated, so even these first events carry
// the tag.
Recorder& AddRecorder(GameObject& obj, std::string tag) {
  auto& r = obj.AddComponent<Recorder>();
  r.tag = std::move(tag);
  return r;
}

// The text is taken by value because a coroutine copies its parameters into its own frame; a
// reference to the caller's temporary would dangle after the wait.
Routine RecordAfter(double seconds, std::string what) {
  co_await WaitForSeconds{seconds};
  g_events.push_back(what);
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    // Drops log lines left by earlier tests, so that a search for a message finds just this test's
    // output.
    Log::TakeCaptured();
  }
  World world;
};

TEST_F(WorldTest, OneFrameRunsTheHandlersInOrder) {
  // A frame of 1/50 s is as long as one fixed step of 0.02 s, so exactly one FixedUpdate is
  // expected.
  world.SetTargetFrameRate(50);
  auto& obj = world.CreateObject("a");
  auto& r = AddRecorder(obj, "a");
  // Gets Awake and OnEnable over with before the list is cleared. The tween and the routine wait
  // only 0.001 s, so both fall due within the single frame.
  world.FlushAwake();
  world.tweens().Delay(obj, 0.001f, [] { g_events.push_back("tween"); });
  r.StartCoroutine(RecordAfter(0.001, "routine"));
  g_events.clear();

  world.Frame(1.0 / 50);
  const std::vector<std::string> want = {"a.Start", "a.Fixed", "a.Update", "routine", "tween", "a.Late"};
  EXPECT_EQ(g_events, want);
}

TEST_F(WorldTest, FixedStepsFollowGameTime) {
  struct Counter : Behaviour {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto& c = world.CreateObject("c").AddComponent<Counter>();
  // A frame of 1/60 s is shorter than a step, so the steps depend on time being carried from frame
  // to frame.
  for (int i = 0; i < 60; ++i) world.Frame(1.0 / 60);
  EXPECT_EQ(c.fixed, 50);  // one second of 60 frames is 50 steps of 0.02 s

  c.fixed = 0;
  for (int i = 0; i < 50; ++i) world.Frame(1.0 / 50);
  EXPECT_EQ(c.fixed, 50);

  c.fixed = 0;
  world.Frame(5.0);  // a long stall is clamped to a third of a second
  // A third of a second holds 16 whole steps of 0.02 s, which take 0.32 s.
  EXPECT_EQ(c.fixed, 16);
  EXPECT_NEAR(world.deltaTime(), 1.0 / 3.0, 1e-6);
}

TEST_F(WorldTest, StartRunsBeforeTheFirstFixedUpdateAndOnlyForActiveBehaviours) {
  auto& on = world.CreateObject("on");
  auto& off = world.CreateObject("off");
  // Deactivated before its recorder is added, so that behaviour has not even had Awake when the
  // frame runs.
  off.SetActive(false);
  AddRecorder(on, "on");
  AddRecorder(off, "off");
  world.Frame(0.02);
  EXPECT_EQ((std::vector<std::string>{"on.Awake", "on.OnEnable", "on.Start", "on.Fixed", "on.Update", "on.Late"}),
            g_events);

  g_events.clear();
  // Awake and OnEnable run inside SetActive, without waiting for a frame; Start does not.
  off.SetActive(true);
  EXPECT_EQ((std::vector<std::string>{"off.Awake", "off.OnEnable"}), g_events);
  g_events.clear();
  on.SetActive(false);
  EXPECT_EQ((std::vector<std::string>{"on.OnDisable"}), g_events);
}

TEST_F(WorldTest, BehavioursCreatedDuringUpdateStartInTheNextFrame) {
  struct Spawner : Behaviour {
    bool done = false;
    void Update() override {
      // Without this guard a new child would appear in each frame.
      if (done) return;
      done = true;
      AddRecorder(gameObject().AddChild("child"), "child");
    }
  };
  world.CreateObject("s").AddComponent<Spawner>();
  world.Frame(1.0 / 60);
  // The child wakes in the frame that creates it but gets no LateUpdate there, although that pass
  // comes after Update: no update handler may run before Start.
  EXPECT_EQ((std::vector<std::string>{"child.Awake", "child.OnEnable"}), g_events);
  g_events.clear();
  world.Frame(1.0 / 60);
  // The two frames take the clock from 1/60 to 2/60 s, past the step at 0.02 s, hence the one
  // FixedUpdate.
  EXPECT_EQ((std::vector<std::string>{"child.Start", "child.Fixed", "child.Update", "child.Late"}), g_events);
}

TEST_F(WorldTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto& parent = world.CreateObject("parent");
  auto& child = parent.AddChild("child");
  AddRecorder(parent, "p");
  AddRecorder(child, "c");
  // Refs become empty when their target is destroyed, while the plain references above would
  // dangle after the killing frame.
  Ref<GameObject> parentRef = parent.ref();
  Ref<GameObject> childRef = child.ref();
  Ref<Recorder> recRef = parent.GetComponent<Recorder>()->ref<Recorder>();
  world.Frame(1.0 / 60);
  g_events.clear();

  struct Killer : Behaviour {
    Ref<GameObject> victim;
    bool foundDuringFrame = false;
    void Update() override {
      // In later frames the victim is gone and its Ref tests false.
      if (!victim) return;
      victim->Destroy();
      // The child is still found by name after its parent's Destroy call, since nothing is removed
      // until the frame ends.
      foundDuringFrame = World::Get().Find("child") != nullptr;
    }
  };
  auto& k = world.CreateObject("k").AddComponent<Killer>();
  k.victim = parentRef;
  world.Frame(1.0 / 60);  // Killer starts and runs Update; destruction lands at the frame's end
  EXPECT_TRUE(k.foundDuringFrame);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(recRef);
  EXPECT_EQ(world.Find("child"), nullptr);
  // Destroying the parent takes the child along, and each recorder hears of it exactly once.
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "p.OnDestroy"), 1);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "c.OnDestroy"), 1);
  // Once destroyed, it no longer updates.
  g_events.clear();
  world.Frame(1.0 / 60);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(WorldTest, UpdatesKeepTheCreationOrderAsBehavioursComeAndGo) {
  std::vector<Ref<GameObject>> objects;
  auto add = [&](const std::string& tag) {
    GameObject& o = world.CreateObject(tag);
    AddRecorder(o, tag);
    objects.push_back(o.ref());
  };
  auto destroy = [&](const std::string& tag) {
    // Refs of destroyed objects stay in the list and are skipped because they test false.
    for (auto& r : objects)
      if (r && r->name == tag) r->Destroy();
  };
  // Runs one frame and returns the tags that updated, in order, by cutting the 7 characters of
  // ".Update" off the matching events.
  auto updates = [&] {
    g_events.clear();
    world.Frame(1.0 / 60);
    std::vector<std::string> out;
    for (const std::string& e : g_events)
      if (e.size() > 7 && e.compare(e.size() - 7, 7, ".Update") == 0) out.push_back(e.substr(0, e.size() - 7));
    return out;
  };
  for (const char* tag : {"a", "b", "c", "d", "e"}) add(tag);
  updates();
  // Each step: who goes, who comes, then the updates of the next frame.
  struct Step {
    std::vector<std::string> gone, added, want;
  };
  const Step steps[] = {
      {{"b", "d"}, {}, {"a", "c", "e"}},
      {{}, {"f"}, {"a", "c", "e", "f"}},
      {{"a"}, {"g"}, {"c", "e", "f", "g"}},  // the places counted again after the last removals
      {{"f", "c"}, {"h"}, {"e", "g", "h"}},
      {{"e", "g", "h"}, {}, {}},
  };
  // Each step starts from what the previous one left: with a, c, e and f alive, removing a and
  // adding g gives c, e, f, g. The comparison uses the second frame, when the removals are
  // complete.
  for (const Step& s : steps) {
    for (const std::string& t : s.gone) destroy(t);
    for (const std::string& t : s.added) add(t);
    updates();  // the removals land at this frame's end; the new ones start
    EXPECT_EQ(updates(), s.want);
  }
  EXPECT_EQ(world.behaviourCount(), 0u);
}

TEST_F(WorldTest, SceneLoadReplacesTheSceneButKeepsSurvivors) {
  world.RegisterScene("A", [](World& w) { AddRecorder(w.CreateObject("inA"), "inA"); });
  world.RegisterScene("B", [](World& w) { AddRecorder(w.CreateObject("inB"), "inB"); });
  ASSERT_TRUE(world.LoadSceneNow("A"));
  auto& keeper = world.CreateObject("keeper");
  auto& rec = AddRecorder(keeper, "keeper");
  // The keeper was created while scene A was active and would otherwise be destroyed with it.
  world.DontDestroyOnLoad(keeper);
  auto& inA = *world.Find("inA");
  // This wait outlasts scene A, so the routine must end together with its host. The 600 frames
  // below span 10 s, long enough for it to show up if it had survived.
  inA.GetComponent<Recorder>()->StartCoroutine(RecordAfter(5, "A's routine"));
  rec.StartCoroutine(RecordAfter(0.5, "keeper's routine"));
  world.Frame(1.0 / 60);

  world.LoadScene("B");
  EXPECT_EQ(world.activeSceneName(), "A");  // applied at the frame's end
  world.Frame(1.0 / 60);
  EXPECT_EQ(world.activeSceneName(), "B");
  EXPECT_EQ(world.Find("inA"), nullptr);
  EXPECT_NE(world.Find("inB"), nullptr);
  EXPECT_NE(world.Find("keeper"), nullptr);
  for (int i = 0; i < 600; ++i) world.Frame(1.0 / 60);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "keeper's routine"), 1);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "A's routine"), 0);

  // An unregistered name leaves no load pending.
  world.LoadScene("nope");
  EXPECT_FALSE(world.sceneLoadPending());
}

TEST_F(WorldTest, RoutineWaits) {
  auto& host = AddRecorder(world.CreateObject("h"), "h");
  world.Frame(1.0 / 60);
  g_events.clear();

  host.StartCoroutine(RecordAfter(0.32, "late"));
  int frames = 0;
  auto late = [] { return std::find(g_events.begin(), g_events.end(), "late") != g_events.end(); };
  // The limit of 100 frames ends the loop even if the routine never resumes.
  while (!late() && frames < 100) {
    world.Frame(1.0 / 60);
    ++frames;
  }
  // 0.32 s of 1/60 s frames: the first frame at or past 0.32 s is the 20th.
  EXPECT_EQ(frames, 20);

  std::vector<int> seen;
  bool flag = false;
  // A coroutine made from a lambda reaches its captures through the lambda object, so the object
  // must live until the routine ends. Keeping it in a named local ensures that; a temporary would
  // be gone after the first wait.
  auto steps = [&]() -> Routine {
    seen.push_back(1);  // runs at once, up to the first wait
    co_await NextFrame{};
    seen.push_back(2);
    co_await WaitUntil{[&] { return flag; }};
    seen.push_back(3);
  };
  host.StartCoroutine(steps());
  EXPECT_EQ(seen, std::vector<int>{1});
  world.Frame(1.0 / 60);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  // The flag is still false, so the routine stays at WaitUntil for this frame.
  world.Frame(1.0 / 60);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  flag = true;
  world.Frame(1.0 / 60);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(WorldTest, RoutinesDieWithTheirHostAndCanBeStopped) {
  auto& obj = world.CreateObject("h");
  auto& host = AddRecorder(obj, "h");
  // Both routines would be due after 0.1 s, well within the 30 frames. One is stopped by its id
  // and the other ends because its host is destroyed.
  const RoutineId id = host.StartCoroutine(RecordAfter(0.1, "stopped"));
  host.StartCoroutine(RecordAfter(0.1, "orphan"));
  host.StopCoroutine(id);
  obj.Destroy();
  for (int i = 0; i < 30; ++i) world.Frame(1.0 / 60);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "stopped"), 0);
  EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "orphan"), 0);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(WorldTest, AFailingHandlerIsLoggedAndTheOthersRun) {
  struct Bad : Behaviour {
    void Update() override { throw std::runtime_error("boom"); }
  };
  // Created before the good one, so its Update throws first and the recorded "good.Update" proves
  // that the pass went on.
  world.CreateObject("bad").AddComponent<Bad>();
  AddRecorder(world.CreateObject("good"), "good");
  world.Frame(1.0 / 60);
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "good.Update"), g_events.end());
  bool logged = false;
  for (auto& l : Log::TakeCaptured()) logged |= l.find("boom") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(WorldTest, FocusChangesReachEveryLiveBehaviour) {
  AddRecorder(world.CreateObject("a"), "a");
  auto& b = world.CreateObject("b");
  AddRecorder(b, "b");
  world.Frame(1.0 / 60);
  // An inactive object gets no updates, but its behaviour still hears of the focus change, which
  // is delivered during the next frame.
  b.SetActive(false);
  g_events.clear();
  world.QueueFocus(false);
  world.Frame(1.0 / 60);
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "a.Blur"), g_events.end());
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), "b.Blur"), g_events.end());
}

TEST(ObjectTest, TransformsAndSearch) {
  GameObject root("root");
  root.localPosition = {10, 20, 0};
  root.localScale = {2, 2, 1};
  root.localEulerAngles = {0, 0, 90};
  GameObject& child = root.AddChild("child");
  child.localPosition = {1, 0, 0};
  // Scale comes first, then rotation, then the offset: (1, 0) doubles to (2, 0), turns by 90
  // degrees to (0, 2) and lands on (10, 22).
  const Vec3 p = child.position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 22, 1e-4);
  // Goes the opposite way through the parent's transform: the world origin corresponds to a local
  // position of (-10, 5).
  child.SetPosition({0, 0, 0});
  EXPECT_NEAR(child.position().x, 0, 1e-4);
  EXPECT_NEAR(child.position().y, 0, 1e-4);

  GameObject& same = child.AddChild("root");
  EXPECT_EQ(root.Search("root"), &root);  // the object itself before a child of the same name
  EXPECT_EQ(child.Search("root"), &same);
  EXPECT_EQ(root.Search("missing"), nullptr);
}

}  // namespace
}  // namespace fw::engine
