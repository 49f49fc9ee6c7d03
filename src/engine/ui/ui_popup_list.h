#pragma once
// A popup list: a button that opens a drop-down list of `items` under itself; picking an entry
// makes it the `value`, shows it in the text label and calls `onChange`. A press anywhere outside
// the open list closes it. The list is built as a child "Drop-down List" with its own panel above
// every other panel, one entry object per item (named by the item's text).
#include <functional>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/math_types.h"

namespace fw::engine {

class UILabel;

class UIPopupList : public Behaviour {
 public:
  std::vector<std::string> items;
  std::string value;
  Ref<UILabel> textLabel;  // empty: the first label on the object or below it
  std::vector<std::function<void()>> onChange;

  // Look of the drop-down list.
  int fontSize = 24;
  float padding = 8;
  std::string backgroundSprite;  // empty: a plain rectangle
  Color backgroundColor{1, 1, 1, 1};
  Color textColor{0, 0, 0, 1};
  Color highlightColor{0.8f, 0.85f, 1, 1};

  // The list whose onChange listeners are running, else nullptr.
  static UIPopupList* current;

  bool isOpen() const;
  void Open();
  void Close();
  // Makes `item` the value (calling onChange when it changes) and closes the list; false, with
  // nothing changed, when `item` is not one of the items.
  bool Select(const std::string& item);

  void Awake() override;
  void LateUpdate() override;
  void OnClick() override;
  // The open list is a child: it goes with the popup list.
  void OnDestroy() override { dropDown_.reset(); }

 private:
  Ref<GameObject> dropDown_;
};

}  // namespace fw::engine
