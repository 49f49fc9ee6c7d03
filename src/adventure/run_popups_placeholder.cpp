// Temporary: the run's panels reduced to what the run needs to be played through, until their
// full build lands.
#include "adventure/course_rules.h"
#include "adventure/run_popups.h"
#include "adventure/scene_explore.h"
#include "core/game_manager.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

void Popup_StartItem::Awake() {}
void Popup_StartItem::FixedUpdate() {}
// Prices follow the char_value of the run's Puff, so ReadyPuff has to set myPuff first;
// Scene_Explore::Start keeps that order. With no run or no Puff, the prices for value 1 are used
// instead of reading a null pointer.
void Popup_StartItem::CheckProductPrice() {
  Scene_Explore* run = Scene_Explore::Get();
  const auto p = StartItemPrices(run && run->myPuff ? run->myPuff->char_value : 1);
  price_product1 = p[0];
  price_product2 = p[1];
  price_product3 = p[2];
}
void Popup_StartItem::PrePareProduct() {}
void Popup_StartItem::CloseProduct() {}
void Popup_StartItem::ClickProduct(const std::string&) {}
void Popup_StartItem::SetDoubleHP(bool) {}
void Popup_StartItem::SetMagnet(bool) {}
void Popup_StartItem::SetResume(bool) {}
// A false answer makes Scene_Explore::Start skip PrePareProduct and leave isShowStartItem as it
// was, false by default.
bool Popup_StartItem::Affordable() const { return false; }
void Popup_Pause::ShowPopupPause() {}
void Popup_Pause::ClosePopupPause() {}
void Popup_Pause::QuitGame() {}
void Popup_ScoreBoard::Start() {}
void Popup_ScoreBoard::OnScoreBoard() {}
// Reached from Explore_BackKey too, when the result board is open. The save is made before the
// change of scene is requested.
void Popup_ScoreBoard::GoToBasket() {
  GameManager::Get().tplayer.SaveAdventureInfo();
  engine::World::Get().LoadScene("Scene_Basket");
}
void Popup_ScoreBoard::ReqeustBonus() {}
void Popup_ScoreBoard::MultipleRewardForAD() {}
void Popup_ScoreBoard::HandleShowResult(ShowResult) {}
// The component sits on a new child of root; BuildSceneExplore stores its address in the scene.
Popup_StartItem& BuildPopupStartItem(engine::GameObject& root) {
  return root.AddChild("popup_startItem").AddComponent<Popup_StartItem>();
}
Popup_Pause& BuildPopupPause(engine::GameObject& root) { return root.AddChild("popup_pause").AddComponent<Popup_Pause>(); }
Popup_ScoreBoard& BuildPopupScoreBoard(engine::GameObject& root) {
  return root.AddChild("popup_score").AddComponent<Popup_ScoreBoard>();
}

}  // namespace fw
