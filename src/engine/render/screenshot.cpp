/*
 * Draws the world with a software renderer into a 32-bit surface, encodes that surface as PNG into
 * a string, and writes the string to disk. Screenshot chains DrawToSurface and SavePng and frees
 * the surface whatever the outcome. Encoding finishes in memory first, so a failed encode never
 * touches the target file.
 */
#include "engine/render/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "base/file_util.h"
#include "base/log.h"
#include "engine/render/camera.h"
#include "engine/render/sdl_libraries.h"
#include "engine/render/ui_renderer.h"

namespace fw::engine::render {

SDL_Surface* DrawToSurface(World& world, int width, int height) {
  // Sides from 1 to 16384 are accepted; the check comes before anything is allocated.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    Log::Error("screenshot: bad size " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) {
    Log::Error(std::string("screenshot: no surface: ") + SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    Log::Error(std::string("screenshot: no software renderer: ") + SDL_GetError());
    SDL_FreeSurface(surface);
    return nullptr;
  }
  {
    // The inner block ends the UIRenderer before the SDL_Renderer it was given is destroyed.
    UIRenderer ui(renderer);
    ui.Draw(world, ViewCamera(width, height));
    // SDL queues drawing commands, and presenting makes sure they have reached the surface before
    // it is returned.
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyRenderer(renderer);
  return surface;
}

namespace {
// An SDL write stream into a string.
size_t WriteToString(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
  auto* out = static_cast<std::string*>(ctx->hidden.unknown.data1);
  out->append(static_cast<const char*>(ptr), size * num);
  return num;
}
int CloseStream(SDL_RWops* ctx) {
  SDL_FreeRW(ctx);
  return 0;
}
}  // namespace

Status SavePng(SDL_Surface* surface, const std::string& path) {
  if (!surface) return Status::Fail("screenshot: nothing drawn");
  if (!EnsureImages()) return Status::Fail("screenshot: PNG writing is unavailable");
  std::string bytes;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return Status::Fail(std::string("screenshot: ") + SDL_GetError());
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->write = WriteToString;
  rw->close = CloseStream;
  rw->hidden.unknown.data1 = &bytes;
  // The last argument hands the stream over to SDL_image, which closes it through CloseStream, so
  // it is not freed here; bytes must outlive it.
  if (IMG_SavePNG_RW(surface, rw, 1) != 0) return Status::Fail(std::string("screenshot: ") + IMG_GetError());
  if (Status st = WriteFileAtomic(path, bytes); !st) return Status::Fail("screenshot " + path + ": " + st.error());
  return Status::Ok();
}

Status Screenshot(World& world, const std::string& path, int width, int height) {
  SDL_Surface* s = DrawToSurface(world, width, height);
  if (!s) return Status::Fail("screenshot: the frame could not be drawn");
  Status st = SavePng(s, path);
  SDL_FreeSurface(s);
  return st;
}

}  // namespace fw::engine::render
