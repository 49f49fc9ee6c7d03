/*
 * Keeps the state of the one shared Audio instance and forwards requests to the backend hooks that
 * are set. Plays are recorded first, so TakePlayed reports even muted effects.
 */
#include "engine/audio.h"

#include <algorithm>

#include "base/log.h"

namespace fw::engine {

Audio& Audio::Get() {
  static Audio a;
  return a;
}

void Audio::PlayFX(const std::string& id) {
  // The cap bounds the list when nobody calls TakePlayed; later ids are dropped until it is
  // emptied.
  if (played_.size() < 10'000) played_.push_back(id);
  // Effects switched off start nothing on the device.
  if (playFX && fx_ > 0.f) playFX(id, fx_);
}

void Audio::PlayBGM(const std::string& id) {
  if (played_.size() < 10'000) played_.push_back(id);
  bgmPlaying_ = true;
  if (playBGM) playBGM(id, bgm_);
}

void Audio::StopBGM() {
  bgmPlaying_ = false;
  if (stopBGM) stopBGM();
}

void Audio::SetVolume(const std::string& category, float volume) {
  if (category != "BGM" && category != "FX") {
    Log::Warning("Audio: no sound category " + category);
    return;
  }
  (category == "BGM" ? bgm_ : fx_) = std::clamp(volume, 0.f, 1.f);
}

// Any name other than "BGM" reads the effects volume.
float Audio::Volume(const std::string& category) const { return category == "BGM" ? bgm_ : fx_; }

std::vector<std::string> Audio::TakePlayed() {
  std::vector<std::string> out;
  out.swap(played_);
  return out;
}

}  // namespace fw::engine
