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
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/frame_pacing.h"
#include "app/game.h"
#include "app/sound_device.h"
#include "engine/audio.h"
#include "engine/device.h"
#include "engine/input.h"
#include "base/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_setup.h"
#include "engine/render/screenshot.h"
#include "engine/render/ui_renderer.h"
#include "engine/screen.h"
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

// Self-cleaning SDL handles.
struct DestroyWindow {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct DestroyRenderer {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using WindowHandle = std::unique_ptr<SDL_Window, DestroyWindow>;
using RendererHandle = std::unique_ptr<SDL_Renderer, DestroyRenderer>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, FreeSurface>;

// SDL's subsystems, started for the lifetime of this object.
class SdlSubsystems {
 public:
  explicit SdlSubsystems(Uint32 systems) : systems_(systems), started_(SDL_InitSubSystem(systems) == 0) {}
  ~SdlSubsystems() {
    if (started_) SDL_QuitSubSystem(systems_);
  }
  SdlSubsystems(const SdlSubsystems&) = delete;
  SdlSubsystems& operator=(const SdlSubsystems&) = delete;
  bool started() const { return started_; }

 private:
  Uint32 systems_;
  bool started_;
};

// Typed text arrives as SDL_TEXTINPUT events while this object lives.
class TextInput {
 public:
  TextInput() { SDL_StartTextInput(); }
  ~TextInput() { SDL_StopTextInput(); }
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
};

// A hook of the world replaced while this object lives; the one it replaced comes back after.
template <class Hook>
class ScopedHook {
 public:
  ScopedHook(Hook& slot, Hook replacement) : slot_(slot), previous_(std::move(slot)) { slot_ = std::move(replacement); }
  ~ScopedHook() { slot_ = std::move(previous_); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;
  const Hook& previous() const { return previous_; }

 private:
  Hook& slot_;
  Hook previous_;
};

// The sound device and the game's sounds for the lifetime of this object, feeding the engine's
// audio hooks; silent (hooks left empty) when sound is off or the device cannot be opened.
class GameSound {
 public:
  GameSound(bool wanted, const std::string& assets) : open_(wanted && OpenSoundDevice()) {
    if (!open_) return;
    player_ = std::make_unique<SoundPlayer>(assets);
    engine::Audio& audio = engine::Audio::Get();
    audio.playFX = [this](const std::string& id, float v) { player_->PlayFX(id, v); };
    audio.playBGM = [this](const std::string& id, float v) { player_->PlayBGM(id, v); };
    audio.stopBGM = [this] { player_->StopBGM(); };
  }
  ~GameSound() {
    engine::Audio& audio = engine::Audio::Get();
    audio.playFX = nullptr;
    audio.playBGM = nullptr;
    audio.stopBGM = nullptr;
    player_.reset();
    if (open_) CloseSoundDevice();
  }
  GameSound(const GameSound&) = delete;
  GameSound& operator=(const GameSound&) = delete;

  // The music follows the game's music volume as it changes.
  void FollowVolume() {
    if (player_) Mix_VolumeMusic(SoundPlayer::Volume128(engine::Audio::Get().Volume("BGM")));
  }

 private:
  bool open_;
  std::unique_ptr<SoundPlayer> player_;
};

// A renderer that presents in step with the display's refresh where the system offers one: the
// accelerated renderer first, then the software one, each with vertical sync and then without.
RendererHandle CreateRenderer(SDL_Window* window) {
  const Uint32 accelerated = SDL_RENDERER_ACCELERATED, software = SDL_RENDERER_SOFTWARE,
               vsync = SDL_RENDERER_PRESENTVSYNC;
  for (const Uint32 flags : {accelerated | vsync, accelerated, software | vsync, software})
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags)) return RendererHandle(r);
  return nullptr;
}

// The game's window and its renderer.
struct GameWindow {
  WindowHandle window;  // declared first: destroyed after its renderer
  RendererHandle renderer;
  bool vsync = false;  // presenting waits for the display's refresh
};

// Opens the window in portrait, 540 x 960 scaled to fit the usable part of the screen, with its
// renderer; nothing (and the reason in the log) when either cannot be made.
std::optional<GameWindow> OpenWindow(const std::string& title) {
  int winH = 960;
  if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 100)
    winH = std::min(960, static_cast<int>(usable.h * 0.92));
  const int winW = winH * 540 / 960;
  GameWindow out;
  out.window.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!out.window) {
    Log::Error(std::string("window: cannot open a window: ") + SDL_GetError());
    return std::nullopt;
  }
  out.renderer = CreateRenderer(out.window.get());
  if (!out.renderer) {
    Log::Error(std::string("window: no renderer: ") + SDL_GetError());
    return std::nullopt;
  }
  if (SDL_RendererInfo info; SDL_GetRendererInfo(out.renderer.get(), &info) == 0) {
    out.vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log::Info(std::string("window: drawing with the ") + info.name + " renderer" +
              (out.vsync ? " with vertical sync" : " without vertical sync"));
  }
  return out;
}

