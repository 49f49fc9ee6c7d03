#pragma once
// The ranking window: four server rankings in one list view, by best adventure distance or by
// Puffs made, each as the whole ranking (loaded 30 rows a page as the list reaches its end) or as
// the rows around the player (loaded once). Opened from the basket's leaderboard button.
#include <cstdint>
#include <string>
#include <vector>

#include "core/popup_base.h"
#include "engine/field_reflection.h"
#include "engine/math_types.h"
#include "engine/ui/ui_list_view.h"
#include "puff.pb.h"

namespace fw {

class Popup_Rank : public Popup_Base {
 public:
  enum class ORDER { WAVE_LEVEL = 0, MADE_AMOUNT = 1 };
  enum class MENU { TOTAL_RANK = 0, MY_RANK = 1 };

  engine::CUIListView* listView = nullptr;
  MENU current_menu = MENU::TOTAL_RANK;
  ORDER current_order = ORDER::MADE_AMOUNT;
  // [0] the Puffs-made tab, [1] the adventure tab; [0] the whole-ranking tab, [1] the my-ranking tab.
  engine::GameObject* left_order[2] = {nullptr, nullptr};
  engine::GameObject* left_menu[2] = {nullptr, nullptr};
  // Each tab's place: [0] not selected, [1] selected.
  std::vector<engine::Vec3> pPuffMade, pAdventure, pTotal, pMy;
  int itemPerPage = 30;
  int CurrentPageNum_wave = 1;
  int CurrentPageNum_made = 1;
  std::vector<puff::TRanking> waveRanking, madeRanking, myWaveRanking, myMadeRanking;
  int64_t waveTotal = 0;
  int64_t madeTotal = 0;
  engine::Color first_Color, second_Color, third_Color, default_Color;
  engine::Color basic_back, my_back;

  FW_FIELDS(current_menu, current_order, pPuffMade, pAdventure, pTotal, pMy, itemPerPage, CurrentPageNum_wave,
            CurrentPageNum_made, waveTotal, madeTotal)

  void Start() override;

  // "Tab1" (adventure order), "Tab2" (Puffs-made order), "Total" or "My".
  void Click_Left_Menu(const std::string& menu);
  void RequestWaveLevelRank(bool isMyrank);
  void RequestMadeRank(bool isMyrank);
  // The next page of the shown whole ranking; nothing in the my-ranking menu.
  void RequestNextPage();
  void HandleEvent(const GameEvent& e) override;

  int OnGetItemCount() const;
  void OnUpdateItem(int index, engine::GameObject& view);
  void Refresh();
  void Refresh_Menu();
  void CloseWindow();
  void OnBackKey() override { CloseWindow(); }

  // The list the current order and menu show.
  const std::vector<puff::TRanking>& ShownList() const;

 private:
  void SendRanking(puff::RANKING_TYPE type, int32_t page, bool withPlayer);
};

// Registers the template "Popups/Popup_Rank".
void RegisterRankPopup();

}  // namespace fw
