/*
 * Drives the harvest and adventure shop panels against a hand-written price table and checks what
 * the player would see and pay. The fixture builds both panels under one Popup_shop, runs a frame
 * and clears the recorders, so a test starts with nothing played, saved or logged. Most tests then
 * set levels or money straight on the player, refresh or run a frame, call BuyProduct on a panel
 * and compare labels, money, sounds, saved files, refusal messages and analytics events. Many
 * recorders are emptied by reading them, so where a result is needed twice it is kept in a local.
 */
#include "shop/shop_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "core/analytics.h"
#include "core/localization.h"
#include "core/refusal.h"
#include "engine/audio.h"
#include "engine/preferences.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_panel.h"
#include "support/game_fixture.h"
#include "shop/popup_shop.h"

namespace fw {
namespace {

using engine::GameObject;

// Upgrade rows for these tests. MAKEPUFF level 2 appears twice: the first row counts. POOPOFFTIME's
// next level is priced in a unit other than GOLD, BASKETCAP and PLUSHEART have no next level.
const char* kShopRows =
    "KEY,LEVEL,VALUE,UNIT,PRICE\n"
    "MAKEPUFF,1,10,GOLD,0\n"
    "MAKEPUFF,2,9,GOLD,100\n"
    "MAKEPUFF,2,99,GOLD,1\n"
    "MAKEPUFF,3,8,GOLD,1500\n"
    "AUTOMERGE,1,30,LEAF,0\n"
    "AUTOMERGE,2,45,LEAF,5\n"
    "TREELEVEL,1,3,GOLD,0\n"
    "TREELEVEL,2,4,GOLD,600\n"
    "BASKETCAP,1,10,GOLD,0\n"
    "POOPSPEED,1,0,GOLD,0\n"
    "POOPSPEED,2,0.03,GOLD,800\n"
    "POOPOFFTIME,1,0,GOLD,0\n"
    "POOPOFFTIME,2,5,CASH,7\n"
    "HEARTPROBABILITY,1,0.06,GOLD,0\n"
    "HEARTPROBABILITY,2,0.12,GOLD,2000\n"
    "LEAFPROBABILITY,1,0,LEAF,0\n"
    "REDUCEBLOCKDAMAGE,1,0,GOLD,0\n"
    "REDUCEPLANEDAMAGE,1,0,GOLD,0\n"
    "REDUCEBIRDDAMAGE,1,0,GOLD,0\n"
    "PLUSHEART,1,0.14,GOLD,0\n";

// One analytics call as received, kept whole so that a test can compare the name and the
// parameters exactly.
struct Event {
  std::string name;
  AnalyticsService::Params params;
};

// Writes into a vector it does not own: the installed service belongs to Analytics, while the
// fixture keeps the vector to read it. The vector must therefore outlive the installation, which
// TearDown ends.
struct CapturedAnalytics : AnalyticsService {
  std::vector<Event>* events;
  explicit CapturedAnalytics(std::vector<Event>* e) : events(e) {}
  void LogEvent(const std::string& name, const Params& params) override { events->push_back({name, params}); }
};

// Compared as whole vectors, so the order counts too: a purchase writes the shop file first, then
// the player file.
const std::vector<SaveFile> kShopSaved{SaveFile::Shop, SaveFile::Player};
const std::vector<SaveFile> kNothingSaved;

// Looks for an exact id anywhere in the list; other sounds, repeats and order make no difference.
bool Played(const std::vector<std::string>& sounds, const std::string& id) {
  return std::find(sounds.begin(), sounds.end(), id) != sounds.end();
}

class ShopPanelsTest : public testing::GameFixture {
 protected:
  // The base SetUp must run first: it clears the text overrides and puts in its own shop_info,
  // which would otherwise replace the rows set here. The panels are built before FlushAwake and
  // the first frame, and Forget comes last to drop whatever that start-up recorded.
  void SetUp() override {
    GameFixture::SetUp();
    engine::Resources::Get().SetText("shop_info", kShopRows);
    engine::Resources::Get().SetDataDir(FW_SOURCE_DATA_DIR);
    Localization::Get().SetLanguage("English");
    Localization::Get().Load();
    Analytics::Install(std::make_unique<CapturedAnalytics>(&events));
    GameObject& root = world->CreateObject("Scene_Tree");
    root.AddComponent<engine::UIPanel>();
    GameObject& shopObj = root.AddChild("Popup_Shop");
    shop = &shopObj.AddComponent<Popup_shop>();
    harvest = &BuildPanelHarvest(shopObj.AddChild("panelHarvest"), shop);
    adventure = &BuildPanelAdventure(shopObj.AddChild("panelAdventure"), shop);
    world->FlushAwake();
    Frames(1);
    Forget();
  }
  // Takes the capturing service out while the events vector it points to still exists.
  void TearDown() override {
    Analytics::Install(nullptr);
    GameFixture::TearDown();
  }
  // Drops what earlier steps played, saved, reported and logged.
  void Forget() {
    // The Take calls hand over what was recorded and leave the recorder empty, so their results
    // can be ignored here. A refusal message on screen is not touched; TakeRefusal clears that
    // one.
    engine::Audio::Get().TakePlayed();
    LocalDataManager::TakeWritten();
    engine::Log::TakeCaptured();
    events.clear();
    shop->isUpdate = false;
  }
  // Searches the harvest panel, then the adventure panel. A key found in neither throws with its
  // name, which fails the test readably instead of following a null pointer.
  Cell_Shop_OneItem& Row(const std::string& key) {
    for (auto* panel : {static_cast<Shop_Base*>(harvest), static_cast<Shop_Base*>(adventure)})
      if (GameObject* row = panel->gameObject().FindChild(key)) return *row->GetComponent<Cell_Shop_OneItem>();
    throw std::runtime_error("no row " + key);
  }
  // Does not check the second panel: a key that harvest lacks gives adventure, even if no row
  // there has it.
  Shop_Base& PanelOf(const std::string& key) {
    if (harvest->gameObject().FindChild(key)) return *harvest;
    return *adventure;
  }
  // Needed after a test writes levels directly to the player, because the descriptions and prices
  // are brought up to date by Refresh.
  void RefreshAll() {
    harvest->Refresh();
    adventure->Refresh();
  }
  // The key of the refusal message shown since the last call ("" for none).
  std::string TakeRefusal() {
    // Reading also blanks the toast's key, so a toast still on screen from an earlier case is not
    // counted again. One already marked for destruction counts as no message.
    GameObject* obj = world->Find("Toast_Refusal");
    if (!obj || obj->destroyRequested()) return "";
    return std::exchange(obj->GetComponent<Toast_Refusal>()->key, "");
  }

