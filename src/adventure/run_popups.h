#pragma once
// The panels of an adventure run: the start-item offer of the countdown, the pause panel and the
// result board. They are objects of the run scene (not popups of the game manager); the run opens
// and closes them.
#include <cstdint>
#include <string>

#include "boxes/rewarded_ad.h"
#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/object.h"
#include "engine/ui/ui_label.h"

namespace fw {

class Popup_StartItem : public engine::Behaviour {
 public:
  int64_t price_product1 = 0, price_product2 = 0, price_product3 = 0;
  engine::UILabel* label_price1 = nullptr;
  engine::UILabel* label_price2 = nullptr;
  engine::UILabel* label_price3 = nullptr;
  engine::UILabel* label_gold = nullptr;
  engine::UILabel* label_leaf = nullptr;
  engine::GameObject* obj_asset = nullptr;
  float p_asset = 0;
  engine::GameObject* obj_product1 = nullptr;
  engine::GameObject* obj_product2 = nullptr;
  engine::GameObject* obj_product3 = nullptr;
  float p_product1 = 0, p_product2 = 0, p_product3 = 0;
  engine::GameObject* obj_content1 = nullptr;
  engine::GameObject* obj_content2 = nullptr;
  engine::GameObject* obj_content3 = nullptr;
  engine::GameObject* obj_onclick1 = nullptr;
  engine::GameObject* obj_onclick2 = nullptr;
  engine::GameObject* obj_onclick3 = nullptr;
  engine::GameObject* obj_default1 = nullptr;
  engine::GameObject* obj_default2 = nullptr;
  engine::GameObject* obj_default3 = nullptr;
  FW_FIELDS(price_product1, price_product2, price_product3, p_asset, p_product1, p_product2, p_product3)

  void Awake() override;
  void FixedUpdate() override;
  // Sets the three prices from the flying Puff's level and shows them.
  void CheckProductPrice();
  // Slides the offer in, and out.
  void PrePareProduct();
  void CloseProduct();
  // The three buttons ("Btn_item1" to "Btn_item3"): buy, or give back, that item.
  void ClickProduct(const std::string& name);
  void SetDoubleHP(bool buy);
  void SetMagnet(bool buy);
  void SetResume(bool buy);
  // Whether the player's gold reaches at least one of the prices.
  bool Affordable() const;
};

class Popup_Pause : public engine::Behaviour {
 public:
  void ShowPopupPause();
  void ClosePopupPause();
  // The quit button: the panel closes and the result board opens.
  void QuitGame();
};

class Popup_ScoreBoard : public engine::Behaviour {
 public:
  engine::UILabel* label_score = nullptr;
  engine::UILabel* label_coin = nullptr;
  engine::UILabel* label_leaf = nullptr;
  bool isAlreadyOpenAD = false;
  engine::Ref<Popup_Loading2D> Loading;
  std::string ZoneID, AppID;
  bool IsAdAvailable = false;
  FW_FIELDS(isAlreadyOpenAD, ZoneID, AppID, IsAdAvailable)

  void Start() override;
  // Opens the board over the stopped course: slides in, counts up, records a new best distance.
  void OnScoreBoard();
  // The close button, and the end of the bonus: saves the run's gains and loads the basket.
  void GoToBasket();
  // The bonus button: four times the run's coins for a rewarded advert.
  void ReqeustBonus();
  void MultipleRewardForAD();
  void HandleShowResult(ShowResult result);
};

// Build the three panels under the run scene's root (layout units from the screen's centre).
Popup_StartItem& BuildPopupStartItem(engine::GameObject& root);
Popup_Pause& BuildPopupPause(engine::GameObject& root);
Popup_ScoreBoard& BuildPopupScoreBoard(engine::GameObject& root);

}  // namespace fw
