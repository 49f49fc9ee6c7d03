/*
 * Runs the basket scene: it turns the player's saved records into creatures on the board, keeps
 * the list of them, and writes that list back. Start launches Prepare, which spawns the creatures,
 * while FixedUpdate refreshes the counters, saves at intervals and handles the back key. The list
 * holds Refs, since creatures can be destroyed by merging, so users skip or prune empty ones.
 * Leaving for the tree or an adventure must store the list first, because the next visit is built
 * from the player's records. The clocks basketSceneTime and treeSceneTime carry time between
 * scenes.
 */
#include "basket/scene_basket.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "basket/basket_objects.h"
#include "basket/board_puff.h"
#include "basket/item_auto_merge.h"
#include "core/back_key.h"
#include "core/constants.h"
#include "core/coroutine_manager.h"
#include "core/game_manager.h"
#include "core/utility.h"
#include "engine/audio.h"
#include "engine/random.h"
#include "engine/tween.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_widget.h"
#include "engine/world.h"
#include "player/player_state.h"

namespace fw {

using engine::GameObject;
using engine::Log;

Scene_Basket* Scene_Basket::singleton = nullptr;

namespace {
constexpr float kSaveEvery = 5;
constexpr float kBadgeEvery = 1;
constexpr double kMergeWait = 0.2;
}  // namespace

void Scene_Basket::Awake() {
  singleton = this;
  if (popupAdventure) popupAdventure->gameObject().SetActive(false);
  // The basket does not fade in: it registers only.
  Register();
}

void Scene_Basket::OnDestroy() {
  // Cleared only if it still points here; a newer basket scene may already have registered itself
  // in Awake.
  if (singleton == this) singleton = nullptr;
  Scene_Play::OnDestroy();
}

Scene_Basket::~Scene_Basket() {
  if (singleton == this) singleton = nullptr;
}

// The plain pointers are meant for use at once; code that waits should keep Refs, as listPuff
// does.
std::vector<BoardPuff*> Scene_Basket::Creatures() const {
  std::vector<BoardPuff*> out;
  out.reserve(listPuff.size());
  for (const auto& c : listPuff)
    if (c) out.push_back(c.get());
  return out;
}

// Needs obj_anchor to be set. The place on the board is not part of what is restored: it is drawn
// anew, within the limits KeepOnBoard enforces.
BoardPuff& Scene_Basket::Spawn(const OneBasketPuff& record) {
  BoardPuff& puff = basket::BuildBoardPuff(*obj_anchor);
  GameObject& obj = puff.gameObject();
  obj.localScale = {1, 1, 1};
  auto& random = engine::Random::Game();
  const float x = random.Range(50.f, 400.f);
  const float y = random.Range(50.f, 900.f);
  obj.localPosition = {x, y, 0};
  // Lets the new components wake before the record is filled in, so Awake's setup is done by the
  // time MakeBasketPuff runs.
  gameObject().world().FlushAwake();
  puff.MakeBasketPuff(record);
  return puff;
}

engine::Routine Scene_Basket::Prepare() {
  GameManager& gm = GameManager::Get();
  // Held for the whole of Prepare, including the wait, because the board is incomplete until the
  // last creature is listed.
  gm.DontSaveLoad = true;
  if (gm.puffInfo.empty()) co_await engine::WaitForSeconds{3};
  // The records are copied first: spawning does not change the list, but a box reward might.
  const std::vector<BasketPuffPtr> records = gm.tplayer.BasketPuff;
  for (const auto& record : records) {
    if (!record) continue;
    BoardPuff& puff = Spawn(*record);
    if (puff.state() == STATE::RECOVER) {
      // The rest went on while the player was elsewhere. With 100 seconds left and 40 away, 60
      // remain; with 130 away the result is negative and the creature starts work.
      const float r = record->deltaRecoverTime - gm.basketSceneTime;
      if (r < 0) puff.BeginWorking();
      else puff.SetRecoverTime(r);
    } else {
      // MakeBasketPuff leaves the rest time out, so it is carried over here for creatures that are
      // not resting.
      puff.puff->deltaRecoverTime = record->deltaRecoverTime;
    }
    listPuff.push_back(puff.ref<BoardPuff>());
  }
  gm.DontSaveLoad = false;
}

// Returns null when the board has no anchor. For a resting record, BeginRecover makes the badge
// with a full rest, and the record's own time then replaces it, so the order matters.
BoardPuff* Scene_Basket::AddBasketPuff(const OneBasketPuff& record) {
  if (!obj_anchor) return nullptr;
  BoardPuff& puff = Spawn(record);
  if (puff.state() == STATE::RECOVER) puff.BeginRecover();
  puff.puff->SetDeltaRecoverTime(record.deltaRecoverTime);
  puff.ShowRemainTime(record.deltaRecoverTime);
  listPuff.push_back(puff.ref<BoardPuff>());
  return &puff;
}

// Only takes the creature off the list; destroying it is the caller's job. Empty Refs go as well,
// so passing null just prunes the list.
void Scene_Basket::RemovePuff(BoardPuff* puff) {
  listPuff.erase(std::remove_if(listPuff.begin(), listPuff.end(),
                                [puff](const engine::Ref<BoardPuff>& c) { return !c || c.get() == puff; }),
                 listPuff.end());
}

// The player's list receives the creatures' own records, not copies, so their timers stay current
// there. Before the first call it still holds the records Prepare read, and later additions or
// removals on the board need another call.
void Scene_Basket::SavePuffData() {
  std::vector<BasketPuffPtr> snapshot;
  snapshot.reserve(listPuff.size());
  for (const auto& c : listPuff)
    if (c) snapshot.push_back(c->puff);
  GameManager::Get().tplayer.BasketPuff = std::move(snapshot);
}

void Scene_Basket::SortPuffList() {
  // Lowest level first, which puts equal levels side by side for AutoMergePass. Equal ones keep
  // their order, and empty Refs count as level 0.
  std::stable_sort(listPuff.begin(), listPuff.end(), [](const engine::Ref<BoardPuff>& a, const engine::Ref<BoardPuff>& b) {
    const int32_t la = a ? a->level() : 0, lb = b ? b->level() : 0;
    return la < lb;
  });
}

// Despite its name it leaves the list unchanged. A negative index means the first creature; an
// index at or past the end, or an empty list, gives null.
BoardPuff* Scene_Basket::PopPuffFromList(int32_t index) {
  const int32_t count = static_cast<int32_t>(listPuff.size());
  if (index == count) return nullptr;
  if (index < 0) index = 0;
  if (index >= count) return nullptr;
  return listPuff[static_cast<size_t>(index)].get();
}

void Scene_Basket::AutoMerge() {
  if (isMerging) return;
  StartCoroutine(AutoMergePass());
}

// Merges one pair per round, lowest level first, until none is left. Levels 1, 1, 2 become 2, 2 in
// the first round and a single 3 in the second. The list is pruned and sorted again each round
// because it can change during the wait.
engine::Routine Scene_Basket::AutoMergePass() {
  isMerging = true;
  for (;;) {
    RemovePuff(nullptr);  // drops creatures that are gone
    SortPuffList();
    if (listPuff.size() < 2) break;
    bool merged = false;
    bool last = false;
    BoardPuff* a = listPuff[0].get();
    for (size_t i = 1; i < listPuff.size(); ++i) {
      BoardPuff* b = listPuff[i].get();
      if (a->level() == b->level() && !BoardPuff::IsTopLevel(a->level())) {
        // A pair at the very end holds the highest level on the board. Its result is higher than
        // the rest, and lower pairs would have been found first, so the pass can stop after it.
        last = i + 1 == listPuff.size();
        // Taken off the list before the upgrade, because UpgradePuff saves the list and would
        // otherwise store the merged creature too.
        listPuff.erase(listPuff.begin() + static_cast<std::ptrdiff_t>(i));
        b->gameObject().Destroy();
        a->UpgradePuff();
        merged = true;
        break;
      }
      // Moves on to compare the next neighbours; top level pairs are passed over this way.
      if (b->level() >= a->level()) a = b;
    }
    if (!merged) break;
    co_await engine::WaitForSeconds{kMergeWait};
    if (last) break;
  }
  isMerging = false;
}

float Scene_Basket::GetCreatePuffTime() const {
  const PlayerState& p = GameManager::Get().tplayer;
  return GameManager::Get().ShopValue(Constants::ShopKey::MAKE_PUFF, p.makepuff).value_or(10.f);
}

// Shows how many creatures are due by the time counted in treeSceneTime. At 10 seconds each, 35
// seconds give 3, limited to puff_amount; exactly 10 seconds still show nothing.
void Scene_Basket::CheckPlayOtherSceneTime() {
  const float t = GetCreatePuffTime();
  const float away = GameManager::Get().treeSceneTime;
  if (away > t && t > 0) {
    if (obj_madePuff) obj_madePuff->SetActive(true);
    const double made = static_cast<double>(away) / t;
    // Limited before the cast, because converting a double too large for int32_t is undefined.
    const int32_t due = made >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(made);
    if (label_madePuff) label_madePuff->text = std::to_string(std::min(due, puff_amount));
  } else if (obj_madePuff) {
    obj_madePuff->SetActive(false);
  }
}

// Prepare may still be waiting for the table when the rest of this method runs, so nothing below
// may count on the creatures being there.
void Scene_Basket::Start() {
  StartCoroutine(Prepare());
  StartMainMusic();
  PlayerState& p = GameManager::Get().tplayer;
  if (p.deltaAutoMergeTime > 0 && autoMerge) autoMerge->SetAutoMerge(p.deltaAutoMergeTime);
  puff_amount = static_cast<int32_t>(
      GameManager::Get().ShopValue(Constants::ShopKey::TREE_LEVEL, p.treelevel).value_or(3.f));
  if (p.tutorial == 1) {
    engine::Ref<Scene_Basket> self = ref<Scene_Basket>();
    CoroutineManager::PerformWithDelay(
        [self] {
          if (self) self->Tutorial_Merge();
        },
        1.f);
    // Advanced at once, not when the hint plays, so the hint is started only once. UpgradePuff
    // moves the step on to 3.
    p.tutorial = 2;
  }
  StartCoroutine(SunshineLoop());
}

void Scene_Basket::FixedUpdate() {
  const float dt = engine::World::Get().fixedDeltaTime();
  GameManager& gm = GameManager::Get();
  PlayerState& p = gm.tplayer;
  // Back reaches the basket only with no popup open; the open adventure choice closes first, as
  // its close button does, and only then does back lead to the tree.
  if (BackKey::ForScene()) {
    if (popupAdventure && popupAdventure->gameObject().activeSelf()) ClosePopupAdventureSelect();
    else GotoTreeScene();
  }

  if (label_puff_capacity) {
    const int32_t count = static_cast<int32_t>(Creatures().size());
    const int32_t capacity = p.GetMaxBasketCapacity();
    const std::string n = std::to_string(count);
    // Red only above the capacity: 30/30 stays plain, 31/30 has its first number coloured.
    label_puff_capacity->text = (count > capacity ? "[FF0000]" + n + "[-]" : n) + "/" + std::to_string(capacity);
  }
  if (label_gold) label_gold->text = Utility::BeautyMoney(p.MyGold(), false);
  if (label_leaf) label_leaf->text = Utility::BeautyMoney(p.MyLeaf(), false);
  if (obj_getNewPuff) obj_getNewPuff->SetActive(gm.getNewPuff);

  deltaTime -= dt;
  if (deltaTime <= 0) {
    deltaTime = kSaveEvery;
    p.SaveGameInfo();
  }
  deltaMadePuff -= dt;
  if (deltaMadePuff <= 0) {
    deltaMadePuff = kBadgeEvery;
    CheckPlayOtherSceneTime();
  }
  // Time spent here counts as time away from the tree; CheckPlayOtherSceneTime reads it for the
  // badge.
  gm.treeSceneTime += dt;
}

// Offers one creature per level. If one of a level is resting, it stands for that level: with 2,
// 2, 3 working and a 3 resting, the choice is a working 2 and the resting 3.
void Scene_Basket::ShowPopupAdventureSelect() {
  engine::Audio::Get().PlayFX("se_base_btn");
  if (popupAdventure) popupAdventure->gameObject().SetActive(true);
  listCandidate.clear();

  std::vector<BoardPuff*> resting, others;
  auto hasLevel = [](const std::vector<BoardPuff*>& list, int32_t level) {
    return std::any_of(list.begin(), list.end(), [level](BoardPuff* c) { return c->level() == level; });
  };
  for (BoardPuff* c : Creatures()) {
    auto& list = c->state() == STATE::RECOVER ? resting : others;
    if (!hasLevel(list, c->level())) list.push_back(c);
  }
  std::vector<BoardPuff*> candidates;
  for (BoardPuff* c : others)
    if (!hasLevel(resting, c->level())) candidates.push_back(c);
  candidates.insert(candidates.end(), resting.begin(), resting.end());

  const int popupDepth = popupAdventure ? [&] {
    auto* panel = popupAdventure->gameObject().GetComponent<engine::UIPanel>();
    return panel ? panel->depth : 0;
  }() : 0;
  auto& random = engine::Random::Game();
  for (BoardPuff* c : candidates) {
    // Lifts the candidates above the popup so they can be seen; ClosePopupAdventureSelect sets the
    // depth back.
    if (auto* panel = c->gameObject().GetComponent<engine::UIPanel>()) panel->depth = popupDepth + 1;
    GameObject& obj = c->gameObject();
    // Candidates low on the board glide up to a height between 200 and 350, keeping their x.
    if (obj.localPosition.y < 200) {
      const float y = random.Range(200.f, 350.f);
      obj.world().tweens().LocalMove(obj, {obj.localPosition.x, y, obj.localPosition.z}, 0.5f);
    }
    listCandidate.push_back(c->ref<BoardPuff>());
  }
}

void Scene_Basket::ClosePopupAdventureSelect() {
  if (popupAdventure) popupAdventure->gameObject().SetActive(false);
  // Uses the list made at opening, in which a creature may be gone by now.
  for (auto& c : listCandidate)
    if (c)
      if (auto* panel = c->gameObject().GetComponent<engine::UIPanel>()) panel->depth = basket::kPuffPanelDepth;
}

// The rest begins before the list is saved and the scene changes, so the creature comes back
// resting. Setting basketSceneTime to 0 starts the count of time away, which Prepare later
// subtracts from the rest.
void Scene_Basket::SelectedAdventurePuff(BoardPuff* puff) {
  if (!puff) return;
  engine::Audio::Get().PlayFX("se_base_btn");
  GameManager& gm = GameManager::Get();
  gm.basketSceneTime = 0;
  puff->BeginRecover();
  gm.exploer_charID = puff->puff->ID();
  SavePuffData();
  engine::World::Get().LoadScene("Scene_Explore");
}

void Scene_Basket::GotoTreeScene() {
  engine::Audio::Get().PlayFX("se_base_btn");
  GameManager& gm = GameManager::Get();
  gm.basketSceneTime = 0;
  SavePuffData();
  gm.tplayer.SaveShopInfo();
  engine::World::Get().LoadScene("Scene_Tree");
}

void Scene_Basket::ShowLeaderBoard() { OpenMenuPopup(isOpenedRank, "Popup_Rank"); }

// Fades an overlay to the opposite of its present state. The first fade starts from whatever alpha
// it has; later ones run between 0.4 and the bright value chosen by the object's name.
void Scene_Basket::ActionSunShine(GameObject& obj, float time) {
  const float bright = obj.name == "1" ? 0.57f : obj.name == "2" ? 1.0f : 0.5f;
  constexpr float kDim = 0.4f;
  auto& tweens = obj.world().tweens();
  engine::Ref<GameObject> ref = obj.ref();
  auto set = [ref](float a) {
    if (ref) engine::UISetAlpha(*ref, a);
  };
  const float now = engine::UIGetAlpha(obj);
  // Remembered per object, because on the first call the alpha need not be either end of the
  // range.
  const bool first = std::none_of(sunTweened_.begin(), sunTweened_.end(),
                                  [&obj](const engine::Ref<GameObject>& r) { return r.get() == &obj; });
  if (first) {
    sunTweened_.push_back(obj.ref());
    tweens.Float(obj, now, kDim, time, set);
  } else if (now == kDim) {
    tweens.Float(obj, kDim, bright, time, set);
  } else {
    tweens.Float(obj, bright, kDim, time, set);
  }
}

engine::Routine Scene_Basket::SunshineLoop() {
  // The board's light breathes: each overlay toggles between dim and bright, out of step.
  GameObject* overlays[] = {obj_sunshine1, obj_sunshine2, obj_sunshine3};
  for (int round = 0;; ++round) {
    for (int i = 0; i < 3; ++i) {
      GameObject* holder = overlays[i];
      if (!holder || holder->children().empty()) continue;
      GameObject& sun = *holder->children().front();
      // Even rounds take overlays 1 and 3, odd rounds overlay 2, so each turns every 7 seconds.
      // The 3 second fade fits in the 3.5 second wait, and the IsTweening check guards against
      // overlapping fades.
      if ((round + i) % 2 == 0 && !sun.world().tweens().IsTweening(sun)) ActionSunShine(sun, 3.f);
    }
    co_await engine::WaitForSeconds{3.5};
  }
}

// Needs two level 1 creatures; with fewer, no hint is shown.
void Scene_Basket::Tutorial_Merge() {
  std::vector<BoardPuff*> ones;
  for (BoardPuff* c : Creatures())
    if (c->level() == 1) ones.push_back(c);
  if (ones.size() < 2 || !obj_anchor) return;
  GameObject& pointer = basket::BuildTutorialPointer(*obj_anchor);
  pointer.localScale = {1, 1, 1};
  // The local position can be copied because pointer and creatures share obj_anchor as parent.
  // Move is given the target's world position, read once, so the pointer does not follow a
  // creature that wanders on.
  pointer.localPosition = ones[0]->gameObject().localPosition;
  const engine::Vec3 to = ones[1]->gameObject().position();
  engine::Ref<GameObject> ref = pointer.ref();
  pointer.world().tweens().Move(pointer, to, 1.f).SetLoops(3, engine::LoopType::Restart).OnComplete([ref] {
    if (ref) ref->SetActive(false);
  });
}

}  // namespace fw
