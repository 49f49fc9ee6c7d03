#pragma once
// The banner that advertises the maker's other app. When that app is not installed the banner
// offers its store page; when it is, a one-time reward of 50 leaves. The grant is recorded in the
// last collection-book flag (79), so it travels with the adventure save file; once it is set the
// banner no longer moves into view.
//
// The banner is a template ("Panels/My_CrossPromotion") that the tree scene builds where its
// layout has room; its positions are local to the holder the scene gives it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/behaviour.h"
#include "engine/field_reflection.h"
#include "engine/math_types.h"
#include "engine/object.h"

namespace fw {

class My_CrossPromotion : public engine::Behaviour {
 public:
  static constexpr const char* kTemplate = "Panels/My_CrossPromotion";
  static constexpr int32_t index = 79;
  static constexpr int32_t reward = 50;
  static constexpr engine::Vec3 kShownAt{218, 374, 0};
  static constexpr engine::Vec3 kAwayAt{1000, 374, 0};

  engine::GameObject* obj_offer = nullptr;
  engine::GameObject* obj_claim = nullptr;
  engine::GameObject* obj_info = nullptr;
  std::string bundle;
  std::string AppUrl;
  bool isClicked = false;

  FW_FIELDS(bundle, AppUrl, isClicked)

  void Awake() override;
  void Start() override { CheckStatus(); }

  void CheckStatus();
  void GetReward();
  void OpenAppPage();
  void ShowAppInfo();
  // Whether the app is installed; a failed check is logged and counts as not installed.
  bool IsAppInstalled(const std::string& bundleID);

  // The promoted app's package id and store address (settings), taken by every banner made later.
  static void SetApp(std::string package, std::string storeUrl);
  // How the install check answers: true, false, or nullopt for a check that failed. The default
  // looks for the app's desktop entry.
  using InstallCheck = std::function<std::optional<bool>(const std::string& bundleID)>;
  static void SetInstallCheck(InstallCheck check);
  static void ResetInstallCheck();

 private:
  void MoveTo(engine::Vec3 to, float seconds);
};

// The banner's template: the panel with its offer and claim buttons, the information button and
// view, placed away at first.
engine::GameObject& BuildCrossPromotion(engine::GameObject& parent);
// Registers the template with the resources.
void RegisterCrossPromotion();

}  // namespace fw