WindowActivity ActivityOf(SDL_Window* window) {
  const Uint32 flags = SDL_GetWindowFlags(window);
  return {(flags & SDL_WINDOW_INPUT_FOCUS) != 0,
          (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0};
}

SurfaceHandle ReadRenderer(SDL_Renderer* r) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
  SurfaceHandle s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (s && SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) return nullptr;
  return s;
}

// Where window coordinates land in the layout this frame: the window's size in points, the
// renderer's in pixels (larger on a high-density display) and the camera over those pixels.
struct ViewMapping {
  int windowW = 1, windowH = 1, outputW = 1, outputH = 1;
  engine::render::ViewCamera camera;

  static ViewMapping Of(const GameWindow& w) {
    ViewMapping m;
    SDL_GetWindowSize(w.window.get(), &m.windowW, &m.windowH);
    SDL_GetRendererOutputSize(w.renderer.get(), &m.outputW, &m.outputH);
    m.camera = engine::render::ViewCamera(m.outputW, m.outputH);
    return m;
  }
  // A point in window coordinates (mouse events) in layout units.
  engine::Vec2 ToLayout(float x, float y) const {
    return camera.ScreenToLayout({x * static_cast<float>(outputW) / static_cast<float>(std::max(windowW, 1)),
                                  y * static_cast<float>(outputH) / static_cast<float>(std::max(windowH, 1))});
  }
  // A touch point (fractions of the window) in layout units.
  engine::Vec2 TouchToLayout(float fx, float fy) const {
    return ToLayout(fx * static_cast<float>(windowW), fy * static_cast<float>(windowH));
  }
};

// Hands SDL's events to the engine: the pointer (the left mouse button or touch fingers), the mouse
// wheel, the back, Return and Backspace keys, typed text and focus changes.
class EventPump {
 public:
  EventPump(engine::World& world, engine::Input& input) : world_(world), input_(input) {}

  // Every waiting event; false when the window was closed (SDL_QUIT, which SIGTERM also sends).
  bool Pump(const ViewMapping& view) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) open = false;
      else Handle(e, view);
    }
    return open;
  }

 private:
  void Handle(const SDL_Event& e, const ViewMapping& view) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) world_.QueueFocus(true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) world_.QueueFocus(false);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        const engine::Vec2 p = view.ToLayout(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.type == SDL_MOUSEBUTTONDOWN) input_.QueuePointerDown(p);
        else input_.QueuePointerUp(p);
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        input_.QueuePointerMove(view.ToLayout(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: Finger(e.type, e.tfinger, view.TouchToLayout(e.tfinger.x, e.tfinger.y)); break;
      case SDL_MOUSEWHEEL: Wheel(e.wheel, view); break;
      case SDL_KEYDOWN: Key(e.key.keysym.sym); break;
      case SDL_TEXTINPUT: input_.QueueText(e.text.text); break;
      default: break;
    }
  }

  // A wheel turn over a scroll view moves it as a drag of kWheelStep layout units a notch would:
  // turning away from the user shows what lies above, as pulling the content down does.
  void Wheel(const SDL_MouseWheelEvent& w, const ViewMapping& view) {
    if (w.which == SDL_TOUCH_MOUSEID) return;
    constexpr float kWheelStep = 60;
    const float flip = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
    const engine::Vec2 at = view.ToLayout(static_cast<float>(w.mouseX), static_cast<float>(w.mouseY));
    input_.QueueScroll(at, {-w.preciseX * flip * kWheelStep, -w.preciseY * flip * kWheelStep});
  }

  void Finger(Uint32 type, const SDL_TouchFingerEvent& f, engine::Vec2 p) {
    if (type == SDL_FINGERDOWN) {
      input_.QueuePointerDown(p, fingers_.Down(f.fingerId));
    } else if (const int id = fingers_.Find(f.fingerId); id >= 0) {
      if (type == SDL_FINGERMOTION) {
        input_.QueuePointerMove(p, id);
      } else {
        input_.QueuePointerUp(p, id);
        fingers_.Up(f.fingerId);
      }
    }
  }

  void Key(SDL_Keycode key) {
    switch (key) {
      case SDLK_ESCAPE:
      case SDLK_AC_BACK: input_.QueueKey(engine::KeyCode::Back); break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: input_.QueueKey(engine::KeyCode::Return); break;
      case SDLK_BACKSPACE: input_.QueueKey(engine::KeyCode::Backspace); break;
      default: break;
    }
  }

  engine::World& world_;
  engine::Input& input_;
  FingerMap fingers_;
};

