#pragma once
// A change of the display language that shows at once: the labels on screen that still show a
// text of the old language get its text in the new one, and so do the hints of text fields. Texts
// made later are read in the new language anyway. A label whose text is no text of the table
// (a number, a name, a text filled with arguments) is left as it is: its owner refreshes it.
#include <string>

namespace fw::engine {
class World;
}

namespace fw {

// Sets the display language ("Korean", "English", "Thai" or "Japanese") and turns the texts shown
// in `world` into it. An unknown language is refused (logged) and nothing changes.
bool SwitchLanguage(engine::World& world, const std::string& language);

}  // namespace fw
