#include "app/sound_device.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <string>

#include "base/log.h"

namespace fw::app {

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// While it lives, ALSA's messages go nowhere (SDL loads the same library, so its attempts are
// covered); afterwards ALSA prints its messages again.
class QuietAlsa {
 public:
  QuietAlsa() { snd_lib_error_set_handler(&IgnoreAlsaMessage); }
  ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;
};

void Silent(const std::string& why) {
  engine::Log::Warning("window: no sound device (" + why + "); the game plays silently");
}

}  // namespace

bool OpenSoundDevice() {
  QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Silent(SDL_GetError());
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Silent(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(16);
  return true;
}

void CloseSoundDevice() {
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace fw::app
