#include "app/window.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "app/frame_pacing.h"
#include "app/game.h"
#include "app/sound_device.h"
#include "engine/device.h"
#include "engine/audio.h"
#include "engine/input.h"
#include "base/log.h"
#include "engine/render/camera.h"
#include "engine/screen.h"
#include "engine/render/render_setup.h"
#include "engine/render/screenshot.h"
#include "engine/render/ui_renderer.h"
#include "engine/world.h"

namespace fw::app {

namespace fs = std::filesystem;
using engine::Log;

std::string FindAssetsDir() {
  if (const char* d = std::getenv("FERNWICK_ASSETS_DIR"); d && *d) return d;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  for (const fs::path& candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
    if (fs::is_directory(candidate, ec)) return candidate.lexically_normal().string();
  return "";
}

namespace {

// Sounds by id from <assets>/sounds/ID.ogg (or .wav), each read once; a missing one is logged
// once and stays silent.
class SoundPlayer {
 public:
  explicit SoundPlayer(std::string dir) : dir_(std::move(dir)) {}
  ~SoundPlayer() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [id, c] : chunks_)
      if (c) Mix_FreeChunk(c);
    for (auto& [id, m] : music_)
      if (m) Mix_FreeMusic(m);
  }

  void PlayFX(const std::string& id, float volume) {
    Mix_Chunk* c = Chunk(id);
    if (!c) return;
    const int channel = Mix_PlayChannel(-1, c, 0);
    if (channel >= 0) Mix_Volume(channel, Volume128(volume));
  }

  void PlayBGM(const std::string& id, float volume) {
    Mix_Music* m = Music(id);
    if (!m) return;
    if (id == playingMusic_ && Mix_PlayingMusic()) return;  // the same track goes on
    playingMusic_ = id;
    Mix_VolumeMusic(Volume128(volume));
    Mix_PlayMusic(m, -1);
  }

  void StopBGM() {
    Mix_HaltMusic();
    playingMusic_.clear();
  }

  static int Volume128(float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f); }

 private:
  std::string Find(const std::string& id) {
    if (id.empty() || id.find("..") != std::string::npos || id.find('/') != std::string::npos) return "";
    for (const char* ext : {".ogg", ".wav"}) {
      const std::string p = dir_ + "/sounds/" + id + ext;
      std::error_code ec;
      if (fs::exists(p, ec)) return p;
    }
    return "";
  }
  void Missing(const std::string& id, const std::string& why) {
    if (reported_.insert(id).second) Log::Warning("sound \"" + id + "\": " + why);
  }
  Mix_Chunk* Chunk(const std::string& id) {
    if (auto it = chunks_.find(id); it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    if (const std::string p = Find(id); p.empty()) Missing(id, "no file in " + dir_ + "/sounds");
    else if (!(c = Mix_LoadWAV(p.c_str()))) Missing(id, std::string("cannot read ") + p + ": " + Mix_GetError());
    chunks_[id] = c;
    return c;
  }
  Mix_Music* Music(const std::string& id) {
    if (auto it = music_.find(id); it != music_.end()) return it->second;
    Mix_Music* m = nullptr;
    if (const std::string p = Find(id); p.empty()) Missing(id, "no file in " + dir_ + "/sounds");
    else if (!(m = Mix_LoadMUS(p.c_str()))) Missing(id, std::string("cannot read ") + p + ": " + Mix_GetError());
    music_[id] = m;
    return m;
  }

  std::string dir_;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, Mix_Music*> music_;
  std::set<std::string> reported_;
  std::string playingMusic_;
};

// Touch fingers become pointers: the first finger down is pointer 0, like the mouse.
class FingerMap {
 public:
  int Down(SDL_FingerID f) {
    int id = 0;
    while (used_.count(id)) ++id;
    used_.insert(id);
    ids_[f] = id;
    return id;
  }
  int Find(SDL_FingerID f) const {
    auto it = ids_.find(f);
    return it == ids_.end() ? -1 : it->second;
  }
  void Up(SDL_FingerID f) {
    if (auto it = ids_.find(f); it != ids_.end()) {
      used_.erase(it->second);
      ids_.erase(it);
    }
  }

