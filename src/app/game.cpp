#include "app/game.h"

#include "core/game_manager.h"
#include "core/popup_base.h"
#include "core/scene_base.h"
#include "engine/file_util.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/preferences.h"
#include "engine/resources.h"
#include "engine/ui/ui_panel.h"

namespace fw::app {

using engine::GameObject;
using engine::Log;
using engine::World;

const char* BuildVersionText() { return FW_VERSION_TEXT; }

namespace {

// The intro's controller until the intro flow exists: an empty scene that registers as current.
class Scene_Intro : public Scene_Base {};

// A general popup: a root with its panel and the popup behaviour.
template <class PopupT>
void RegisterPopup(const std::string& id) {
  engine::Resources::Get().RegisterTemplate("Popups/" + id, [id](GameObject& parent) -> GameObject& {
    GameObject& root = parent.AddChild(id);
    root.AddComponent<engine::UIPanel>();
    root.AddComponent<PopupT>();
    return root;
  });
}

}  // namespace

void RegisterGameContent(World& world) {
  world.RegisterScene("Scene_Intro", [](World& w) {
    GameObject& root = w.CreateObject("Scene_Intro");
    root.AddComponent<engine::UIPanel>();
    root.AddComponent<Scene_Intro>();
  });
  for (const char* id : {"Popup_Confirm", "Popup_YESNO", "Popup_Loading2D", "Popup_Update"})
    RegisterPopup<Popup_Base>(id);
}

Game::Game(GameOptions options) : options_(std::move(options)), world_(std::make_unique<World>()) {
  if (options_.versionText.empty()) options_.versionText = BuildVersionText();
  engine::Resources::Get().SetDataDir(options_.shippedDataDir);
  engine::Paths::SetDataDir(options_.dataDir);
  for (const std::string& dir : {options_.dataDir, engine::Paths::PersistentDataPath()})
    if (auto st = engine::MakeDirs(dir); !st) Log::Error("data folder: " + st.error());
  engine::Preferences::Get().Open(options_.dataDir + "/prefs.json");
  RegisterGameContent(*world_);
}

Game::~Game() {
  // Scenes go before the game manager they report to.
  world_.reset();
  GameManager::Reset();
}

void Game::Start() {
  GameManager::Get();
  started_ = true;
  world_->LoadSceneNow("Scene_Intro");
}

void Game::StepFrame() { world_->Frame(1.0 / world_->targetFrameRate()); }

}  // namespace fw::app
