/*
 * Holds the game-wide state and carries out the rules around it: loading the design tables,
 * stacking popups and tracking the current scene. The first Get() builds the instance, which makes
 * the player's state and then fills the three tables. Popups enter the alerts list in ShowPopup
 * and leave it through HandlePopupHided or, once their object is gone, through HasPopup.
 * LockScreen and UnlockScreen use the same popup path for the loading popup.
 */
#include "core/game_manager.h"

#include <algorithm>
#include <cstdlib>

#include "base/log.h"
#include "base/ticks.h"
#include "core/csv_reader.h"
#include "core/popup_base.h"
#include "core/scene_base.h"
#include "core/utility.h"
#include "engine/preferences.h"
#include "engine/ui/ui_panel.h"
#include "engine/world.h"

namespace fw {

using engine::Log;
using engine::Preferences;
using engine::UIPanel;

std::unique_ptr<GameManager> GameManager::singleton;
GameManager::PlayerMaker GameManager::playerMaker = nullptr;

GameManager& GameManager::Get() {
  if (!singleton) singleton = std::make_unique<GameManager>();
  return *singleton;
}

void GameManager::Reset() { singleton.reset(); }

bool GameManager::Exists() { return singleton != nullptr; }

void GameManager::SetPlayerMaker(PlayerMaker maker) { playerMaker = maker; }

namespace {
// Ends the program when there is no maker or it returns null, because the constructor binds the
// tplayer reference to the result and a reference cannot be empty.
std::shared_ptr<PlayerState> MakePlayer(GameManager::PlayerMaker maker) {
  std::shared_ptr<PlayerState> player = maker ? maker() : nullptr;
  if (!player) {
    Log::Error("GameManager: no way to make the player's state; the program's start sets one");
    std::abort();
  }
  return player;
}
}  // namespace

// tplayerPtr is declared before tplayer, so it is initialised first and the reference can bind to
// its object. Swapping the two in the class would break this.
GameManager::GameManager() : tplayerPtr(MakePlayer(playerMaker)), tplayer(*tplayerPtr) {
  // Rows are looked up while the constructor still runs (the loaders log through the instance), so
  // the instance is published before the tables load.
  Load_Puff_Info();
  Load_AdventureLevel_Info();
  Load_Shop_Info();
  Log::Info("GAME CORE DATA was loaded by GameManager constructor");
  loadingPrefab = engine::Resources::Get().LoadTemplate("Popups/Popup_Loading2D");
}

GameManager::~GameManager() = default;

namespace {
// An empty result covers both a missing resource and a table with no usable line; the game goes on
// with an empty table after the warning.
std::vector<CSVReader::Row> ReadTable(const char* name) {
  auto rows = CSVReader::Read(name);
  if (rows.empty()) Log::Warning(std::string("design table ") + name + " has no rows");
  return rows;
}
}  // namespace

// Rows are added to those already held, so a second call would repeat them. The lookups take the
// first match and would still find the earlier rows.
void GameManager::Load_Puff_Info() {
  for (auto& r : ConvertPuffInfo(ReadTable("puff_info"))) puffInfo.push_back(std::move(r));
}

void GameManager::Load_AdventureLevel_Info() {
  for (auto& r : ConvertAdventureLevel(ReadTable("adventure_level"))) adventureLevel.push_back(std::move(r));
}

void GameManager::Load_Shop_Info() {
  for (auto& r : ConvertShopInfo(ReadTable("shop_info"))) shopInfo.push_back(std::move(r));
}

std::optional<float> GameManager::ShopValue(std::string_view key, int32_t level) const {
  if (const Shop_info* row = FindShopInfo(shopInfo, key, level)) return row->VALUE;
  return std::nullopt;
}

// Depths are 4001 plus a multiple of 100, one step per popup. The first popup gets 4101. With two
// popups and a largest depth of 4350, the count gives 4201, which is too low, so the result is
// 4350 - 49 + 100 = 4401. This keeps a new popup on top even when an earlier one was closed from
// below it.
int32_t PopupDepth(int32_t popupCount, int32_t maxDepth) {
  int32_t newDepth = popupCount * 100 + 4001;
  // C#'s remainder keeps the sign of the dividend, as C++'s does.
  if (maxDepth >= newDepth) newDepth = maxDepth - ((maxDepth - 4001) % 100) + 100;
  return newDepth;
}

Popup_Base* GameManager::ShowPopup(const std::string& id) {
  Log::Info("ShowPopup : " + id);
  const engine::ObjectTemplate* tmpl = engine::Resources::Get().LoadTemplate("Popups/" + id);
  if (!tmpl) {
    Log::Error("ShowPopup : no popup template for " + id);
    return nullptr;
  }
  Log::Info("ShowPopup : loaded " + tmpl->path);
  return ShowPopup(*tmpl);
}

Popup_Base* GameManager::ShowPopup(const engine::ObjectTemplate& tmpl) {
  engine::World& world = engine::World::Get();
  engine::GameObject* parent = scene ? &scene->gameObject() : nullptr;
  if (!parent) {
    Log::Warning("ShowPopup : no current scene; the popup is placed at the top level");
    parent = &world.sceneRoot();
  }
  engine::GameObject& root = engine::Resources::Instantiate(tmpl, *parent);
  auto* popup = root.GetComponent<Popup_Base>();
  if (!popup) {
    Log::Error("ShowPopup : template " + tmpl.path + " has no popup behaviour");
    // The instance already hangs in the scene, so it is destroyed here rather than left behind
    // unmanaged.
    root.Destroy();
    return nullptr;
  }
  UIPanel* panel = root.GetComponent<UIPanel>();
  if (!panel) panel = &root.AddComponent<UIPanel>();

  // The search runs before the new popup joins alerts, so the depth in its own template does not
  // count. The size used next must include it, so the popup is added in between.
  int32_t maxDepth = 0;
  for (auto& a : alerts)
    if (a)
      if (auto* p = a->gameObject().GetComponent<UIPanel>()) maxDepth = std::max(maxDepth, p->depth);
  alerts.push_back(popup->ref<Popup_Base>());
  const int32_t newDepth = PopupDepth(static_cast<int32_t>(alerts.size()), maxDepth);
  Log::Info("<color=yellow> MaxDepth : " + std::to_string(maxDepth) + ":newDepth: " + std::to_string(newDepth) +
            "</color>");

  Utility::SetActiveUI(&root, true);
  panel->depth = newDepth;
  panel->renderQueue = UIPanel::RenderQueue::StartAt;
  panel->startingRenderQueue = newDepth;
  // Depths of inner panels are relative in the template: 2 under a popup at 4101 becomes 4103. The
  // test leaves a panel already at newDepth alone, such as the popup's own, which was just set.
  for (UIPanel* inner : root.GetComponentsInChildren<UIPanel>(true)) {
    Log::Info("panel depth : " + std::to_string(inner->depth));
    if (inner->depth != newDepth) inner->depth += newDepth;
  }
  world.FlushAwake();
  return popup;
}

// The old loading popup is hidden first, so one at most is tracked. When showing fails,
// loadingPopup stays empty and UnlockScreen does nothing.
void GameManager::LockScreen() {
  if (loadingPopup) loadingPopup->Hide();
  loadingPopup = nullptr;
  if (!loadingPrefab) {
    Log::Error("LockScreen : no loading popup template");
    return;
  }
  if (Popup_Base* p = ShowPopup(*loadingPrefab)) loadingPopup = p->ref<Popup_Base>();
}

void GameManager::UnlockScreen() {
  if (!loadingPopup) return;
  loadingPopup->Hide();
  loadingPopup = nullptr;
}

// Also drops entries whose popup no longer exists. It runs from the back so that an erase does not
// move entries still to be checked.
bool GameManager::HasPopup() {
  for (size_t i = alerts.size(); i-- > 0;)
    if (!alerts[i]) alerts.erase(alerts.begin() + static_cast<std::ptrdiff_t>(i));
  return !alerts.empty();
}

void GameManager::HandlePopupHided(Popup_Base* popup) {
  auto it = std::find_if(alerts.begin(), alerts.end(), [&](const engine::Ref<Popup_Base>& r) {
    return r.weak().lock().get() == popup;
  });
  if (it != alerts.end()) alerts.erase(it);
}

void GameManager::HandleSceneEntered(Scene_Base* s) {
  scene = s ? s->ref<Scene_Base>() : engine::Ref<Scene_Base>();
}

// Clears the scene only if the leaving one is still current: when the next scene enters before the
// old one leaves, the new entry stays.
void GameManager::HandleSceneLeft(Scene_Base* s) {
  if (scene.weak().lock().get() == s) scene = nullptr;
}

// The event runs through the named day: "2017.12.25" is true until 23:59:59 on that day and false
// from then on. An empty text or one without exactly three parts is false without a log line;
// parts that form no date are logged.
bool GameManager::isEnableChristmasEvent() const {
  if (christmasEvent.empty()) return false;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = christmasEvent.find('.', start);
    // After the last dot, find returns npos and the length becomes huge; substr cuts it at the end
    // of the text, which gives the last part.
    parts.push_back(christmasEvent.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return false;
  auto y = ParseInt32(parts[0]), m = ParseInt32(parts[1]), d = ParseInt32(parts[2]);
  if (!y || !m || !d) {
    Log::Warning("christmasEvent \"" + christmasEvent + "\" is not a date");
    return false;
  }
  auto end = engine::TicksFromDateTime({*y, *m, *d, 23, 59, 59, 0});
  if (!end) {
    Log::Warning("christmasEvent \"" + christmasEvent + "\" is not a date");
    return false;
  }
  const int64_t now = engine::World::Get().clock().NowTicks();
  return now < *end;
}

}  // namespace fw
