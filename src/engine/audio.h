#pragma once
// Sounds by id in the categories "BGM" (music) and "FX" (effects), with category volumes. The
// device backend plugs in behind this; headless the calls are recorded and nothing is played.
#include <functional>
#include <string>
#include <vector>

namespace fw::engine {

class Audio {
 public:
  static Audio& Get();

  void PlayFX(const std::string& id);
  void PlayBGM(const std::string& id);
  void StopBGM();
  // Whether music is playing (started and not stopped).
  bool isPlayingBGM() const { return bgmPlaying_; }
  // The volume (0 to 1) of "BGM" or "FX"; another category is refused (logged). Music follows a
  // change at once; effects are played at the volume of their start, and none start at 0.
  void SetVolume(const std::string& category, float volume);
  float Volume(const std::string& category) const;

  // The music playlist; empty until a scene sets one.
  std::vector<std::string> playlist;

  // Ids played since the last call (newest last).
  std::vector<std::string> TakePlayed();

  // Backend hooks (the window build sets them).
  std::function<void(const std::string& id, float volume)> playFX;
  std::function<void(const std::string& id, float volume)> playBGM;
  std::function<void()> stopBGM;

 private:
  std::vector<std::string> played_;
  float bgm_ = 1.f, fx_ = 1.f;
  bool bgmPlaying_ = false;
};

}  // namespace fw::engine
