#pragma once
// The pictures of the sprites, by name: sprite NAME is the file <assets>/sprites/NAME.png. Each is
// read once and kept in memory (32-bit ARGB). A name without a readable file is logged once and
// reads as missing; the drawing layer shows a placeholder for it.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/math_types.h"

struct SDL_Surface;

namespace fw::engine::render {

class SpriteStore {
 public:
  static SpriteStore& Get();
  ~SpriteStore();

  // The assets folder; changing it forgets every picture read so far.
  void SetDirectory(const std::string& assetsDir);
  const std::string& directory() const { return dir_; }
  // Bumped each time the pictures are forgotten, so textures made from them can be dropped too.
  uint64_t generation() const { return generation_; }

  // The picture, or nullptr when the sprite has no readable file.
  SDL_Surface* Surface(const std::string& name);
  // The picture's size in pixels, or nullopt.
  std::optional<Vec2> Size(const std::string& name);
  std::string PathOf(const std::string& name) const;
  void Clear();

 private:
  std::string dir_;
  std::map<std::string, SDL_Surface*> loaded_;
  std::set<std::string> missing_;
  uint64_t generation_ = 1;
};

}  // namespace fw::engine::render