 private:
  std::map<SDL_FingerID, int> ids_;
  std::set<int> used_;
};

// A renderer that presents in step with the display's refresh where the system offers one: the
// accelerated renderer first, then the software one, each with vertical sync and then without.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
  const Uint32 accelerated = SDL_RENDERER_ACCELERATED, software = SDL_RENDERER_SOFTWARE, vsync = SDL_RENDERER_PRESENTVSYNC;
  for (const Uint32 flags : {accelerated | vsync, accelerated, software | vsync, software})
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags)) return r;
  return nullptr;
}

WindowActivity ActivityOf(SDL_Window* window) {
  const Uint32 flags = SDL_GetWindowFlags(window);
  return {(flags & SDL_WINDOW_INPUT_FOCUS) != 0,
          (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0};
}

SDL_Surface* ReadRenderer(SDL_Renderer* r) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return s;
}

}  // namespace

namespace {

// The desktop's side of the device: the clipboard through SDL, addresses opened with xdg-open
// (started directly, never through a shell, so an address cannot run anything else).
void InstallDesktopDevice() {
  signal(SIGCHLD, SIG_IGN);  // the address openers are not waited for
  auto& device = engine::Device::Get();
  device.getClipboard = [] {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
  };
  device.setClipboard = [](const std::string& text) { SDL_SetClipboardText(text.c_str()); };
  // A network is there when an interface other than the loopback is up with an address.
  device.reachabilityProbe = [] {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;  // cannot tell: let the request find out
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next)
      up = i->ifa_addr && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK) &&
           (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6);
    freeifaddrs(list);
    return up;
  };
  device.openUrl = [](const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0 && url.rfind("market://", 0) != 0) {
      Log::Warning("OpenURL: not a web or store address; not opened");
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) Log::Error("OpenURL: cannot start xdg-open");
  };
}

}  // namespace

