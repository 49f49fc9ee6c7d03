/*
 * Runs the tree scene's timer, input and displays. Start sets the capacity and works out the Puffs
 * owed for time away, which PuffTreeMrg collects shortly after. Each FixedUpdate then handles Back
 * and taps, counts deltaTime down to the next growth and redraws the basket, labels and boost
 * gauge. Cells read the boost flags set here to choose a Puff's level, and report back through
 * isFullTree and current_puff. Other classes reach the scene through singleton, which is null when
 * no tree scene is present.
 */
#include "tree/scene_tree.h"

#include <string>

#include "base/log.h"
#include "core/back_key.h"
#include "core/constants.h"
#include "core/coroutine_manager.h"
#include "core/game_manager.h"
#include "core/game_services.h"
#include "core/general_popups.h"
#include "core/localization.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "engine/preferences.h"
#include "engine/world.h"
#include "platform/game_center_api.h"
#include "platform/platform_manager.h"
#include "player/local_data_manager.h"
#include "player/player_state.h"
#include "tree/cell_puff.h"
#include "tree/nutrient.h"
#include "tree/puff_tree_mrg.h"

namespace fw {

using engine::Log;

Scene_Tree* Scene_Tree::singleton = nullptr;

void Scene_Tree::Awake() {
  singleton = this;
  // The native side's answer to the exit advert asks the tree's quit question.
  PlatformManager::SetQuitQuestion([] {
    // Looks the tree up when the answer arrives, so an answer after the scene has gone does
    // nothing.
    if (Scene_Tree* tree = Scene_Tree::Get()) tree->ShowQuitPopup();
  });
  Scene_Play::Awake();
}

void Scene_Tree::OnDestroy() {
  LeaveSingleton();
  Scene_Play::OnDestroy();
}

// Covers a scene deleted without OnDestroy; after a normal OnDestroy the second call finds nothing
// to release.
Scene_Tree::~Scene_Tree() { LeaveSingleton(); }

void Scene_Tree::LeaveSingleton() {
  // If another tree scene has already taken over, the pointer and the quit question are its own
  // and must stay.
  if (singleton != this) return;
  singleton = nullptr;
  PlatformManager::SetQuitQuestion(nullptr);
}

float Scene_Tree::GetCreatePuffTime() const {
  const PlayerState& p = GameManager::Get().tplayer;
  if (auto v = GameManager::Get().ShopValue(Constants::ShopKey::MAKE_PUFF, p.makepuff)) return *v;
  Log::Error("no MAKEPUFF row for level " + std::to_string(p.makepuff) + "; Puffs grow every 10 s");
  // A usable fallback matters here: a time of 0 would make FixedUpdate grow a Puff on every step.
  return 10.f;
}

namespace {
int32_t TreeCapacity(int32_t treelevel) {
  if (auto v = GameManager::Get().ShopValue(Constants::ShopKey::TREE_LEVEL, treelevel)) return static_cast<int32_t>(*v);
  Log::Error("no TREELEVEL row for level " + std::to_string(treelevel) + "; the tree holds 3 Puffs");
  return 3;
}
}  // namespace

void Scene_Tree::Start() {
  GameManager& gm = GameManager::Get();
  PlayerState& p = gm.tplayer;
  LocalDataManager::Save(p, {SaveFile::Player, SaveFile::Adventure, SaveFile::Shop, SaveFile::Ads, SaveFile::Basket});
  deltaTime = GetCreatePuffTime();
  puff_amount = TreeCapacity(p.treelevel);
  Log::Info("<color=red> Tree Puff : " + std::to_string(puff_amount) + "</color>");
  if (puffTreeMrg) puffTreeMrg->CheckTreeBranch(p.treelevel);
  // Needs puff_amount from above, since it limits the owed Puffs to the free places.
  CheckPlayOtherSceneTime();
  current_puff = static_cast<int32_t>(p.BasketPuff.size());
  StartMainMusic();
  if (gm.isreservedPoop) {
    // Cleared before the call, so one reservation is handled once.
    gm.isreservedPoop = false;
    Log::Info("There is reserved Poop");
    OnApplicationFocus(true);
  }
  if (p.tutorial == 0) p.myBookInfo[1] = true;
  if (obj_tutorial1) obj_tutorial1->SetActive(p.tutorial == 0);
  if (obj_tutorial2) obj_tutorial2->SetActive(false);
  if (engine::Preferences::Get().GetInt("NeverShowNotice", 0) != 1) ShowNoticePopup();
}

void Scene_Tree::CheckPlayOtherSceneTime() {
  const float makeTime = GetCreatePuffTime();
  const float t = GameManager::Get().treeSceneTime;
  // Too short an absence owes nothing, and a time of zero or less must not reach the division
  // below.
  if (!(makeTime < t) || makeTime <= 0) return;
  const PlayerState& p = GameManager::Get().tplayer;
  const double ratio = static_cast<double>(t) / makeTime;
  // The ratio is capped before the cast because converting a double beyond the int32 range is
  // undefined.
  const int32_t due = ratio >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(ratio);
  // With 47 s away and 10 s per Puff, 4 are due; if the tree holds 6 and has 3, only 3 are made.
  // The outer max guards against a count already above the capacity.
  otherscenemade = std::max(0, std::min(due, puff_amount - p.treePuffCount));
  Log::Info("<color=red> new puff : " + std::to_string(due) + ": puff_aomount :" + std::to_string(puff_amount) +
            ": treePuffCount :" + std::to_string(p.treePuffCount) + "</color>");
}

void Scene_Tree::UpGradeTree() {
  const PlayerState& p = GameManager::Get().tplayer;
  puff_amount = TreeCapacity(p.treelevel);
  if (puffTreeMrg) puffTreeMrg->CheckTreeBranch(p.treelevel);
}

// The cap argument is not needed, because AddPuff stops finding free cells once puff_amount of
// them are taken. The Ref covers a scene left during the one second delay.
void Scene_Tree::CreditTreePuffs(int32_t count, int32_t /*treeCap*/) {
  engine::Ref<Scene_Tree> self = ref<Scene_Tree>();
  CoroutineManager::PerformWithDelay(
      [self, count] {
        if (!self) return;
        for (int32_t i = 0; i < count; ++i)
          if (self->puffTreeMrg) self->puffTreeMrg->AddPuff(true);
      },
      1.f);
}

void Scene_Tree::FixedUpdate() {
  engine::World& world = engine::World::Get();
  GameManager& gm = GameManager::Get();
  PlayerState& p = gm.tplayer;
  const float step = world.fixedDeltaTime();

  // Back reaches the tree only with no popup open (an open quit question closes as its "no").
  if (BackKey::ForScene() && !isOpenedQuitGame) QuitGame();

  if (engine::Input::GetMouseButtonDown(0)) {
    // What the touch reaches: a popup or button above the tree keeps it; otherwise the collider
    // under the point.
    engine::GameObject* hit = engine::Input::Get().Raycast(world, engine::Input::mousePosition());
    if (hit)
      if (auto* cell = hit->GetComponent<Cell_PUFF>()) cell->ClickPuff();
  }

  // ClickPuff raises totalmadepuff for each Puff that gets a basket place, so the first hint gives
  // way to the second once the count reaches 2.
  if (p.tutorial == 0 && p.totalmadepuff > 1) {
    if (obj_tutorial1) obj_tutorial1->SetActive(false);
    if (obj_tutorial2) obj_tutorial2->SetActive(true);
    p.tutorial = 1;
  }

  // The countdown stands still while the tree is full. The failed AddPuff that set the flag was
  // followed by a timer reset, so the next Puff comes a full period after a tap clears it.
  if (!isFullTree) deltaTime -= step;
  gm.basketSceneTime += step;
  if (obj_getNewPuff) obj_getNewPuff->SetActive(gm.getNewPuff);

  if (deltaTime <= 0) {
    if (puffTreeMrg) puffTreeMrg->AddPuff(true);
    // Read afresh each time, so a changed makepuff level counts from the next period.
    deltaTime = GetCreatePuffTime();
  }

  RefreshBasketFill();
  RefreshLabels();
  // Runs last, so a Puff grown earlier in this step used the boost flags of the step before.
  RefreshNutrient(step);
}

void Scene_Tree::RefreshBasketFill() {
  const int32_t capacity = GameManager::Get().tplayer.GetMaxBasketCapacity();
  // With capacity 10, 1 to 4 Puffs show the first heap, 5 to 9 the first two, and 10 or more only
  // the third. A capacity of zero or less counts as full.
  const float ratio = capacity > 0 ? static_cast<float>(current_puff) / static_cast<float>(capacity) : 1.f;
  if (sprite_puff_1st) sprite_puff_1st->gameObject().SetActive(ratio > 0 && ratio < 1);
  if (sprite_puff_2nd) sprite_puff_2nd->gameObject().SetActive(ratio >= 0.5f && ratio < 1);
  if (sprite_puff_3rd) sprite_puff_3rd->gameObject().SetActive(ratio >= 1);
}

void Scene_Tree::RefreshLabels() {
  const PlayerState& p = GameManager::Get().tplayer;
  if (label_gold) label_gold->text = Utility::BeautyMoney(p.MyGold(), false);
  if (label_leaf) label_leaf->text = Utility::BeautyMoney(p.MyLeaf(), false);
  if (label_puff_capacity) {
    const int32_t capacity = p.GetMaxBasketCapacity();
    const std::string count = std::to_string(current_puff);
    // The bracketed tags colour the count red, but only above capacity: 12 of 10 is red, 10 of 10
    // stays plain.
    label_puff_capacity->text =
        (current_puff > capacity ? "[FF0000]" + count + "[-]" : count) + "/" + std::to_string(capacity);
  }
}

void Scene_Tree::RefreshNutrient(float step) {
  const double left1 = nutrient::SingleLeft();
  const double left4 = nutrient::FourfoldLeft();
  auto show = [&](double left, const char* sprite) {
    if (!sprite_nutrient) return;
    const double shown = left - step;
    sprite_nutrient->spriteName = sprite;
    // With 300 s shown of 600 the gauge is half full.
    sprite_nutrient->fillAmount = static_cast<float>(shown / nutrient::kDurationSeconds);
    // The last minute blinks: shown on odd whole seconds.
    const bool visible = shown >= 60 || static_cast<int64_t>(shown) % 2 == 1;
    sprite_nutrient->gameObject().SetActive(visible);
  };
  if (left1 > 0) show(left1, "nutrient_gauge");
  // Drawn second on the same sprite, so the fourfold gauge replaces the single one while both run.
  if (left4 > 0) show(left4, "nutrient_gauge_1");
  isApplyNutrient = left1 > 0;
  isApplyNutrientX4 = left4 > 0;
  if (obj_nutrient) obj_nutrient->SetActive(left1 > 0 || left4 > 0);
}

void Scene_Tree::GoToBasket() {
  engine::Audio::Get().PlayFX("se_base_btn");
  // Starts the time away from zero, so a period already paid for is not counted again on return.
  GameManager::Get().treeSceneTime = 0;
  engine::World::Get().LoadScene("Scene_Basket");
}

void Scene_Tree::ShowMailbox() { OpenMenuPopup(isOpenedMailbox, "Popup_Mailbox"); }
void Scene_Tree::ShowCoupon() { OpenMenuPopup(isOpenedCoupon, "Popup_Coupon"); }

void Scene_Tree::ShowLeaderBoard() {
  Log::Info("Show Leaderboard");
  engine::Audio::Get().PlayFX("se_base_btn");
  // Signed in (at once or after the sign-in), the button's component reports both scores and
  // opens the leaderboard screen; a failed sign-in does nothing more.
  engine::Ref<GameCenterAPI> button = gameCenterAPI ? gameCenterAPI->ref<GameCenterAPI>() : engine::Ref<GameCenterAPI>();
  // Holds the button as a Ref because the sign-in may answer after the scene has closed.
  auto signedIn = [button](bool ok) {
    if (!ok) return;
    if (GameCenterAPI* api = button.get()) api->ShowLeaderboardUI();
  };
  GameServicesClient& client = GooglePlayServiceManager::Get().client();
  if (client.IsSignedIn()) signedIn(true);
  else client.SignIn(signedIn);
}

void Scene_Tree::ShowNoticePopup() {
  if (!Popup_Update::News()) {
    Log::Info("No news: the notice stays closed");
    return;
  }
  GameManager::Get().ShowPopup("Popup_Update");
}

void Scene_Tree::ShowQuitPopup() {
  if (isOpenedQuitGame) return;
  auto* popup = dynamic_cast<Popup_YESNO*>(GameManager::Get().ShowPopup("Popup_YESNO"));
  if (!popup) return;
  // Set only once the popup exists; set earlier, a popup that failed to open would block Back from
  // then on.
  isOpenedQuitGame = true;
  if (popup->label_text) popup->label_text->text = Localization::Get().Text("S00151");
  engine::Ref<Scene_Tree> self = ref<Scene_Tree>();
  popup->Insert_callback([self](int32_t answer) {
    if (!self) return;
    // Cleared for either answer, so Back can ask again after a "no".
    self->isOpenedQuitGame = false;
    if (answer != 1) return;
    // Quit comes last so that the focus-loss handling and the flush of saved data run before the
    // game ends.
    self->OnApplicationFocus(false);
    LocalDataManager::Flush();
    engine::World::Get().Quit();
  });
}

// Does not end the game itself: the exit advert's answer comes back through the question set in
// Awake, and only a "yes" there quits.
void Scene_Tree::QuitGame() { PlatformManager::Get().CallExitAd(); }

}  // namespace fw