// The main loop: every frame the events, then the world's frame with the real time since the last
// one, drawn (through the world's draw hook) when the pacer says so, then a sleep until the next.
class FrameLoop {
 public:
  FrameLoop(Game& game, GameWindow& window, const WindowOptions& options, GameSound& sound)
      : game_(game),
        world_(game.world()),
        window_(window),
        options_(options),
        sound_(sound),
        events_(world_, engine::Input::Get()),
        ui_(window.renderer.get()),
        drawHook_(world_.hooks().draw, [this] { Draw(); }) {
    ui_.clearColor = {0.07f, 0.08f, 0.1f, 1};
  }

  // Until the window is closed, the game quits or the frame count is reached.
  void Run() {
    if (options_.startGame && !game_.started()) game_.Start();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 origin = SDL_GetPerformanceCounter();
    auto seconds = [&] { return static_cast<double>(SDL_GetPerformanceCounter() - origin) / freq; };
    double last = 0;
    long frames = 0;
    while (!world_.quitRequested()) {
      const ViewMapping view = ViewMapping::Of(window_);
      {
        const auto area = view.camera.visibleArea();
        engine::Screen::SetSize(area.width(), area.height());
      }
      if (!events_.Pump(view)) break;
      sound_.FollowVolume();

      // The simulation's dt is the real time since the last frame whether or not it is drawn.
      const double now = seconds();
      double dt = now - last;
      last = now;
      if (frames == 0) dt = 1.0 / world_.targetFrameRate();
      ++frames;
      lastFrame_ = options_.maxFrames > 0 && frames >= options_.maxFrames;
      drawThisFrame_ = pacer_.BeginFrame(ActivityOf(window_.window.get()), now, lastFrame_ && wantsScreenshot());
      world_.Frame(dt);
      if (lastFrame_) break;

      const double wait = pacer_.EndFrame(window_.vsync, world_.targetFrameRate(), seconds());
      if (wait >= 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
  }

 private:
  bool wantsScreenshot() const { return !options_.screenshotPath.empty(); }

  // The world's draw step: the hook that was there first, then the widgets, the screenshot of the
  // last frame when one is asked for, and the presenting.
  void Draw() {
    if (!drawThisFrame_) return;
    if (drawHook_.previous()) drawHook_.previous()();
    SDL_Renderer* renderer = window_.renderer.get();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    ui_.Draw(world_, engine::render::ViewCamera(w, h));
    if (lastFrame_ && wantsScreenshot()) {
      const SurfaceHandle shot = ReadRenderer(renderer);
      if (auto st = engine::render::SavePng(shot.get(), options_.screenshotPath); !st) Log::Error(st.error());
    }
    SDL_RenderPresent(renderer);
  }

  Game& game_;
  engine::World& world_;
  GameWindow& window_;
  const WindowOptions& options_;
  GameSound& sound_;
  EventPump events_;
  FramePacer pacer_;
  bool lastFrame_ = false;
  bool drawThisFrame_ = true;
  // Made in this order and undone in the reverse one: typing stops, the draw hook is given back,
  // then the widget renderer goes.
  engine::render::UIRenderer ui_;
  ScopedHook<std::function<void()>> drawHook_;
  TextInput textInput_;
};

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
  const SdlSubsystems sdl(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (!sdl.started()) {
    Log::Error(std::string("window: SDL cannot start: ") + SDL_GetError());
    return 1;
  }
  InstallDesktopDevice();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  std::optional<GameWindow> window = OpenWindow(options.title);
  if (!window) return 1;

  const std::string assets = FindAssetsDir();
  if (assets.empty()) Log::Warning("window: no assets folder found; sprites show placeholders");
  engine::render::InstallUIServices(assets);
  engine::Input::Get().Install(game.world());
  GameSound sound(options.sound, assets);
  FrameLoop loop(game, *window, options, sound);
  loop.Run();
  return 0;
}

}  // namespace fw::app
