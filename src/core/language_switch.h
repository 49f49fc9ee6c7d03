#pragma once
// A change of the display language that shows at once. A label marked with the key it shows
// (LocalizedText) gets that key's text in the new language; any other label that still shows a
// text of the old language gets its text in the new one, and so do the hints of text fields.
// Texts made later are read in the new language anyway. A label whose text is no text of the table
// (a number, a name, a text filled with arguments), or one that several keys share in the old
// language but that reads differently now, is left as it is: its owner refreshes it, or the key
// it shows is marked.
#include <string>

#include "engine/behaviour.h"

namespace fw::engine {
class UILabel;
class World;
}  // namespace fw::engine

namespace fw {

// On a label's object: the key whose text the label shows.
class LocalizedText : public engine::Behaviour {
 public:
  std::string key;
};

// Gives `label` the text of `key` in the display language and marks it, so that it follows later
// changes of the language.
engine::UILabel& Localize(engine::UILabel& label, const std::string& key);

// Sets the display language ("Korean", "English", "Thai" or "Japanese") and turns the texts shown
// in `world` into it. An unknown language is refused (logged) and nothing changes.
bool SwitchLanguage(engine::World& world, const std::string& language);

}  // namespace fw
