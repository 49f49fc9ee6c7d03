/*
 * Slides an adventure run's panels in and out, trades gold for start items and settles the run's
 * result. CheckProductPrice sets the prices that later clicks use. A purchase changes the player's
 * gold, a flag on the run and the button's look together, and that look is the offer's own record
 * of what is bought. The result board opens once, counts its numbers up in coroutines and puts a
 * new best distance into the player's state; leaving it saves that state before the basket loads.
 * Callbacks that can outlast a panel hold an engine::Ref and check it first.
 */
#include "adventure/run_popups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "adventure/course_rules.h"
#include "adventure/scene_explore.h"
#include "base/log.h"
#include "core/game_manager.h"
#include "core/game_services.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_tweener.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Log;
using engine::Vec3;

namespace {

// The start-item offer's slides.
constexpr float kAssetAway = -500;      // the gold-and-leaf panel's x while hidden
constexpr float kProductAway = -300;    // the buttons' y while hidden
constexpr float kAssetSeconds = 1;
constexpr float kProductSeconds = 0.3f;
constexpr float kProductDelays[3] = {0.25f, 0.5f, 0.75f};
// Must not be 0, because Bought recognises a bought item by its face being away from 0.
constexpr float kPressedIn = -10;       // a bought item's face, below its place

// The result board's count-ups.
constexpr float kBoardSeconds = 1;
// The distance starts counting when the board's 1-second slide ends and takes 1 second; coins and
// leaves follow at 2 seconds and finish at 2.5.
constexpr float kScoreTime = 1, kScoreDelay = 1;
constexpr float kCountTime = 0.5f, kCountDelay = 2;
constexpr int kCountingSizeUp = 5;
constexpr engine::Color kCountingOutline{1, 0.92f, 0.016f, 1};
constexpr int64_t kBonusFactor = 4;

// The target takes y and z as they are at the call, even when the slide is delayed, so callers
// kill running slides first.
void MoveLocalX(GameObject& obj, float x, float seconds, float delay = 0) {
  const Vec3 p = obj.localPosition;
  obj.world().tweens().LocalMove(obj, {x, p.y, p.z}, seconds).SetDelay(delay);
}

// Does the same for y, and returns the tween so that CloseProduct can attach its clean-up to the
// last one.
engine::Tween& MoveLocalY(GameObject& obj, float y, float seconds, float delay) {
  const Vec3 p = obj.localPosition;
  return obj.world().tweens().LocalMove(obj, {p.x, y, p.z}, seconds).SetDelay(delay);
}

void SetShown(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

// char_value starts at -1, so an adventurer that has no level yet falls back to the run's own
// ExplorePuffLevel.
int FlyingLevel(const Scene_Explore& run) {
  if (run.myPuff && run.myPuff->char_value > 0) return run.myPuff->char_value;
  return run.ExplorePuffLevel;
}

// How a label looks on its own, so a count-up can bring it back.
struct LabelLook {
  int fontSize = 0;
  engine::Color color;
  engine::UILabel::Effect effect = engine::UILabel::Effect::None;
  engine::Color effectColor;
  engine::Vec2 effectDistance;
};

// Fills LabelLook by position, so the order here has to follow the order of the struct's fields.
LabelLook LookOf(const engine::UILabel& l) { return {l.fontSize, l.color, l.effectStyle, l.effectColor, l.effectDistance}; }

void Restore(engine::UILabel& l, const LabelLook& look) {
  l.fontSize = look.fontSize;
  l.color = look.color;
  l.effectStyle = look.effect;
  l.effectColor = look.effectColor;
  l.effectDistance = look.effectDistance;
}

// The look while counting: larger, with a yellow outline.
void Emphasize(engine::UILabel& l, const LabelLook& look) {
  // Sizes from the saved look and not from the label's present size, so repeating it each frame
  // does not add up: a size 34 label counts at 39 throughout.
  l.fontSize = look.fontSize + kCountingSizeUp;
  l.effectStyle = engine::UILabel::Effect::Outline;
  l.effectColor = kCountingOutline;
  l.effectDistance = {1, 1};
}

// One count-up from s to e shown through `text`; the label may go away while it counts.
template <class T, class Text>
engine::Routine CountUp(engine::Ref<engine::UILabel> label, T s, T e, float time, float delay, Text text) {
  // The parameters are taken by value, so the coroutine's frame keeps its own reference and
  // formatter across the waits.
  if (delay > 0) co_await engine::WaitForSeconds{delay};
  engine::UILabel* l = label.get();
  if (!l) co_return;
  // Read after the delay and before the first emphasis. Two counts overlapping on one label would
  // save the enlarged look as its own.
  const LabelLook own = LookOf(*l);
  float elapsed = 0;
  for (;;) {
    elapsed += engine::World::Get().deltaTime();
    const float step = time > 0 ? elapsed / time : 1.f;
    // Written as a negation so that a step that is not a number ends the count too. With time 0
    // the step is 1 and the label goes straight to e.
    if (!(step < 1)) break;
    Emphasize(*l, own);
    l->text = text(Utility::myLerp(s, e, step));
    co_await engine::NextFrame{};
    l = label.get();
    if (!l) co_return;
    // Undone on waking, so the enlarged look lasts only for the wait and the next pass starts from
    // the plain label.
    Restore(*l, own);
  }
  Restore(*l, own);
  // The loop draws only steps below 1, so the exact end value is written here. With time 0.5 and
  // frames of 0.2 seconds it draws steps 0.4 and 0.8, then finishes on e.
  l->text = text(e);
}

}  // namespace

// Works in whole tenths, so that rounding carries into the metres: 1234.56 becomes 12346 tenths
// and shows as 1,234.6m, and 9.96 becomes 100 tenths, 10.0m.
std::string ResultDistanceText(double metres) {
  // A NaN would pass through the clamp, and its conversion to an integer is undefined; an infinite
  // distance shows as 0 as well.
  if (!std::isfinite(metres)) metres = 0;
  // Tenths, rounded half away from zero, kept inside the 64-bit range.
  constexpr double kLimit = 9.2e18;
  const double tenths = std::clamp(std::round(metres * 10), -kLimit, kLimit);
  const auto t = static_cast<int64_t>(tenths);
  // The sign is written apart from the digits because the division would lose it: -0.25 gives -3
  // tenths, whose whole part is 0, and the text is -0.3m.
  const uint64_t magnitude = t < 0 ? static_cast<uint64_t>(-t) : static_cast<uint64_t>(t);
  return std::string(t < 0 ? "-" : "") + Utility::CommaNumber(magnitude / 10) + "." +
         std::to_string(magnitude % 10) + "m";
}

std::string ResultCountText(int64_t count) { return Utility::CommaNumber(count); }

// --- Popup_StartItem ---

void Popup_StartItem::Awake() {
  if (obj_asset) {
    // The home is noted before the panel is moved away, because PrePareProduct slides back to it.
    p_asset = obj_asset->localPosition.x;
    obj_asset->localPosition.x = p_asset + kAssetAway;
  }
  float* homes[3] = {&p_product1, &p_product2, &p_product3};
  for (int n = 1; n <= 3; ++n) {
    const Item item = ItemOf(n);
    if (item.product) {
      *homes[n - 1] = item.product->localPosition.y;
      item.product->localPosition.y = *homes[n - 1] + kProductAway;
    }
    SetShown(item.onclick, false);
    SetShown(item.product, false);
  }
  SetShown(obj_asset, false);
}

// The amounts are rewritten at each fixed step, so a purchase or a refund shows without
// ClickProduct touching these labels.
void Popup_StartItem::FixedUpdate() {
  const PlayerState& p = GameManager::Get().tplayer;
  if (label_gold) label_gold->text = Utility::BeautyMoney(p.MyGold(), false);
  if (label_leaf) label_leaf->text = Utility::BeautyMoney(p.MyLeaf(), false);
}

// Returns a snapshot: the pointers lead to the live objects, but the price is a copy and goes
// stale once CheckProductPrice runs again.
Popup_StartItem::Item Popup_StartItem::ItemOf(int n) const {
  switch (n) {
    case 1: return {obj_product1, obj_content1, obj_onclick1, obj_default1, price_product1};
    case 2: return {obj_product2, obj_content2, obj_onclick2, obj_default2, price_product2};
    case 3: return {obj_product3, obj_content3, obj_onclick3, obj_default3, price_product3};
    default: return {};
  }
}

// The slides move the product, which is the content's parent, so they leave this local y alone. An
// item without content counts as not bought.
bool Popup_StartItem::Bought(const Item& item) { return item.content && item.content->localPosition.y != 0; }

void Popup_StartItem::ShowBought(const Item& item, bool bought) {
  if (item.content) item.content->localPosition.y = bought ? kPressedIn : 0;
  SetShown(item.onclick, bought);
  SetShown(item.look, !bought);
}

void Popup_StartItem::CheckProductPrice() {
  Scene_Explore* run = Scene_Explore::Get();
  if (!run) {
    Log::Error("Popup_StartItem : no adventure run to price the items for");
    return;
  }
  // A refund pays back the price held at that moment, so the items are to be priced before selling
  // starts and not again at another level while one is bought.
  const auto prices = StartItemPrices(FlyingLevel(*run));
  price_product1 = prices[0];
  price_product2 = prices[1];
  price_product3 = prices[2];
  if (label_price1) label_price1->text = Utility::BeautyMoney(price_product1, false);
  if (label_price2) label_price2->text = Utility::BeautyMoney(price_product2, false);
  if (label_price3) label_price3->text = Utility::BeautyMoney(price_product3, false);
}

bool Popup_StartItem::Affordable() const {
  const int64_t gold = GameManager::Get().tplayer.MyGold();
  return gold >= price_product1 || gold >= price_product2 || gold >= price_product3;
}

void Popup_StartItem::PrePareProduct() {
  if (obj_asset) {
    SetShown(obj_asset, true);
    // A slide still running would go on pulling the panel towards its own target.
    obj_asset->world().tweens().KillAll(*obj_asset);
    MoveLocalX(*obj_asset, p_asset, kAssetSeconds);
  }
  const float homes[3] = {p_product1, p_product2, p_product3};
  for (int n = 1; n <= 3; ++n) {
    GameObject* product = ItemOf(n).product;
    if (!product) continue;
    SetShown(product, true);
    product->world().tweens().KillAll(*product);
    MoveLocalY(*product, homes[n - 1], kProductSeconds, kProductDelays[n - 1]);
  }
}

void Popup_StartItem::CloseProduct() {
  // Nothing more can be bought: every touch area under the offer goes off, with the buttons that
  // would switch theirs back on, and the buttons' own animations stop.
  for (auto* button : gameObject().GetComponentsInChildren<engine::UIButton>()) button->SetEnabled(false);
  for (auto* area : gameObject().GetComponentsInChildren<engine::UIBoxCollider>()) area->enabled = false;
  for (int n = 1; n <= 3; ++n)
    if (GameObject* product = ItemOf(n).product)
      for (auto* tweener : product->GetComponentsInChildren<engine::UITweener>()) tweener->SetEnabled(false);

  if (obj_asset) {
    obj_asset->world().tweens().KillAll(*obj_asset);
    // The slides out end at the plain offsets, while Awake adds them to the homes; both mean the
    // same place only because the homes are 0.
    MoveLocalX(*obj_asset, kAssetAway, kAssetSeconds);
  }
  const engine::Ref<Popup_StartItem> self = ref<Popup_StartItem>();
  for (int n = 1; n <= 3; ++n) {
    GameObject* product = ItemOf(n).product;
    if (!product) continue;
    product->world().tweens().KillAll(*product);
    engine::Tween& slide = MoveLocalY(*product, kProductAway, kProductSeconds, kProductDelays[n - 1]);
    // Only the third slide carries the clean-up, as it ends last: it lands at 0.75 + 0.3 = 1.05
    // seconds, the other two at 0.55 and 0.8, and the gold-and-leaf panel at 1. Changing these
    // times can hide something in mid-slide, and without a third product nothing is hidden.
    if (n == 3)
      slide.OnComplete([self] {
        Popup_StartItem* offer = self.get();
        if (!offer) return;
        SetShown(offer->obj_asset, false);
        for (int k = 1; k <= 3; ++k) SetShown(offer->ItemOf(k).product, false);
      });
  }
}

void Popup_StartItem::ClickProduct(const std::string& name) {
  int n = 0;
  if (name == "Btn_item1") n = 1;
  else if (name == "Btn_item2") n = 2;
  else if (name == "Btn_item3") n = 3;
  else return;
  const Item item = ItemOf(n);
  PlayerState& p = GameManager::Get().tplayer;
  // Comes before the gold check, so an item can be given back even when the gold left is less than
  // its price.
  if (Bought(item)) {
    engine::Audio::Get().PlayFX("se_base_btn");
    p.AddGold(item.price);
    ApplyItem(n, false);
    ShowBought(item, false);
    return;
  }
  // Gold equal to the price is enough: 500 buys an item at 500 and leaves 0.
  if (p.MyGold() < item.price) {
    engine::Audio::Get().PlayFX("se_btn_error");
    return;
  }
  engine::Audio::Get().PlayFX("se_base_btn");
  p.SubGold(item.price);
  ApplyItem(n, true);
  ShowBought(item, true);
}

void Popup_StartItem::ApplyItem(int n, bool buy) {
  if (n == 1) SetDoubleHP(buy);
  if (n == 2) SetMagnet(buy);
  if (n == 3) SetResume(buy);
}

void Popup_StartItem::SetDoubleHP(bool buy) {
  Scene_Explore* run = Scene_Explore::Get();
  if (!run) return;
  // The run keeps the flag even when it has no adventurer; one that exists is told directly as
  // well.
  run->isDoubleHP = buy;
  if (run->myPuff) run->myPuff->SetDoubleHP(buy);
}

void Popup_StartItem::SetMagnet(bool buy) {
  if (Scene_Explore* run = Scene_Explore::Get()) run->isMagnet = buy;
}

void Popup_StartItem::SetResume(bool buy) {
  if (Scene_Explore* run = Scene_Explore::Get()) run->isResume = buy;
}

// --- Popup_Pause ---

void Popup_Pause::ShowPopupPause() {
  SetShown(dim_, true);
  // Opening during the closing slide drops that slide, so the panel turns back instead of being
  // pulled both ways.
  gameObject().world().tweens().KillAll(gameObject());
  gameObject().world().tweens().LocalMove(gameObject(), {0, 0, 0}, kSlideSeconds);
}

void Popup_Pause::ClosePopupPause() {
  // The dim goes at once: the run takes touches again while the panel slides away.
  SetShown(dim_, false);
  gameObject().world().tweens().KillAll(gameObject());
  gameObject().world().tweens().LocalMove(gameObject(), {0, kHiddenY, 0}, kSlideSeconds);
}

void Popup_Pause::ResumeGame() {
  if (Scene_Explore* run = Scene_Explore::Get()) run->ResumeGame();
}

void Popup_Pause::QuitGame() {
  // Comes first, so the pause dim is off before the run is asked for the result board, and the
  // panel closes even without a run.
  ClosePopupPause();
  if (Scene_Explore* run = Scene_Explore::Get()) run->ShowScoreBoard();
}

// --- Popup_ScoreBoard ---

void Popup_ScoreBoard::Start() {
  if (label_score) label_score->text = "0";
  if (label_leaf) label_leaf->text = "0";
}

void Popup_ScoreBoard::OnScoreBoard() {
  Scene_Explore* run = Scene_Explore::Get();
  if (!run) {
    Log::Error("Popup_ScoreBoard : no adventure run to show the result of");
    return;
  }
  if (opened_) {
    Log::Warning("Popup_ScoreBoard : the result board is already open");
    return;
  }
  // Set before anything starts, so that a second call cannot run another set of count-ups on the
  // same labels.
  opened_ = true;
  SetShown(dim_, true);
  gameObject().world().tweens().KillAll(gameObject());
  gameObject().world().tweens().LocalMove(gameObject(), {0, 0, 0}, kBoardSeconds);

  // A negative distance counts as 0, both on the board and against the best.
  const double score = std::max(0.0, run->result_distance());
  StartCoroutine(SetRunningNumberD(label_score, 0, score, kScoreTime, kScoreDelay));
  StartCoroutine(SetRunningNumberL(label_coin, 0, run->goldCount, kCountTime, kCountDelay));
  StartCoroutine(SetRunningNumberL(label_leaf, 0, run->leafCount, kCountTime, kCountDelay));

  // The best distance goes into the player's state now, with the run's other gains, so that a save
  // made while the board is open keeps it.
  GameManager& gm = GameManager::Get();
  PlayerState& p = gm.tplayer;
  // Strictly greater: equalling the best neither shows the line nor sends a report. The report
  // carries whole metres, cut and not rounded, so 1234.9 is sent as 1234.
  if (score > p.highestdistance) {
    p.highestdistance = score;
    SetShown(obj_best_, true);
    GooglePlayServiceManager& services = GooglePlayServiceManager::Get();
    if (gm.isLoginGPGS && services.IsSignedIn())
      services.ReportScore(static_cast<int64_t>(score), GooglePlayServiceManager::TYPE::GODOFADVENTURE);
  }
}

engine::Routine Popup_ScoreBoard::SetRunningNumberD(engine::UILabel* label, double s, double e, float time,
                                                    float delay) {
  // A null label becomes an empty reference, so CountUp waits out its delay and ends without
  // writing.
  engine::Ref<engine::UILabel> target = label ? label->ref<engine::UILabel>() : engine::Ref<engine::UILabel>();
  return CountUp(target, s, e, time, delay, [](double v) { return ResultDistanceText(v); });
}

engine::Routine Popup_ScoreBoard::SetRunningNumberL(engine::UILabel* label, int64_t s, int64_t e, float time,
                                                    float delay) {
  engine::Ref<engine::UILabel> target = label ? label->ref<engine::UILabel>() : engine::Ref<engine::UILabel>();
  return CountUp(target, s, e, time, delay, [](int64_t v) { return ResultCountText(v); });
}

void Popup_ScoreBoard::GoToBasket() {
  // The save has to precede the scene change. Bonus gold is included, because MultipleRewardForAD
  // adds it before calling this.
  GameManager::Get().tplayer.SaveAdventureInfo();
  engine::World::Get().LoadScene("Scene_Basket");
}

void Popup_ScoreBoard::ReqeustBonus() {
  // Ignores further presses while a request is open. Both grant and HandleShowResult clear the
  // flag, so after an unfinished advert the player can ask again.
  if (isAlreadyOpenAD) return;
  if (!engine::Device::Get().IsNetworkReachable()) {
    engine::Audio::Get().PlayFX("se_btn_error");
    return;
  }
  isAlreadyOpenAD = true;
  const engine::Ref<Popup_ScoreBoard> self = ref<Popup_ScoreBoard>();
  // Granted without an advert when the waiting popup's count-down runs out, and at once after the
  // fallback advert (which tells nobody how it ended).
  auto grant = [self] {
    if (Popup_ScoreBoard* board = self.get()) {
      board->isAlreadyOpenAD = false;
      board->MultipleRewardForAD();
    }
  };
  // The waiting popup and the request share one grant. If both call it, or a result arrives as
  // well, bonusPaid_ lets only the first one pay.
  Loading = ShowAdWaitingPopup(grant);
  RewardedAdRequest request;
  request.firstWait = 0;
  request.IsAdAvailable = IsAdAvailable;
  request.loading = Loading;
  request.grant = grant;
  request.onResult = [self](ShowResult result) {
    if (Popup_ScoreBoard* board = self.get()) board->HandleShowResult(result);
  };
  request.setWatchAD = true;
  StartCoroutine(RewardedAdRoutine(std::move(request)));
}

void Popup_ScoreBoard::HandleShowResult(ShowResult result) {
  isAlreadyOpenAD = false;
  if (AdvertFinished(result)) MultipleRewardForAD();
}

void Popup_ScoreBoard::MultipleRewardForAD() {
  if (bonusPaid_) {
    Log::Warning("Popup_ScoreBoard : the bonus has been paid already");
    return;
  }
  bonusPaid_ = true;
  Scene_Explore* run = Scene_Explore::Get();
  // A run with 25 coins pays 4 x 25 = 100 gold. Without a run nothing is paid, but the player
  // still goes on to the basket.
  if (run) GameManager::Get().tplayer.AddGold(kBonusFactor * run->goldCount);
  else Log::Error("Popup_ScoreBoard : no adventure run to pay the bonus for");
  GoToBasket();
}

}  // namespace fw
