/*
 * Changes the display language and rewrites the texts already on screen. SwitchLanguage sets the
 * language, asks Localization for a map from old text to new, and walks the scene's and the
 * persistent objects with it. Labels marked by Localize are looked up by key, the others by the
 * text they show.
 */
#include "core/language_switch.h"

#include <set>

#include "core/localization.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "engine/world.h"

namespace fw {

namespace {

void Translate(engine::GameObject& root, const std::map<std::string, std::string>& now) {
  // A text field's label shows what the player typed, or the field's hint: only the hint is a
  // text of the table.
  std::set<const engine::UILabel*> typed;
  // Inputs go first, because the label pass must know which labels belong to a text field. Typed
  // text that happens to equal a table text would otherwise be translated.
  for (engine::UIInput* input : root.GetComponentsInChildren<engine::UIInput>(true)) {
    if (auto it = now.find(input->defaultText); it != now.end()) input->defaultText = it->second;
    if (const engine::UILabel* l = input->label.get()) typed.insert(l);
    else if (auto labels = input->gameObject().GetComponentsInChildren<engine::UILabel>(true); !labels.empty())
      typed.insert(labels.front());
  }
  for (engine::UILabel* label : root.GetComponentsInChildren<engine::UILabel>(true)) {
    if (typed.count(label)) continue;
    // The key wins over the map, so a marked label is right even where several keys shared the old
    // text.
    if (auto* marked = label->gameObject().GetComponent<LocalizedText>()) {
      label->text = Localization::Get().Text(marked->key);
      continue;
    }
    if (auto it = now.find(label->text); it != now.end()) label->text = it->second;
  }
}

}  // namespace

engine::UILabel& Localize(engine::UILabel& label, const std::string& key) {
  label.text = Localization::Get().Text(key);
  engine::GameObject& obj = label.gameObject();
  // An existing mark is reused, so localizing a label again just changes its key.
  auto* marked = obj.GetComponent<LocalizedText>();
  if (!marked) marked = &obj.AddComponent<LocalizedText>();
  marked->key = key;
  return label;
}

bool SwitchLanguage(engine::World& world, const std::string& language) {
  Localization& texts = Localization::Get();
  // Must be a copy taken before SetLanguage, which overwrites the string that language() refers
  // to.
  const std::string before = texts.language();
  if (!texts.SetLanguage(language)) return false;
  if (before == language) return true;
  const std::map<std::string, std::string> now = texts.TranslationFrom(before);
  Translate(world.sceneRoot(), now);
  Translate(world.persistentRoot(), now);
  return true;
}

}  // namespace fw
