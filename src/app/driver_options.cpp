// The driver's rows for what the options window touches: the device's clipboard, the sound
// categories' volumes, and the saved game it loads.
#include "app/driver_table.h"
#include "app/fields.h"
#include "core/game_services.h"
#include "engine/audio.h"
#include "engine/device.h"

namespace fw::app {

void AddOptionsDriverRows(DriverTable& table) {
  table.Add({"savedgame", "put TEXT|busy|idle",
             "the game services' saved game \"puff_save_data\": `put` writes TEXT (the rest of the line) as the game "
             "writes it (signed in); `busy` marks a saved-game operation under way, `idle` ends the mark",
             DriverSection::SetUp, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               // A missing verb becomes an empty string, matches no branch and ends in the usage
               // error at the bottom.
               const std::string verb = c.words.size() >= 2 ? c.words[1] : "";
               auto& services = GooglePlayServiceManager::Get();
               // `put` without any text fails this test and also ends in the usage error, so an
               // empty save is not written by accident.
               if (verb == "put" && c.words.size() >= 3) {
                 // Refused before SaveToCloud is called, so a signed-out script gets an error
                 // instead of a save.
                 if (!services.IsSignedIn()) return error = "savedgame put needs a signed-in stand-in", false;
                 // Rest(2) starts after the verb: `savedgame put a b` saves "a b".
                 services.SaveToCloud(c.Rest(2), GooglePlayServiceManager::SAVE_TYPE::PUFF_Data);
                 return true;
               }
               if (verb == "busy" || verb == "idle") {
                 // Only the flag changes; no operation is started, so a script that sets `busy`
                 // should end it with `idle`.
                 services.isProcessing = verb == "busy";
                 return true;
               }
               return error = "savedgame needs put TEXT, busy or idle", false;
             }});
  table.Add(DriverExpressionForm{"clipboard", "clipboard", "the text on the device's clipboard", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   value = engine::Device::Get().Clipboard();
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{
      "volume", "volume BGM|FX", "the volume of the sound category (what music or effects are played at, 0 to 1)", 2,
      [](Game&, const std::vector<std::string>& e, std::string& value, std::string& error) {
        // The form is registered with 2 words, its own name and the category, so e[1] can be read
        // directly. The names are case-sensitive: "bgm" is refused.
        if (e[1] != "BGM" && e[1] != "FX") return error = "volume needs BGM or FX", false;
        value = FormatNumber(engine::Audio::Get().Volume(e[1]));
        return true;
      }});
}

}  // namespace fw::app