int RunWindowed(Game& game, const WindowOptions& options) {
  const Uint32 systems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (SDL_InitSubSystem(systems) != 0) {
    Log::Error(std::string("window: SDL cannot start: ") + SDL_GetError());
    return 1;
  }
  InstallDesktopDevice();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

  // Portrait, 540 x 960 scaled to fit the usable part of the screen.
  int winH = 960;
  if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 100)
    winH = std::min(960, static_cast<int>(usable.h * 0.92));
  const int winW = winH * 540 / 960;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW,
                                        winH, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    Log::Error(std::string("window: cannot open a window: ") + SDL_GetError());
    SDL_QuitSubSystem(systems);
    return 1;
  }
  SDL_Renderer* renderer = CreateRenderer(window);
  if (!renderer) {
    Log::Error(std::string("window: no renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(systems);
    return 1;
  }
  bool vsync = false;
  if (SDL_RendererInfo info; SDL_GetRendererInfo(renderer, &info) == 0) {
    vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log::Info(std::string("window: drawing with the ") + info.name + " renderer" +
              (vsync ? " with vertical sync" : " without vertical sync"));
  }

  engine::World& world = game.world();
  const std::string assets = FindAssetsDir();
  if (assets.empty()) Log::Warning("window: no assets folder found; sprites show placeholders");
  engine::render::InstallUIServices(assets);
  engine::Input& input = engine::Input::Get();
  input.Install(world);

  // Sound: silent when the device cannot be opened.
  std::unique_ptr<SoundPlayer> sound;
  engine::Audio& audio = engine::Audio::Get();
  const bool soundOpen = options.sound && OpenSoundDevice();
  if (soundOpen) {
    sound = std::make_unique<SoundPlayer>(assets);
    audio.playFX = [&sound](const std::string& id, float v) { sound->PlayFX(id, v); };
    audio.playBGM = [&sound](const std::string& id, float v) { sound->PlayBGM(id, v); };
    audio.stopBGM = [&sound] { sound->StopBGM(); };
  }

  long frames = 0;
  bool lastFrame = false;
  bool drawThisFrame = true;
  {
    engine::render::UIRenderer ui(renderer);
    ui.clearColor = {0.07f, 0.08f, 0.1f, 1};
    auto previousDraw = world.hooks().draw;
    world.hooks().draw = [&] {
      if (!drawThisFrame) return;
      if (previousDraw) previousDraw();
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(renderer, &w, &h);
      ui.Draw(world, engine::render::ViewCamera(w, h));
      if (lastFrame && !options.screenshotPath.empty()) {
        SDL_Surface* shot = ReadRenderer(renderer);
        if (auto st = engine::render::SavePng(shot, options.screenshotPath); !st) Log::Error(st.error());
        if (shot) SDL_FreeSurface(shot);
      }
      SDL_RenderPresent(renderer);
    };

    SDL_StartTextInput();
    if (options.startGame && !game.started()) game.Start();
    FingerMap fingers;
    FramePacer pacer;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 origin = SDL_GetPerformanceCounter();
    auto seconds = [&] { return static_cast<double>(SDL_GetPerformanceCounter() - origin) / freq; };
    double last = 0;
    bool running = true;
    while (running && !world.quitRequested()) {
      int winPxW = 1, winPxH = 1, outW = 1, outH = 1;
      SDL_GetWindowSize(window, &winPxW, &winPxH);
      SDL_GetRendererOutputSize(renderer, &outW, &outH);
      const engine::render::ViewCamera cam(outW, outH);
      {
        const auto area = cam.visibleArea();
        engine::Screen::SetSize(area.width(), area.height());
      }
      auto toLayout = [&](float x, float y) {
        return cam.ScreenToLayout({x * static_cast<float>(outW) / static_cast<float>(std::max(winPxW, 1)),
                                   y * static_cast<float>(outH) / static_cast<float>(std::max(winPxH, 1))});
      };
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        switch (e.type) {
          case SDL_QUIT: running = false; break;
          case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world.QueueFocus(true);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) world.QueueFocus(false);
            break;
          case SDL_MOUSEBUTTONDOWN:
          case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
              input.QueuePointerDown(toLayout(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            else
              input.QueuePointerUp(toLayout(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
          case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.QueuePointerMove(toLayout(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
          case SDL_FINGERDOWN:
          case SDL_FINGERUP:
          case SDL_FINGERMOTION: {
            const engine::Vec2 p = toLayout(e.tfinger.x * static_cast<float>(winPxW), e.tfinger.y * static_cast<float>(winPxH));
            if (e.type == SDL_FINGERDOWN) {
              input.QueuePointerDown(p, fingers.Down(e.tfinger.fingerId));
            } else if (const int id = fingers.Find(e.tfinger.fingerId); id >= 0) {
              if (e.type == SDL_FINGERMOTION) {
                input.QueuePointerMove(p, id);
              } else {
                input.QueuePointerUp(p, id);
                fingers.Up(e.tfinger.fingerId);
              }
            }
            break;
          }
          case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
              case SDLK_ESCAPE:
              case SDLK_AC_BACK: input.QueueKey(engine::KeyCode::Back); break;
              case SDLK_RETURN:
              case SDLK_KP_ENTER: input.QueueKey(engine::KeyCode::Return); break;
              case SDLK_BACKSPACE: input.QueueKey(engine::KeyCode::Backspace); break;
              default: break;
            }
            break;
          case SDL_TEXTINPUT: input.QueueText(e.text.text); break;
          default: break;
        }
      }
      if (!running) break;
      if (sound) Mix_VolumeMusic(SoundPlayer::Volume128(audio.Volume("BGM")));

      // The simulation's dt is the real time since the last frame whether or not it is drawn.
      const double now = seconds();
      double dt = now - last;
      last = now;
      if (frames == 0) dt = 1.0 / world.targetFrameRate();
      ++frames;
      lastFrame = options.maxFrames > 0 && frames >= options.maxFrames;
      drawThisFrame = pacer.BeginFrame(ActivityOf(window), now, lastFrame && !options.screenshotPath.empty());
      world.Frame(dt);
      if (lastFrame) break;

      const double wait = pacer.EndFrame(vsync, world.targetFrameRate(), seconds());
      if (wait >= 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
    SDL_StopTextInput();
    world.hooks().draw = previousDraw;
  }

  audio.playFX = nullptr;
  audio.playBGM = nullptr;
  audio.stopBGM = nullptr;
  sound.reset();
  if (soundOpen) CloseSoundDevice();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(systems);
  return 0;
}

}  // namespace fw::app
