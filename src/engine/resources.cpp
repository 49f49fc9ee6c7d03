/*
 * Looks up text and object templates by name for one process-wide instance. Text set in memory
 * wins over files under the data folder; templates are factories that must be registered before
 * they are loaded and instantiated.
 */
#include "engine/resources.h"

#include "base/file_util.h"
#include "base/log.h"
#include "engine/world.h"

namespace fw::engine {

Resources& Resources::Get() {
  static Resources r;
  return r;
}

std::optional<std::string> Resources::LoadText(const std::string& name) const {
  if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
  // Any ".." is refused, even inside a name like "a..b"; overrides were matched before this check.
  if (name.empty() || name.find("..") != std::string::npos) {
    Log::Error("Resources: bad resource name \"" + name + "\"");
    return std::nullopt;
  }
  // The folder varies fastest: "shop" tries /shop, /tables/shop, then /shop.csv. A file that
  // exists but cannot be read ends the search.
  for (const char* pattern : {"", ".csv", ".txt"}) {
    for (const char* folder : {"/", "/tables/"}) {
      const std::string path = dataDir_ + folder + name + pattern;
      if (!FileExists(path)) continue;
      auto text = ReadFile(path);
      if (text) return std::move(*text);
      Log::Error("Resources: cannot read " + path + ": " + text.error());
      return std::nullopt;
    }
  }
  Log::Error("Resources: no text resource \"" + name + "\" in " + dataDir_);
  return std::nullopt;
}

void Resources::RegisterTemplate(const std::string& path, std::function<GameObject&(GameObject& parent)> build) {
  // Registering a path again replaces its factory, also for pointers already handed out.
  templates_[path] = ObjectTemplate{path, std::move(build)};
}

const ObjectTemplate* Resources::LoadTemplate(const std::string& path) const {
  auto it = templates_.find(path);
  if (it == templates_.end()) {
    Log::Error("Resources: no object template \"" + path + "\"");
    return nullptr;
  }
  return &it->second;
}

GameObject& Resources::Instantiate(const ObjectTemplate& tmpl, GameObject& parent) {
  GameObject& root = tmpl.build(parent);
  if (World* w = parent.worldPtr()) w->FlushAwake();
  return root;
}

}  // namespace fw::engine
