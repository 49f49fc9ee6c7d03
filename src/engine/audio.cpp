#include "engine/audio.h"

namespace fw::engine {

Audio& Audio::Get() {
  static Audio a;
  return a;
}

void Audio::PlayFX(const std::string& id) {
  if (played_.size() < 10'000) played_.push_back(id);
  if (playFX) playFX(id, fx_);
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
  (category == "BGM" ? bgm_ : fx_) = volume;
}

float Audio::Volume(const std::string& category) const { return category == "BGM" ? bgm_ : fx_; }

std::vector<std::string> Audio::TakePlayed() {
  std::vector<std::string> out;
  out.swap(played_);
  return out;
}

}  // namespace fw::engine
