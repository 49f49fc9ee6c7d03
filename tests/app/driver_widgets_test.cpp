// The driver's screen commands and widget expressions on a small scene of their own.
#include "app/driver_widgets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/driver.h"
#include "core/analytics.h"
#include "engine/field_reflection.h"
#include "engine/input.h"
#include "engine/resources.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_popup_list.h"
#include "engine/ui/ui_sprite.h"
#include "engine/world.h"

namespace fw::app {
namespace {

using engine::GameObject;

// The driver handles an enum field as its number: Calm reads as 0, and setting 1 gives Busy.
enum class Mood { Calm, Busy };

// The scene's controller, with fields for the driver.
class Scene_Test : public engine::Behaviour {
 public:
  int clicks = 0;
  int backs = 0;
  float dragged = 0;
  double ratio = 0.25;
  bool flag = false;
  std::string nickname;
  std::string language;
  std::string bought;
  Mood mood = Mood::Calm;
  engine::Vec3 spot{1, 2.5f, 0};
  std::vector<int> levels{1, 2, 3};
  engine::Ref<GameObject> target;
  // Puts the members in the table where field expressions look up names, so a new member must be
  // listed here before a script can use it.
  FW_FIELDS(clicks, backs, dragged, ratio, flag, nickname, language, bought, mood, spot, levels, target)

