#pragma once
// The panels of an adventure run: the start-item offer of the countdown, the pause panel and the
// result board. They are objects of the run scene (not popups of the game manager); the run opens
// and closes them.
#include <cstdint>
#include <string>

#include "engine/routine.h"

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

 private:
  // The parts of item n (1 to 3); nullptr for another n.
  struct Item {
    engine::GameObject* product = nullptr;
    engine::GameObject* content = nullptr;
    engine::GameObject* onclick = nullptr;
    engine::GameObject* look = nullptr;  // the default look
    int64_t price = 0;
  };
  Item ItemOf(int n) const;
  // Bought exactly when the face is pressed in.
  static bool Bought(const Item& item);
  // Sets or clears the run's flag of item n.
  void ApplyItem(int n, bool buy);
  // Shows item n bought (face 10 down, bought look) or not bought.
  static void ShowBought(const Item& item, bool bought);
};

class Popup_Pause : public engine::Behaviour {
 public:
  static constexpr float kHiddenY = 1200;
  static constexpr float kSlideSeconds = 1;

  void ShowPopupPause();
  void ClosePopupPause();
  // The resume button: the run goes on.
  void ResumeGame();
  // The quit button: the panel closes and the result board opens.
  void QuitGame();

 private:
  friend Popup_Pause& BuildPopupPause(engine::GameObject& root);
  // The dim behind the panel, shown while the panel is open (it also keeps touches off the course).
  engine::GameObject* dim_ = nullptr;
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

  // The count-ups: after `delay` seconds the label counts from s to e in `time` seconds, drawn
  // larger with a yellow outline while it counts, and ends on e in its own look.
  engine::Routine SetRunningNumberD(engine::UILabel* label, double s, double e, float time, float delay);
  engine::Routine SetRunningNumberL(engine::UILabel* label, int64_t s, int64_t e, float time, float delay);

  // Whether the board has been opened (it opens once a run).
  bool opened() const { return opened_; }

 private:
  friend Popup_ScoreBoard& BuildPopupScoreBoard(engine::GameObject& root);
  engine::GameObject* dim_ = nullptr;
  // "New best!", shown when the run beat the best distance.
  engine::GameObject* obj_best_ = nullptr;
  bool opened_ = false;
  // The bonus is paid once, however its request ends.
  bool bonusPaid_ = false;
};

// The result board's texts: the distance as "{0:#,##0.0}m" (one decimal, rounded half away from
// zero), the coins and leaves as "{0:#,##0}".
std::string ResultDistanceText(double metres);
std::string ResultCountText(int64_t count);

// Build the three panels under the run scene's root (layout units from the screen's centre).
Popup_StartItem& BuildPopupStartItem(engine::GameObject& root);
Popup_Pause& BuildPopupPause(engine::GameObject& root);
Popup_ScoreBoard& BuildPopupScoreBoard(engine::GameObject& root);

}  // namespace fw
