#pragma once
// Resources: text resources by name from the data folder, and object templates by path
// ("Popups/Popup_Shop") registered as C++ factories that build the object tree.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/object.h"

namespace fw::engine {

// A registered object template: building it creates the template's root as a child of `parent`.
struct ObjectTemplate {
  std::string path;
  std::function<GameObject&(GameObject& parent)> build;
};

class Resources {
 public:
  static Resources& Get();

  // Folder of the shipped data (design tables, localization).
  void SetDataDir(const std::string& dir) { dataDir_ = dir; }
  const std::string& dataDir() const { return dataDir_; }

  // The text of the resource `name` (no extension): the first of data/<name>, data/<name>.csv,
  // data/<name>.txt, data/tables/<name>.csv that exists. nullopt (and a log line) when none does.
  std::optional<std::string> LoadText(const std::string& name) const;
  // Overrides a text resource in memory (tests and tools).
  void SetText(const std::string& name, std::string text) { overrides_[name] = std::move(text); }
  void ClearTextOverrides() { overrides_.clear(); }

  void RegisterTemplate(const std::string& path, std::function<GameObject&(GameObject& parent)> build);
  // The template at `path`, or nullptr (and a log line) when none is registered.
  const ObjectTemplate* LoadTemplate(const std::string& path) const;
  // Builds the template under `parent` and delivers the new behaviours' Awake.
  static GameObject& Instantiate(const ObjectTemplate& tmpl, GameObject& parent);

 private:
  std::string dataDir_;
  std::map<std::string, std::string> overrides_;
  std::map<std::string, ObjectTemplate> templates_;
};

}  // namespace fw::engine
