/*
 * Runs the whole screenshot tour once into a temporary folder and checks what was on screen for
 * each picture. The tour calls back with a picture's name, and the callback reads the open popups
 * from the shared GameManager at that moment. The collected names, the PNG files and the notice
 * text are compared after the tour returns.
 */
#include "app/screenshot_tour.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/game_manager.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "engine/resources.h"

namespace fw::app {
namespace {

std::string OpenPopups() {
  std::string ids;
  // Empty slots are skipped. Two open popups would give "A,B", which matches no expected entry.
  for (auto& a : GameManager::Get().alerts)
    if (a) ids += (ids.empty() ? "" : ",") + a->gameObject().name;
  return ids;
}

TEST(ScreenshotTour, EachPictureShowsItsOwnPopupOnly) {
  engine::Resources::Get().ClearTextOverrides();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fw-tour-" + std::to_string(::getpid()));
  // Clears what an earlier run with the same process id may have left, so old pictures cannot
  // satisfy the check for files.
  std::filesystem::remove_all(dir);
  GameOptions o;
  o.shippedDataDir = FW_SOURCE_DATA_DIR;
  o.dataDir = (dir / ".data").string();
  std::map<std::string, std::string> open;
  std::string notice;
  const int status = RunScreenshotTour(o, dir.string(), [&](const std::string& name) {
    open[name] = OpenPopups();
    if (name != "Popup_Update") return;
    for (auto& a : GameManager::Get().alerts)
      if (auto* u = dynamic_cast<Popup_Update*>(a.get())) notice = u->contents->text;
  });
  EXPECT_EQ(status, 0);
  const std::map<std::string, std::string> want = {
      {"Scene_Intro", ""},
      {"Scene_Tree", ""},
      {"Scene_Basket", ""},
      {"Scene_Explore", ""},
      {"Popup_Confirm", "Popup_Confirm"},
      {"Popup_YESNO", "Popup_YESNO"},
      {"Popup_Loading2D", "Popup_Loading2D"},
      {"Popup_Update", "Popup_Update"},
      {"Popup_Shop_Harvest", "Popup_Shop"},
      {"Popup_Shop_Adventure", "Popup_Shop"},
      {"Popup_Shop_Box", "Popup_Shop"},
      {"Popup_Shop_Leaf", "Popup_Shop"},
  };
  // Comparing whole maps also catches a missing or an extra picture.
  EXPECT_EQ(open, want);
  for (const auto& [name, popups] : want) EXPECT_TRUE(std::filesystem::exists(dir / (name + ".png"))) << name;
  // The notice carries the game's news.
  const auto news = Localization::Get().Find(Popup_Update::kNewsKey);
  ASSERT_TRUE(news.has_value());
  // Without this, an empty notice would match empty news.
  EXPECT_FALSE(news->empty());
  EXPECT_EQ(notice, *news);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fw::app