  // These point at components inside the world, so they are valid only until the base TearDown
  // destroys it.
  Popup_shop* shop = nullptr;
  Panel_Harvest* harvest = nullptr;
  Panel_Adventure* adventure = nullptr;
  std::vector<Event> events;
};

// Sets each level in turn and compares the row's text with the table. MAKEPUFF at level 1 reads 10
// from its own row and 9 and 100 from the first level 2 row; taking the duplicate instead would
// show 99 and a price of 1.
TEST_F(ShopPanelsTest, RowsShowTheLevelTheEffectAndTheNextPrice) {
  struct Case {
    const char* key;
    // A pointer to member, so that one loop can set a different level field for each case.
    int32_t PlayerState::*field;
    int32_t level;
    const char* desc;
    const char* price;  // nullptr: at the maximum
    const char* unit;
  };
  // The expected texts also pin the formatting: 0.03 shows as 3%, and 1500 as 1.5K. POOPOFFTIME is
  // priced in CASH yet shows the leaf picture.
  const Case cases[] = {
      {"MAKEPUFF", &PlayerState::makepuff, 1, "10s → 9s", "100", "gold"},
      {"MAKEPUFF", &PlayerState::makepuff, 2, "9s → 8s", "1.5K", "gold"},
      {"MAKEPUFF", &PlayerState::makepuff, 3, "8s", nullptr, ""},
      {"AUTOMERGE", &PlayerState::automerge, 1, "30s → 45s", "5", "leaf"},
      {"TREELEVEL", &PlayerState::treelevel, 1, "3 → 4", "600", "gold"},
      {"BASKETCAP", &PlayerState::basketcap, 1, "10", nullptr, ""},
      {"POOPSPEED", &PlayerState::poopspeed, 1, "0% → 3%", "800", "gold"},
      {"POOPOFFTIME", &PlayerState::poopofftime, 1, "0 min → 5 min", "7", "leaf"},
      {"HEARTPROBABILITY", &PlayerState::heartprobability, 1, "6% → 12%", "2K", "gold"},
      {"PLUSHEART", &PlayerState::plusheart, 1, "14%", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " level " + std::to_string(c.level));
    player().*c.field = c.level;
    RefreshAll();
    Cell_Shop_OneItem& row = Row(c.key);
    EXPECT_EQ(row.label_desc->text, c.desc);
    EXPECT_EQ(row.label_effect->text, "Level " + std::to_string(c.level));
    EXPECT_EQ(row.obj_button->activeSelf(), c.price != nullptr);
    EXPECT_EQ(row.obj_max->activeSelf(), c.price == nullptr);
    // At the highest level there is no next price to compare, and the button that carries it is
    // hidden.
    if (!c.price) continue;
    EXPECT_EQ(row.label_price->text, c.price);
    EXPECT_EQ(row.sprite_unit->spriteName, c.unit);
    EXPECT_EQ(row.shop_key, c.key);
    // The row holds the level a purchase would reach, not the one the player has: at level 1 it
    // holds 2.
    EXPECT_EQ(row.level, c.level + 1);
  }
}

// The object's tag picks the form of the description. With a tag that has no form, the marker text
// must survive the refresh, while the price still reads 600, that of level 2.
TEST_F(ShopPanelsTest, ATagWithoutADescriptionFormLeavesTheText) {
  Cell_Shop_OneItem& row = Row("TREELEVEL");
  row.gameObject().tag = "Untagged";
  row.label_desc->text = "as built";
  row.Refresh();
  EXPECT_EQ(row.label_desc->text, "as built");
  EXPECT_EQ(row.label_price->text, "600");
}

TEST_F(ShopPanelsTest, BuyingChargesTheCurrencyOfTheNextLevel) {
  struct Case {
    // The name passed to BuyProduct, which differs from the table key of the row it raises:
    // FasterPuff raises MAKEPUFF.
    const char* product;
    const char* key;
    int32_t PlayerState::*field;
    int64_t gold, leaf;
    bool bought;
    int64_t goldAfter, leafAfter;
    std::string_view refusal;  // the message of a refused purchase
  };
  constexpr std::string_view kGold = RefusalKey::NOT_ENOUGH_GOLD, kLeaves = RefusalKey::NOT_ENOUGH_LEAVES;
  // Pairs of cases sit on both sides of a price. HEARTPROBABILITY level 2 costs 2000 gold: 2500
  // leaves 500, while 1999 is refused even with 5000 leaves, because one currency does not make up
  // for the other.
  const Case cases[] = {
      {"FasterPuff", "MAKEPUFF", &PlayerState::makepuff, 100, 0, true, 0, 0, ""},  // exact change
      {"FasterPuff", "MAKEPUFF", &PlayerState::makepuff, 99, 500, false, 99, 500, kGold},
      {"AutoMerge", "AUTOMERGE", &PlayerState::automerge, 1000, 5, true, 1000, 0, ""},
      {"AutoMerge", "AUTOMERGE", &PlayerState::automerge, 1000, 4, false, 1000, 4, kLeaves},
      {"AutoGold", "POOPOFFTIME", &PlayerState::poopofftime, 1000, 7, true, 1000, 0, ""},  // "CASH" is paid in leaves
      {"AutoGold", "POOPOFFTIME", &PlayerState::poopofftime, 1000, 6, false, 1000, 6, kLeaves},
      {"MoreHeart", "HEARTPROBABILITY", &PlayerState::heartprobability, 2500, 0, true, 500, 0, ""},
      {"MoreHeart", "HEARTPROBABILITY", &PlayerState::heartprobability, 1999, 5000, false, 1999, 5000, kGold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + " with " + std::to_string(c.gold) + " gold, " + std::to_string(c.leaf) +
                 " leaves");
    // A bought case leaves the level at 2, so each case goes back to 1 before it sets its money.
    player().*c.field = 1;
    player().gold = c.gold;
    player().leaf = c.leaf;
    RefreshAll();
    // Comes after the refresh, so that the checks below see only what the purchase itself caused.
    Forget();
    PanelOf(c.key).BuyProduct(c.product);
    // Taken once and kept, since TakePlayed empties the list and two checks need it.
    const auto sounds = engine::Audio::Get().TakePlayed();
    EXPECT_EQ(player().gold, c.goldAfter);
    EXPECT_EQ(player().leaf, c.leafAfter);
    EXPECT_EQ(player().*c.field, c.bought ? 2 : 1);
    EXPECT_EQ(Played(sounds, "se_upgrade"), c.bought);
    EXPECT_EQ(Played(sounds, "se_btn_error"), !c.bought);
    EXPECT_EQ(TakeRefusal(), c.refusal);
    EXPECT_EQ(shop->isUpdate, c.bought);
    EXPECT_EQ(LocalDataManager::TakeWritten(), c.bought ? kShopSaved : kNothingSaved);
    // Stops the test on a wrong count, because events[0] is read next and would not exist in an
    // empty vector.
    ASSERT_EQ(events.size(), c.bought ? 1u : 0u);
    if (c.bought) {
      EXPECT_EQ(events[0].name, c.product);
      // The logged level is the one just reached, as text.
      EXPECT_EQ(events[0].params, (AnalyticsService::Params{{"LEVEL", "2"}}));
    }
    EXPECT_EQ(Row(c.key).label_effect->text, c.bought ? "Level 2" : "Level 1");  // refreshed either way
  }
}

// Both numbers in the expected line equal the level 2 price: 100 for MAKEPUFF, 5 for AUTOMERGE.
// GrowTree stands for the products that write no such line.
TEST_F(ShopPanelsTest, TheFasterPuffAndAutoMergePricesAreLogged) {
  struct Case {
    const char* product;
    const char* line;  // nullptr: nothing of the kind
  };
  for (const Case& c : {Case{"FasterPuff", "FasterPuff : 100:100"}, Case{"AutoMerge", "AutoMerge : 5:5"},
                        Case{"GrowTree", nullptr}}) {
    Forget();
    harvest->BuyProduct(c.product);
    const std::string prefix = std::string(c.product) + " : ";
    bool found = false, any = false;
    for (const auto& line : engine::Log::TakeCaptured()) {
      // The first test wants the exact line. The second accepts any line that starts with the
      // product's prefix, so for GrowTree it also rules out a price line with other numbers.
      if (c.line && line == c.line) found = true;
      if (line.rfind(prefix, 0) == 0) any = true;
    }
    EXPECT_EQ(found, c.line != nullptr) << c.product;
    EXPECT_EQ(any, c.line != nullptr) << c.product;
  }
}

// Asks a panel for a product that is sold by the other one or by none. The money would cover any
// price in the table, so a wrong sale would show in the balances.
TEST_F(ShopPanelsTest, AProductOfNoRowOnlyRefreshes) {
  player().gold = 1'000'000;
  player().leaf = 1'000;
  struct Case {
    Shop_Base* panel;
    const char* product;
    const char* key;  // a row of the panel whose text goes stale
  };
  for (const Case& c : {Case{harvest, "MoreHeart", "MAKEPUFF"}, Case{adventure, "FasterPuff", "HEARTPROBABILITY"},
                        Case{harvest, "", "TREELEVEL"}}) {
    SCOPED_TRACE(c.product);
    // Kept before the text is spoiled: getting it back afterwards proves that BuyProduct refreshed
    // the rows although it sold nothing.
    const std::string desc = Row(c.key).label_desc->text;
    Row(c.key).label_desc->text = "stale";
    Forget();
    c.panel->BuyProduct(c.product);
    EXPECT_EQ(Row(c.key).label_desc->text, desc);
    EXPECT_EQ(player().gold, 1'000'000);
    EXPECT_EQ(player().leaf, 1'000);
    EXPECT_EQ(player().makepuff, 1);
    EXPECT_EQ(player().heartprobability, 1);
    EXPECT_TRUE(engine::Audio::Get().TakePlayed().empty());
    EXPECT_TRUE(LocalDataManager::TakeWritten().empty());
  }
}

TEST_F(ShopPanelsTest, APriceThatIsNoNumberSellsNothing) {
  // Changes the rows already read into the game manager, not the table text, so the next Refresh
  // meets the bad price.
  for (Shop_info& row : gm().shopInfo)
    if (row.KEY == "TREELEVEL" && row.LEVEL == 2) row.PRICE = "lots";
  player().gold = 1'000'000;
  harvest->Refresh();
  EXPECT_EQ(Row("TREELEVEL").label_price->text, "?");
  Forget();
  harvest->BuyProduct("GrowTree");
  EXPECT_EQ(player().gold, 1'000'000);
  EXPECT_EQ(player().treelevel, 1);
  EXPECT_TRUE(Played(engine::Audio::Get().TakePlayed(), "se_btn_error"));
  EXPECT_EQ(TakeRefusal(), RefusalKey::NOT_FOR_SALE);
  EXPECT_TRUE(LogContains("price \"lots\" is not a number"));
  // A price that is no number cannot be weighed against the player's money: the row keeps its look.
  player().gold = 0;
  Frames(1);
  EXPECT_TRUE(Row("TREELEVEL").affordable);
}

// The row hides its button at the highest level, but BuyProduct is called directly here, so the
// refusal has to come from the purchase itself. With ample gold, the message must name the level
// and not the money.
TEST_F(ShopPanelsTest, BuyingPastTheHighestLevelSaysSo) {
  player().basketcap = 1;  // BASKETCAP has no level 2
  player().gold = 1'000'000;
  harvest->Refresh();
  Forget();
  harvest->BuyProduct("BasketCapacity");
  EXPECT_EQ(player().basketcap, 1);
  EXPECT_EQ(player().gold, 1'000'000);
  EXPECT_TRUE(Played(engine::Audio::Get().TakePlayed(), "se_btn_error"));
  EXPECT_EQ(TakeRefusal(), RefusalKey::HIGHEST_LEVEL);
}

// Levels stay as they were at the start, so the prices are those of level 2 throughout and only
// the money changes.
TEST_F(ShopPanelsTest, PricesThePlayerCannotPayLookSoUntilTheMoneyIsThere) {
  struct Case {
    const char* key;
    int64_t gold, leaf;
    bool affordable;
  };
  const Case cases[] = {
      {"MAKEPUFF", 99, 1000, false},  // 100 gold
      {"MAKEPUFF", 100, 0, true},     // exact change
      {"AUTOMERGE", 1000, 4, false},  // 5 leaves
      {"AUTOMERGE", 0, 5, true},
      {"POOPOFFTIME", 1000, 6, false},  // 7 in another unit: leaves
      {"POOPOFFTIME", 0, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " with " + std::to_string(c.gold) + " gold, " + std::to_string(c.leaf) +
                 " leaves");
    player().gold = c.gold;
    player().leaf = c.leaf;
    Frames(1);  // the rows follow the money without a refresh
    Cell_Shop_OneItem& row = Row(c.key);
    EXPECT_EQ(row.affordable, c.affordable);
    auto* button = row.obj_button->GetComponent<engine::UIButton>();
    EXPECT_EQ(button->normalSprite, c.affordable ? "btn_small_green" : "btn_small_gray");
    // The button's stored normal picture and the one its sprite shows must agree, so the look is
    // changed in both places.
    EXPECT_EQ(row.obj_button->GetComponent<engine::UISprite>()->spriteName, button->normalSprite);
    const engine::Color ink = row.label_price->color;
    // Red needs a high red and a low green part together: pure red (1, 0, 0) passes, while white
    // (1, 1, 1) fails on green.
    EXPECT_EQ(ink.r > 0.8f && ink.g < 0.2f, !c.affordable) << "red while too little";
  }
  // A row at its maximum keeps its own look, whatever the money.
  player().gold = 0;
  player().leaf = 0;
  player().makepuff = 3;
  // The new level reaches the row through Refresh; the frame after it then gives the money check a
  // chance to turn the row grey, which it must not do.
  harvest->Refresh();
  Frames(1);
  EXPECT_TRUE(Row("MAKEPUFF").affordable);
  EXPECT_TRUE(Row("MAKEPUFF").obj_max->activeSelf());
  EXPECT_FALSE(Row("MAKEPUFF").obj_button->activeSelf());
  EXPECT_EQ(Row("MAKEPUFF").obj_button->GetComponent<engine::UIButton>()->normalSprite, "btn_small_green");

  // The nutrient buttons by the leaves they cost (1 and 5).
  for (int64_t leaves : {0, 1, 4, 5}) {
    SCOPED_TRACE(std::to_string(leaves) + " leaves");
    player().leaf = leaves;
    Frames(1);
    // At 4 leaves the two differ: the single boost can be paid, the fourfold one cannot.
    EXPECT_EQ(harvest->obj_nutrientBuy->GetComponent<engine::UIButton>()->normalSprite,
              leaves >= 1 ? "btn_small_yellow" : "btn_small_gray");
    EXPECT_EQ(harvest->obj_nutrientX4Buy->GetComponent<engine::UIButton>()->normalSprite,
              leaves >= 5 ? "btn_small_yellow" : "btn_small_gray");
    // Looks at the red part alone, so this holds only while the ink of a payable price has a red
    // part of 0.8 or less.
    EXPECT_EQ(harvest->label_nutrientX4Price->color.r > 0.8f, leaves < 5);
  }
}

// Buys each boost with stored start times that make the other one running, run out or never
// started. A running rival refuses the purchase before the leaves are counted: with 0 leaves the
// message is still the one about the rival. Buying the same boost again is allowed, costs another
// leaf and starts its time afresh.
TEST_F(ShopPanelsTest, NutrientBoostsCostLeavesAndExcludeEachOther) {
  const std::string now = engine::TicksToText(clock->NowTicks());
  // A boost lasts ten minutes, so a start 300 seconds back is still running and one 660 seconds
  // back has ended.
  const std::string fiveMinutesAgo = engine::TicksToText(clock->NowTicks() - 300 * engine::kTicksPerSecond);
  const std::string elevenMinutesAgo = engine::TicksToText(clock->NowTicks() - 660 * engine::kTicksPerSecond);
  struct Case {
    const char* name;
    const char* product;
    int64_t leaves;
    std::string single, fourfold;  // stored start times before the purchase
    bool bought;
    int64_t leavesAfter;
    std::string_view refusal;  // the message of a refused purchase
  };
  constexpr std::string_view kLeaves = RefusalKey::NOT_ENOUGH_LEAVES, kOther = RefusalKey::NUTRIENT_RUNNING;
  const Case cases[] = {
      {"single with one leaf", "Nutrient", 1, "", "", true, 0, ""},
      {"single without leaves", "Nutrient", 0, "", "", false, 0, kLeaves},
      {"fourfold with five leaves", "NutrientX4", 5, "", "", true, 0, ""},
      {"fourfold with four leaves", "NutrientX4", 4, "", "", false, 4, kLeaves},
      {"fourfold while the single runs", "NutrientX4", 10, fiveMinutesAgo, "", false, 10, kOther},
      {"single while the fourfold runs", "Nutrient", 10, "", fiveMinutesAgo, false, 10, kOther},
      {"single while the fourfold runs, without leaves", "Nutrient", 0, "", fiveMinutesAgo, false, 0, kOther},
      {"single again while it runs", "Nutrient", 10, fiveMinutesAgo, "", true, 9, ""},
      {"single after the fourfold ran out", "Nutrient", 10, "", elevenMinutesAgo, true, 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool fourfold = std::string(c.product) == "NutrientX4";
    gm().lastNutrientTime = c.single;
    gm().lastNutrientX4Time = c.fourfold;
    // Without this, a start time stored by an earlier case would hide that a refused purchase
    // writes nothing; the "-" below stands for no entry.
    engine::Preferences::Get().Clear();
    player().leaf = c.leaves;
    Forget();
    harvest->BuyProduct(c.product);
    const auto sounds = engine::Audio::Get().TakePlayed();
    EXPECT_EQ(player().leaf, c.leavesAfter);
    EXPECT_EQ(Played(sounds, "se_upgrade"), c.bought);
    EXPECT_EQ(Played(sounds, "se_btn_error"), !c.bought);
    EXPECT_EQ(TakeRefusal(), c.refusal);
    const std::string& stored = fourfold ? gm().lastNutrientX4Time : gm().lastNutrientTime;
    // No frame runs and the clock is not moved inside the loop, so a purchase stores exactly the
    // text of now. A refusal leaves the case's own start time.
    EXPECT_EQ(stored, c.bought ? now : (fourfold ? c.fourfold : c.single));
    EXPECT_EQ(engine::Preferences::Get().GetString(fourfold ? "NUTRIENTX4" : "NUTRIENT", "-"), c.bought ? now : "-");
    // The other boost's start time must be unchanged, whether or not the purchase went through.
    EXPECT_EQ(fourfold ? gm().lastNutrientTime : gm().lastNutrientX4Time, fourfold ? c.single : c.fourfold);
    EXPECT_EQ(shop->isUpdate, c.bought);
    EXPECT_EQ(LocalDataManager::TakeWritten(), c.bought ? kShopSaved : kNothingSaved);
    ASSERT_EQ(events.size(), c.bought ? 1u : 0u);
    if (c.bought) {
      EXPECT_EQ(events[0].name, c.product);
      EXPECT_EQ(events[0].params, (AnalyticsService::Params{{"LEVEL", "1"}}));
    }
  }
}

// Follows one single boost from purchase to its end, with the clock moved by hand.
TEST_F(ShopPanelsTest, NutrientRowsShowTheRunningBoostAndItsTimeLeft) {
  EXPECT_EQ(harvest->label_nutrientDesc->text, "For 10 minutes, new Puffs on the tree grow at level 2.");
  EXPECT_EQ(harvest->label_nutrientX4Desc->text, "For 10 minutes, new Puffs on the tree grow at level 3.");
  player().leaf = 1;
  harvest->BuyProduct("Nutrient");
  struct Step {
    double advance;
    bool running;
    const char* left;
  };
  // The advances add up to 0, 570 and 601 seconds after the purchase, apart from the frames. Of
  // the 600 seconds, 570 leaves about half a minute, shown as 0:29, and 601 is past the end.
  for (const Step& s : {Step{0, true, "9:59"}, Step{570, true, "0:29"}, Step{31, false, ""}}) {
    clock->AdvanceSeconds(s.advance);
    Frames(1);
    SCOPED_TRACE(s.left);
    EXPECT_EQ(harvest->obj_apply->activeSelf(), s.running);
    EXPECT_EQ(harvest->obj_nutrientBuy->activeSelf(), !s.running);
    EXPECT_FALSE(harvest->obj_applyX4->activeSelf());
    // The fourfold row keeps its buy button while the single boost runs, although a purchase would
    // be refused then.
    EXPECT_TRUE(harvest->obj_nutrientX4Buy->activeSelf());
    if (s.running) {
      EXPECT_EQ(harvest->label_ApplyTime->text, s.left);
    }
  }
}

}  // namespace
}  // namespace fw
