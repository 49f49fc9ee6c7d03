/*
 * Loads PNG sprites on first request and keeps them as ARGB8888 surfaces, which the store owns and
 * callers must not free. A requested name ends up in loaded_ or missing_, and either one answers
 * later requests without touching the disk. Clear empties both and frees the surfaces, so pointers
 * from Surface are valid only until it runs; SetDirectory calls it when the folder changes.
 */
#include "engine/render/sprite_store.h"

#include <SDL.h>
#include <SDL_image.h>

#include "base/log.h"
#include "engine/render/sdl_libraries.h"

namespace fw::engine::render {

SpriteStore& SpriteStore::Get() {
  static SpriteStore store;
  return store;
}

SpriteStore::~SpriteStore() { Clear(); }

void SpriteStore::SetDirectory(const std::string& assetsDir) {
  // Setting the same folder again keeps the loaded surfaces and the record of failures.
  if (assetsDir == dir_) return;
  Clear();
  dir_ = assetsDir;
}

void SpriteStore::Clear() {
  for (auto& [name, s] : loaded_) SDL_FreeSurface(s);
  loaded_.clear();
  missing_.clear();
  // The number moves with each clearing, a sign that surfaces obtained earlier are gone.
  ++generation_;
}

std::string SpriteStore::PathOf(const std::string& name) const { return dir_ + "/sprites/" + name + ".png"; }

SDL_Surface* SpriteStore::Surface(const std::string& name) {
  if (name.empty()) return nullptr;
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  if (missing_.count(name)) return nullptr;
  missing_.insert(name);  // until it has loaded, so a failure is reported once
  // A sprite name is a file name: it never climbs out of the sprites folder.
  if (name.find("..") != std::string::npos || name.front() == '/' || name.find('\\') != std::string::npos) {
    Log::Error("sprite \"" + name + "\": not a valid sprite name");
    return nullptr;
  }
  if (dir_.empty()) {
    Log::Error("sprite \"" + name + "\": no assets folder is set");
    return nullptr;
  }
  if (!EnsureImages()) return nullptr;
  const std::string path = PathOf(name);
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) {
    Log::Error("sprite \"" + name + "\": cannot read " + path + ": " + IMG_GetError());
    return nullptr;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  // The conversion makes its own copy, so the loaded surface is freed whether or not it succeeded.
  SDL_FreeSurface(raw);
  if (!s) {
    Log::Error("sprite \"" + name + "\": cannot convert " + path + ": " + SDL_GetError());
    return nullptr;
  }
  missing_.erase(name);
  loaded_[name] = s;
  return s;
}

std::optional<Vec2> SpriteStore::Size(const std::string& name) {
  SDL_Surface* s = Surface(name);
  if (!s) return std::nullopt;
  return Vec2{static_cast<float>(s->w), static_cast<float>(s->h)};
}

}  // namespace fw::engine::render
