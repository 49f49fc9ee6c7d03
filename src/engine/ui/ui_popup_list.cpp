/*
 * Builds a drop-down list on demand and takes it down when an entry is picked or a press lands
 * outside. Open measures the items, then creates a panel with a blocker, a background and an entry
 * per item; entries and blocker call back into Select and Close through their owner references.
 * dropDown_ holds the root and decides whether the list counts as open. Select stores the value,
 * refreshes the label and then runs the onChange listeners.
 */
#include "engine/ui/ui_popup_list.h"

#include <algorithm>
#include <exception>

#include "engine/input.h"
#include "base/log.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "engine/world.h"

namespace fw::engine {

UIPopupList* UIPopupList::current = nullptr;

namespace {

// One entry of an open list.
class PopupListEntry : public Behaviour, public InputReceiver {
 public:
  Ref<UIPopupList> owner;
  std::string item;
  Ref<UISprite> highlight;
  void OnClick() override {
    if (UIPopupList* o = owner.get()) o->Select(item);
  }
  void OnHover(bool over) override {
    if (UISprite* h = highlight.get()) h->gameObject().SetActive(over);
  }
};

// The touch area behind an open list: a press outside the entries closes the list.
class PopupListBlocker : public Behaviour {
 public:
  Ref<UIPopupList> owner;
  void OnPress(bool down) override {
    if (UIPopupList* o = owner.get(); o && down) o->Close();
  }
};

}  // namespace

void UIPopupList::Awake() {
  UIBoxCollider::Ensure(gameObject());
  if (!textLabel) {
    if (auto* l = gameObject().GetComponent<UILabel>()) textLabel = l->ref<UILabel>();
    else if (auto ls = gameObject().GetComponentsInChildren<UILabel>(true); !ls.empty())
      textLabel = ls.front()->ref<UILabel>();
  }
  LateUpdate();
}

void UIPopupList::LateUpdate() {
  // Entry labels sit directly under the drop-down root; the parent check keeps the value from
  // overwriting the text of one of them.
  if (UILabel* l = textLabel.get(); l && !(dropDown_ && l->gameObject().parent() == dropDown_.get())) l->text = value;
}

bool UIPopupList::isOpen() const { return bool(dropDown_) && !dropDown_->destroyRequested(); }

void UIPopupList::OnClick() {
  if (isOpen()) Close();
  else Open();
}

void UIPopupList::Close() {
  if (GameObject* d = dropDown_.get()) {
    d->SetActive(false);
    d->Destroy();
  }
  dropDown_.reset();
}

void UIPopupList::Open() {
  if (isOpen() || items.empty() || removed()) return;
  GameObject& self = gameObject();
  // Fallback rectangle of 100 by 30 around the origin, used when the object has neither a widget
  // nor a touch area.
  UIRectF anchor{-50, -15, 50, 15};
  if (auto* w = self.GetComponent<UIWidget>()) anchor = w->localRect();
  else if (auto* c = self.GetComponent<UIBoxCollider>()) anchor = c->localArea();

  const UITextMeasurer& m = UIGetTextMeasurer();
  float textWidth = 0;
  for (const auto& it : items) textWidth = std::max(textWidth, m.Width(StripMarkup(it), fontSize, false, false));
  // With a line height of 24, padding 8 and three items, itemH is 32 and listH is 3 * 32 + 8 =
  // 104.
  const float itemH = m.LineHeight(fontSize) + padding;
  const float listW = std::max(anchor.width(), textWidth + 2 * padding);
  const float listH = itemH * static_cast<float>(items.size()) + padding;

  GameObject& root = self.AddChild("Drop-down List");
  // The root sits at the anchor's lower left corner, and the list hangs down from there with
  // negative y positions.
  root.localPosition = {anchor.x0, anchor.y0, 0};
  auto& panel = root.AddComponent<UIPanel>();
  panel.depth = UITopPanelDepth(self);

  GameObject& blocker = root.AddChild("Blocker");
  auto& blockArea = blocker.AddComponent<UIBoxCollider>();
  blockArea.size = {100000, 100000};
  blocker.AddComponent<PopupListBlocker>().owner = ref<UIPopupList>();

  GameObject& bg = root.AddChild("Background");
  auto& bgSprite = bg.AddComponent<UISprite>();
  bgSprite.spriteName = backgroundSprite;
  bgSprite.type = backgroundSprite.empty() ? UISprite::Type::Simple : UISprite::Type::Sliced;
  bgSprite.pivot = UIWidget::Pivot::TopLeft;
  bgSprite.width = listW;
  bgSprite.height = listH;
  bgSprite.color = backgroundColor;
  bgSprite.depth = 1;

  // Entries: a label inset by the padding, over a highlight and a touch area of the full width.
  for (size_t i = 0; i < items.size(); ++i) {
    GameObject& entry = root.AddChild(items[i]);
    // The entry's origin is the middle of its left edge, inset by the padding. With itemH 32 and
    // padding 8, entry 0 is at y -20 and covers -4 to -36, and entry 1 is at -52; half the padding
    // remains above the first row and below the last.
    entry.localPosition = {padding, -padding * 0.5f - itemH * (static_cast<float>(i) + 0.5f), 0};
    GameObject& hl = entry.AddChild("Highlight");
    // Undoes the entry's inset so that the highlight spans the full list width; the touch area's
    // centre is shifted by the padding for the same reason.
    hl.localPosition = {-padding, 0, 0};
    auto& hlSprite = hl.AddComponent<UISprite>();
    hlSprite.pivot = UIWidget::Pivot::Left;
    hlSprite.width = listW;
    hlSprite.height = itemH;
    hlSprite.color = highlightColor;
    hlSprite.depth = 2;
    hl.SetActive(items[i] == value);
    auto& label = entry.AddComponent<UILabel>();
    label.text = items[i];
    label.fontSize = fontSize;
    label.pivot = UIWidget::Pivot::Left;
    label.overflowMethod = UIOverflow::ClampContent;
    label.width = listW - 2 * padding;
    label.height = itemH;
    label.color = textColor;
    label.depth = 3;
    auto& area = entry.AddComponent<UIBoxCollider>();
    area.center = {listW * 0.5f - padding, 0};
    area.size = {listW, itemH};
    auto& e = entry.AddComponent<PopupListEntry>();
    e.owner = ref<UIPopupList>();
    e.item = items[i];
    e.highlight = hlSprite.ref<UISprite>();
  }
  dropDown_ = root.ref();
  self.world().FlushAwake();
}

bool UIPopupList::Select(const std::string& item) {
  if (std::find(items.begin(), items.end(), item) == items.end()) return false;
  Close();
  // Picking the current value again still closes the list and succeeds, but calls no listener.
  if (item == value) return true;
  value = item;
  LateUpdate();
  UIPopupList* before = current;
  // The previous list is put back afterwards, so a listener that selects in another list finds its
  // own current unchanged when that call returns.
  current = this;
  auto listeners = onChange;
  for (auto& f : listeners) {
    if (!f) continue;
    try {
      f();
    } catch (const std::exception& e) {
      Log::Error("onChange of " + DebugName() + " failed: " + e.what());
    }
  }
  current = before;
  return true;
}

}  // namespace fw::engine
