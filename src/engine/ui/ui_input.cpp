/*
 * Typed, pasted or assigned text that comes through SetValue is filtered as a whole before it is
 * compared with the current value, and listeners hear only of a real difference. Awake finds the
 * label and puts the initial value through the same path. The label text is recomputed from value
 * and the selection in LateUpdate, so direct writes to value show up there too.
 */
#include "engine/ui/ui_input.h"

#include <exception>

#include "base/log.h"
#include "engine/ui/ui_collider.h"
#include "engine/ui/ui_label.h"

namespace fw::engine {

UIInput* UIInput::current = nullptr;

bool UIInput::isSelected() const { return !removed() && Input::Get().selectedObject() == &gameObject(); }

void UIInput::Awake() {
  UIBoxCollider::Ensure(gameObject());
  if (!label) {
    if (auto* l = gameObject().GetComponent<UILabel>()) label = l->ref<UILabel>();
    else if (auto ls = gameObject().GetComponentsInChildren<UILabel>(true); !ls.empty()) label = ls.front()->ref<UILabel>();
  }
  SetValue(value);
  LateUpdate();
}

// The limit counts decoded characters, not bytes, and rejected ones do not use it up. For Integer
// a minus is accepted only while nothing has been kept yet, so "a-1-2" becomes "-12".
std::string UIInput::Filter(const std::string& text) const {
  std::string out;
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t c = UIDecodeUtf8(text, i);
    if (c == '\n' || c == '\r' || c == '\t') continue;
    if (validation == Validation::Integer && !((c >= '0' && c <= '9') || (c == '-' && out.empty()))) continue;
    if (validation == Validation::Alphanumeric &&
        !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      continue;
    if (characterLimit > 0 && n >= static_cast<size_t>(characterLimit)) break;
    out.append(text, start, i - start);
    ++n;
  }
  return out;
}

void UIInput::SetValue(const std::string& text) {
  std::string v = Filter(text);
  if (v == value) return;
  value = std::move(v);
  Fire(onChange, "onChange");
}

// The joined text is filtered again, so excess is cut from the end: with a limit of 5, "abcd" plus
// "ef" gives "abcde".
void UIInput::Insert(const std::string& text) { SetValue(value + text); }

void UIInput::Submit() { Fire(onSubmit, "onSubmit"); }

void UIInput::Fire(std::vector<std::function<void()>>& listeners, const char* what) {
  UIInput* before = current;
  current = this;
  // A copy is walked so that a listener may add or remove listeners.
  auto copy = listeners;
  for (auto& f : copy) {
    if (!f) continue;
    try {
      f();
    } catch (const std::exception& e) {
      Log::Error(std::string(what) + " of " + DebugName() + " failed: " + e.what());
    }
  }
  current = before;
}

void UIInput::OnSelect(bool) { LateUpdate(); }

void UIInput::OnInputKey(KeyCode key) {
  if (key == KeyCode::Backspace) {
    if (value.empty()) return;
    // Steps back over UTF-8 continuation bytes to erase a whole character: in "aé" (61 C3 A9) the
    // cut moves from 2 to 1.
    size_t cut = value.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    value.erase(cut);
    Fire(onChange, "onChange");
  } else if (key == KeyCode::Return) {
    // Listeners run before the selection is cleared, so they are called with the field still
    // selected.
    Submit();
    Input::Get().Select(nullptr);
  }
}

void UIInput::LateUpdate() {
  UILabel* l = label.get();
  if (!l) return;
  l->text = value.empty() && !isSelected() ? defaultText : value;
}

}  // namespace fw::engine
