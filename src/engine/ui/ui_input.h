#pragma once
// A text field. Pressing it selects it; while selected, typed text goes into `value` (within
// `characterLimit` characters, 0 for no limit, and the `validation` rule), Backspace removes the
// last character and Return submits. Submitting calls `onSubmit`; every change of the value
// calls `onChange`. Its label shows the value, or `defaultText` while the value is empty and the
// field is not selected.
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/input.h"

namespace fw::engine {

class UILabel;

class UIInput : public Behaviour, public InputReceiver {
 public:
  enum class Validation { None, Integer, Alphanumeric };

  std::string value;
  int characterLimit = 0;
  Validation validation = Validation::None;
  Ref<UILabel> label;  // empty: the first label on the object or below it
  std::string defaultText;
  std::vector<std::function<void()>> onSubmit;
  std::vector<std::function<void()>> onChange;

  // The field whose listeners are running, else nullptr.
  static UIInput* current;

  bool isSelected() const;
  // Replaces the value (cut to the limit, filtered by the validation rule).
  void SetValue(const std::string& text);
  // Appends typed text.
  void Insert(const std::string& text);
  // Calls the onSubmit listeners.
  void Submit();

  void Awake() override;
  void LateUpdate() override;
  void OnSelect(bool selected) override;
  void OnInputText(const std::string& utf8) override { Insert(utf8); }
  void OnInputKey(KeyCode key) override;

 private:
  std::string Filter(const std::string& text) const;
  void Fire(std::vector<std::function<void()>>& listeners, const char* what);
};

}  // namespace fw::engine
