#pragma once
// The desktop's sound device for SDL_mixer.
namespace fw::app {

// Starts SDL's sound and opens the device: true when the game has sound. Without a device the
// game stays silent and the log says so in one line; ALSA's own report of every step of its failed
// device search (it prints them to stderr) stays off the terminal.
bool OpenSoundDevice();
// Closes what OpenSoundDevice opened.
void CloseSoundDevice();

}  // namespace fw::app