  void Update() override {
    // This is polled once a frame, so two key back commands count as 2 only if each press gets a
    // frame of its own.
    if (engine::Input::GetKeyDown(engine::KeyCode::Back)) ++backs;
  }
};

class DragCounter : public engine::Behaviour {
 public:
  void OnDrag(engine::Vec2 d) override {
    // Adds up the horizontal part of each drag step in the controller on the parent. The parent is
    // used without a check, so this component belongs on a child object.
    if (auto* s = gameObject().parent()->GetComponent<Scene_Test>()) s->dragged += d.x;
  }
};

void BuildTestScene(engine::World& w) {
  GameObject& root = w.CreateObject("Scene_Test");
  root.AddComponent<engine::UIPanel>().depth = 3;
  auto& scene = root.AddComponent<Scene_Test>();
  // The handlers below outlive this function, so they hold copies of this Ref instead of
  // references to locals.
  engine::Ref<Scene_Test> sceneRef = scene.ref<Scene_Test>();

  GameObject& btn = root.AddChild("Btn_item1");
  btn.localPosition = {100, 800, 0};
  auto& pic = btn.AddComponent<engine::UISprite>();
  pic.spriteName = "shop_icon_gold_1";
  pic.type = engine::UISprite::Type::Filled;
  pic.fillAmount = 0.5f;
  // Widget depth and panel depth are separate: get depth answers 2 here from the sprite, but 3 for
  // Scene_Test from its panel.
  pic.depth = 2;
  btn.AddComponent<engine::UIButton>().onClick.push_back([sceneRef] { ++sceneRef->clicks; });
  GameObject& caption = btn.AddChild("label_price");
  auto& capLabel = caption.AddComponent<engine::UILabel>();
  // The button has no label of its own, so get text Btn_item1 finds this one on its child. The
  // colour codes come back as written, not stripped.
  capLabel.text = "[FF0000]12[-]/10";
  capLabel.depth = 3;

  GameObject& pad = root.AddChild("pad");
  pad.localPosition = {270, 300, 0};
  auto& padSprite = pad.AddComponent<engine::UISprite>();
  // Wide enough for a drag from left at x 100 to right at x 400 to start on the pad, so the steps
  // add up to 300.
  padSprite.width = 400;
  padSprite.color.a = 0.5f;
  pad.AddComponent<engine::UIBoxCollider>();
  pad.AddComponent<DragCounter>();
  // left and right carry no widget; they only lend the drag command their positions, and get depth
  // left is refused for want of one.
  GameObject& left = root.AddChild("left");
  left.localPosition = {100, 300, 0};
  GameObject& right = root.AddChild("right");
  right.localPosition = {400, 300, 0};

  GameObject& nick = root.AddChild("label_nickname");
  nick.localPosition = {270, 600, 0};
  nick.AddComponent<engine::UILabel>();
  auto& field = nick.AddComponent<engine::UIInput>();
  // Cuts "Puff the Great" to its first eight characters, "Puff the", which is what both the label
  // and the submitted value must show.
  field.characterLimit = 8;
  // The callback gets no argument, so the handler finds the field that fired it through the static
  // current.
  field.onSubmit.push_back([sceneRef] { sceneRef->nickname = engine::UIInput::current->value; });

  GameObject& langs = root.AddChild("popupList");
  langs.localPosition = {270, 500, 0};
  auto& list = langs.AddComponent<engine::UIPopupList>();
  // choose picks an entry by its text, so a name that is not in this list, such as Deutsch, is
  // refused.
  list.items = {"English", "한국어"};
  list.onChange.push_back([sceneRef] { sceneRef->language = engine::UIPopupList::current->value; });

  // Two objects of one name: NAME/CHILD picks the one below NAME.
  root.AddChild("Panel_A").AddChild("label_count").AddComponent<engine::UILabel>().text = "A";
  // Added after Panel_A's label, and the bare name label_count still answers with A.
  root.AddChild("Panel_B").AddChild("label_count").AddComponent<engine::UILabel>().text = "B";
  GameObject& hidden = root.AddChild("obj_hidden");
  // An inactive object can still be found by name. get active answers false for it, as it does for
  // a name that does not exist.
  hidden.SetActive(false);
  // A reference field reads as the name of the object it points to, here obj_hidden.
  scene.target = hidden.ref();

  // Buttons named by their handler and argument; a purchase reports an analytics event.
  float x = 60;
  for (const char* product : {"Gold", "Leaf"}) {
    // invoke takes the part before the colon as the handler and the part after it as the argument,
    // so both buttons answer to BuyProduct.
    GameObject& buy = root.AddChild(std::string("BuyProduct:") + product);
    buy.localPosition = {x, 100, 0};
    x += 120;
    buy.AddComponent<engine::UISprite>().width = 100;
    // product points to a string literal, which lives as long as the program, so the handler can
    // keep the bare pointer.
    buy.AddComponent<engine::UIButton>().onClick.push_back([sceneRef, product] {
      sceneRef->bought += product;
      // LEVEL is given first on purpose of order: the driver's report is expected with AMOUNT
      // before LEVEL.
      Analytics::LogEvent(product, {{"LEVEL", "2"}, {"AMOUNT", "1"}});
    });
  }
  GameObject& off = root.AddChild("Switched");
  off.localPosition = {420, 100, 0};
  off.AddComponent<engine::UISprite>().width = 100;
  auto& offButton = off.AddComponent<engine::UIButton>();
  // The handler is still attached below, so a click that got past the disabled state would show up
  // in clicks.
  offButton.isEnabled = false;
  offButton.onClick.push_back([sceneRef] { ++sceneRef->clicks; });
  // This button is enabled itself and is hidden only through its inactive parent, so invoke has to
  // look at the ancestors as well.
  hidden.AddChild("Unseen").AddComponent<engine::UIButton>().onClick.push_back([sceneRef] { ++sceneRef->clicks; });
}

// The test scene under a full-screen shade that takes every touch, as a popup's does.
void BuildCoveredScene(engine::World& w) {
  BuildTestScene(w);
  GameObject& cover = w.CreateObject("Cover");
  // A depth of 50 puts the cover in front of the scene's own panel at 3, so touches meet the shade
  // first.
  cover.AddComponent<engine::UIPanel>().depth = 50;
  GameObject& shade = cover.AddChild("shade");
  shade.localPosition = {270, 480, 0};
  auto& sprite = shade.AddComponent<engine::UISprite>();
  sprite.width = 2000;
  sprite.height = 2000;
  shade.AddComponent<engine::UIBoxCollider>();
}

class DriverWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Resources::Get().ClearTextOverrides();
    dir = std::filesystem::temp_directory_path() /
          ("fw-driver-widgets-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    // The screenshot test writes straight into this folder, so it must exist before the driver
    // runs; the game's data goes to a subfolder.
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The input state is shared by the whole process, so a key or touch left down here would reach
    // the next test.
    engine::Input::Get().Reset();
    std::filesystem::remove_all(dir);
  }
  int Run(const std::string& script, const std::string& scene = "Scene_Test", bool analytics = true) {
    GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = (dir / "data").string();
    o.settings.analytics = analytics;
    ScenarioDriver driver(o);
    // Both scenes must be registered before the driver runs, since the first line of the input
    // already asks for one by name.
    driver.game().world().RegisterScene("Scene_Test", BuildTestScene);
    driver.game().world().RegisterScene("Scene_Covered", BuildCoveredScene);
    std::istringstream in("scene " + scene + "\n" + script);
    out.str("");
    err.str("");
    return driver.Run(in, out, err);
  }
  std::filesystem::path dir;
  std::ostringstream out, err;
};

TEST_F(DriverWidgetsTest, ExpressionsReadTheWidgets) {
  // Each get prints one line, in this order. get pos gives x and y alone, while the Vec3 field
  // spot prints all three parts.
  ASSERT_EQ(Run("get text Btn_item1\n"
                "get sprite Btn_item1\n"
                "get fill Btn_item1\n"
                "get alpha pad\n"
                "get pos Btn_item1\n"
                "get depth Scene_Test\n"
                "get depth Btn_item1\n"
                "get active obj_hidden\n"
                "get active Btn_item1\n"
                "get active NoSuchThing\n"
                "get text Panel_B/label_count\n"
                "get text label_count\n"
                "get field Scene_Test.ratio\n"
                "get field Scene_Test.mood\n"
                "get field Scene_Test.spot\n"
                "get field Scene_Test.levels\n"
                "get field Scene_Test.target\n"),
            0)
      << err.str();
  EXPECT_EQ(out.str(),
            "[FF0000]12[-]/10\nshop_icon_gold_1\n0.5\n0.5\n100,800\n3\n2\nfalse\ntrue\nfalse\nB\nA\n0.25\n0\n1,2.5,0\n1,2,3\n"
            "obj_hidden\n");
}

TEST_F(DriverWidgetsTest, TapPressReleaseAndDragReachTheirTargets) {
  // press alone leaves the count at 1; the click comes with release, which makes it 2. The drag
  // then covers x 100 to 400, giving 300.
  EXPECT_EQ(Run("tap Btn_item1\n"
                "expect field Scene_Test.clicks == 1\n"
                "press Btn_item1\n"
                "expect field Scene_Test.clicks == 1\n"
                "release Btn_item1\n"
                "expect field Scene_Test.clicks == 2\n"
                "drag left right\n"
                "expect field Scene_Test.dragged == 300\n"),
            0)
      << out.str() << err.str();
}

TEST_F(DriverWidgetsTest, TypeChooseAndTheBackKey) {
  EXPECT_EQ(Run("type label_nickname Puff the Great\n"
                "expect field Scene_Test.nickname == Puff the\n"
                "expect text label_nickname == Puff the\n"
                "choose popupList 한국어\n"
                "expect field Scene_Test.language == 한국어\n"
                "key back\n"
                "key back\n"
                "expect field Scene_Test.backs == 2\n"),
            0)
      << out.str() << err.str();
}

TEST_F(DriverWidgetsTest, SetFieldWritesScalarFields) {
  // A text value takes the rest of the line, so "two words" arrives with its space and needs no
  // quotes.
  EXPECT_EQ(Run("set field Scene_Test.clicks 41\n"
                "set field Scene_Test.flag true\n"
                "set field Scene_Test.nickname two words\n"
                "set field Scene_Test.mood 1\n"
                "get field Scene_Test.clicks\nget field Scene_Test.flag\nget field Scene_Test.nickname\n"
                "get field Scene_Test.mood\n"),
            0)
      << err.str();
  EXPECT_EQ(out.str(), "41\ntrue\ntwo words\n1\n");
}

TEST_F(DriverWidgetsTest, ScreenshotWritesAPicture) {
  const std::string path = (dir / "frame.png").string();
  ASSERT_EQ(Run("screenshot " + path + "\n"), 0) << err.str();
  // More than 100 bytes rules out an empty file; what the picture shows is not compared.
  EXPECT_GT(std::filesystem::file_size(path), 100u);
}

TEST_F(DriverWidgetsTest, BadUsesAreRefused) {
  // Some of these name a real object that lacks the needed part: pad has no label or input,
  // label_nickname has no sprite. The list field levels can be read but not set.
  for (const char* bad : {"tap NoSuchThing", "get text pad", "get sprite label_nickname", "get field Scene_Test.nope",
                          "get field Scene_Test", "set field Scene_Test.clicks many", "set field Scene_Test.levels 1",
                          "choose popupList Deutsch", "type pad hello", "key front", "drag left", "get text #cell[3]",
                          "screenshot " "/no/such/folder/x.png", "get depth left"}) {
    EXPECT_EQ(Run(std::string(bad) + "\n"), 2) << bad;
    EXPECT_NE(err.str().find("line 2"), std::string::npos) << bad << ": " << err.str();
  }
}

TEST_F(DriverWidgetsTest, GameTargetsComeFromTheirResolver) {
  // Resolvers are registered outside any driver, so this one serves both runs below. It asks for
  // the current world when called, because each Run builds its own, and its null for any argument
  // but 2 makes the command fail with status 2.
  RegisterDriverTarget("probe", [](const std::string& arg) -> GameObject* {
    engine::World* w = engine::World::Current();
    return w && arg == "2" ? w->Find("Btn_item1") : nullptr;
  });
  EXPECT_EQ(Run("get sprite #probe[2]\ntap #probe[2]\nexpect field Scene_Test.clicks == 1\n"), 0) << err.str();
  EXPECT_EQ(out.str(), "shop_icon_gold_1\n");
  EXPECT_EQ(Run("get sprite #probe[9]\n"), 2);
  // Takes the resolver out again, because the registration would otherwise outlast this test.
  RegisterDriverTarget("probe", nullptr);
}

TEST_F(DriverWidgetsTest, InvokeRunsAButtonsHandlerAtOnceEvenUnderACover) {
  // Under the shade a tap reaches the shade, not the button; invoke reaches the handler, in no frame.
  EXPECT_EQ(Run("expect hit Btn_item1 == shade\n"
                "tap Btn_item1\n"
                "expect field Scene_Test.clicks == 0\n"
                "invoke Scene_Test.Btn_item1\n"
                "expect field Scene_Test.clicks == 1\n"
                "invoke Scene_Test.BuyProduct Leaf\n"
                "invoke Scene_Test.BuyProduct Gold\n"
                "expect field Scene_Test.bought == LeafGold\n"
                "invoke Btn_item1.Btn_item1\n"
                "expect field Scene_Test.clicks == 2\n",
                "Scene_Covered"),
            0)
      << out.str() << err.str();
}

TEST_F(DriverWidgetsTest, InvokeRefusesWhatNoClickCouldReach) {
  struct Case {
    const char* line;
    const char* why;
  };
  // The messages for BuyProduct list the arguments that exist, taken from the buttons' names, in
  // the order the scene adds them.
  for (const Case& c : {
           Case{"invoke Scene_Test", "invoke needs TARGET.HANDLER [ARG]"},
           Case{"invoke Scene_Test.", "invoke needs TARGET.HANDLER [ARG]"},
           Case{"invoke .Btn_item1", "invoke needs TARGET.HANDLER [ARG]"},
           Case{"invoke Scene_Test.BuyProduct Gold more", "invoke needs TARGET.HANDLER [ARG]"},
           Case{"invoke Nowhere.Btn_item1", "no object named Nowhere"},
           Case{"invoke Scene_Test.Nothing", "Scene_Test has no button Nothing"},
           Case{"invoke Panel_A.Btn_item1", "Panel_A has no button Btn_item1"},  // only below TARGET
           Case{"invoke Scene_Test.BuyProduct", "BuyProduct needs an argument: Gold, Leaf"},
           Case{"invoke Scene_Test.BuyProduct Silver", "BuyProduct has no argument Silver (Gold, Leaf)"},
           Case{"invoke Scene_Test.Btn_item1 7", "Btn_item1 takes no argument"},
           Case{"invoke Scene_Test.Unseen", "the button Unseen is hidden"},
           Case{"invoke Scene_Test.Switched", "the button Switched is disabled"},
       }) {
    // Had the invoke been accepted, the run would go on to the expect line and end with 0 or 1
    // instead of 2.
    EXPECT_EQ(Run(std::string(c.line) + "\nexpect field Scene_Test.clicks == 0\n"), 2) << c.line;
    EXPECT_NE(err.str().find("line 2: " + std::string(c.why)), std::string::npos) << c.line << ": " << err.str();
  }
}

TEST_F(DriverWidgetsTest, AnalyticsTellsTheEventsSinceTheLastReading) {
  for (bool service : {true, false}) {  // with the file service installed and with analytics turned off
    SCOPED_TRACE(service);
    // Each reading empties the list, and expect counts as a reading. So the first analytics prints
    // an empty line, the second the three taps, the third an empty line again, and the final get
    // is empty because expect already took the Leaf event.
    ASSERT_EQ(Run("analytics\n"
                  "tap BuyProduct:Gold\n"
                  "tap BuyProduct:Leaf\n"
                  "tap BuyProduct:Gold\n"
                  "analytics\n"
                  "analytics\n"
                  "invoke Scene_Test.BuyProduct Leaf\n"
                  "expect analytics == Leaf AMOUNT=1 LEVEL=2\n"
                  "get analytics\n",
                  "Scene_Test", service),
              0)
        << out.str() << err.str();
    EXPECT_EQ(out.str(), "\nGold AMOUNT=1 LEVEL=2 | Leaf AMOUNT=1 LEVEL=2 | Gold AMOUNT=1 LEVEL=2\n\n\n");
  }
  // A new run does not see the events of the one before.
  Analytics::LogEvent("Stray");
  ASSERT_EQ(Run("get analytics\n"), 0);
  EXPECT_EQ(out.str(), "\n");
  // analytics takes no argument, so an extra word is refused.
  EXPECT_EQ(Run("analytics now\n"), 2);
}

// --- the field tables themselves ---

class Base : public engine::Behaviour {
 public:
  int hp = 10;
  FW_FIELDS(hp)
};
// Names Base in its table, so a name not found among its own fields is looked up there: speed is
// found here, hp through Base, and mana in neither.
class Derived : public Base {
 public:
  float speed = 1.5f;
  FW_FIELDS_AND(Base, speed)
};

TEST(FieldReflection, DerivedTablesFallBackToTheirBase) {
  // The tables are used directly on a component in a bare world, with no driver or script in
  // between.
  engine::World world;
  auto& d = world.CreateObject("d").AddComponent<Derived>();
  std::string v;
  ASSERT_TRUE(d.GetField("speed", v));
  EXPECT_EQ(v, "1.5");
  ASSERT_TRUE(d.GetField("hp", v));
  EXPECT_EQ(v, "10");
  EXPECT_FALSE(d.GetField("mana", v));
  EXPECT_EQ(d.SetField("hp", "12"), engine::Behaviour::FieldSet::Done);
  EXPECT_EQ(d.hp, 12);
  EXPECT_EQ(d.SetField("speed", "fast"), engine::Behaviour::FieldSet::BadValue);
  // A fraction is refused for an int field instead of being cut to 12.
  EXPECT_EQ(d.SetField("hp", "12.5"), engine::Behaviour::FieldSet::BadValue);
  EXPECT_EQ(d.SetField("mana", "1"), engine::Behaviour::FieldSet::NoSuchField);
  // The refused "fast" must leave the old value in place.
  EXPECT_EQ(d.speed, 1.5f);
}

}  // namespace
}  // namespace fw::app
