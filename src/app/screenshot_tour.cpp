#include "app/screenshot_tour.h"

#include <iostream>

#include "app/window.h"
#include "base/clock.h"
#include "base/file_util.h"
#include "base/ticks.h"
#include "core/game_manager.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/preferences.h"
#include "engine/render/render_setup.h"
#include "engine/render/screenshot.h"
#include "shop/popup_shop.h"

namespace fw::app {

int RunScreenshotTour(GameOptions options, const std::string& dir,
                      const std::function<void(const std::string& name)>& beforeShot) {
  if (auto made = engine::MakeDirs(dir); !made) {
    std::cerr << "fernwick: " << made.error() << "\n";
    return 2;
  }
  options.headless = true;
  Game game(std::move(options));
  // An ordinary date, so count-downs read as they would and no nutrient boost seems to run.
  auto clock = std::make_unique<engine::TestClock>();
  clock->SetLocalTicks(*engine::TicksFromDateTime({2026, 1, 1, 12, 0, 0, 0}));
  game.world().SetClock(std::move(clock));
  engine::render::InstallUIServices(FindAssetsDir());
  GameManager::Get();
  // Each picture shows one scene or one popup: the notice the tree opens on its start stays
  // closed here (it has a picture of its own below).
  engine::Preferences::Get().SetInt("NeverShowNotice", 1);
  int failures = 0;
  auto shoot = [&](const std::string& name) {
    for (int i = 0; i < 45; ++i) game.StepFrame();  // past the slide-ins
    if (beforeShot) beforeShot(name);
    const std::string path = dir + "/" + name + ".png";
    if (auto st = engine::render::Screenshot(game.world(), path); !st) {
      std::cerr << "fernwick: " << path << ": " << st.error() << "\n";
      ++failures;
    } else {
      std::cout << path << "\n";
    }
  };
  for (const char* scene : {"Scene_Intro", "Scene_Tree", "Scene_Basket", "Scene_Explore"}) {
    game.world().LoadSceneNow(scene);
    shoot(scene);
  }
  for (const char* popup : {"Popup_Confirm", "Popup_YESNO", "Popup_Loading2D", "Popup_Update"}) {
    game.world().LoadSceneNow("Scene_Tree");
    Popup_Base* p = GameManager::Get().ShowPopup(popup);
    if (auto* c = dynamic_cast<Popup_Confirm*>(p)) c->label_text->text = Localization::Get().Format("S00142", {"1,234"});
    if (auto* y = dynamic_cast<Popup_YESNO*>(p)) y->label_text->text = Localization::Get().Format("S00141", {"1"});
    shoot(popup);
  }
  for (const char* tab : {"Harvest", "Adventure", "Box", "Leaf"}) {
    game.world().LoadSceneNow("Scene_Tree");
    auto* shop = dynamic_cast<Popup_shop*>(GameManager::Get().ShowPopup("Popup_Shop"));
    game.StepFrame();  // the shop starts on its first tab
    if (shop) shop->ClickMenu(tab);
    shoot(std::string("Popup_Shop_") + tab);
  }
  return failures ? 1 : 0;
}

}  // namespace fw::app
