// The driver's readings of the device: the clipboard and the sound categories' volumes.
#include "app/driver_table.h"
#include "app/fields.h"
#include "engine/audio.h"
#include "engine/device.h"

namespace fw::app {

// Adds two expressions that read the device directly, without the Game they are handed: the
// clipboard's text as it is, and one sound category's volume as a formatted number.
void AddDeviceDriverRows(DriverTable& table) {
  table.Add(DriverExpressionForm{"clipboard", "clipboard", "the text on the device's clipboard", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   value = engine::Device::Get().Clipboard();
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{
      "volume", "volume BGM|FX", "the volume of the sound category (what music or effects are played at, 0 to 1)", 2,
      [](Game&, const std::vector<std::string>& e, std::string& value, std::string& error) {
        // The names must match exactly, capitals included; `volume fx` is an error and never
        // reaches the audio engine.
        if (e[1] != "BGM" && e[1] != "FX") return error = "volume needs BGM or FX", false;
        value = FormatNumber(engine::Audio::Get().Volume(e[1]));
        return true;
      }});
}

}  // namespace fw::app
