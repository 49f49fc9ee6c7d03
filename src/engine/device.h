#pragma once
// The device: unique id, network reachability, system language, version text, opening an address,
// the clipboard. The platform backend plugs in through the hooks; headless everything is in memory.
#include <functional>
#include <string>

namespace fw::engine {

class Device {
 public:
  static Device& Get();

  std::string uniqueId = "headless-device";
  bool networkReachable = true;
  std::string systemLanguage = "English";
  std::string versionText;

  // Whether any network is there: the platform's probe when one is installed, else the flag.
  bool IsNetworkReachable() const { return reachabilityProbe ? reachabilityProbe() : networkReachable; }
  std::function<bool()> reachabilityProbe;

  std::string Clipboard() const { return getClipboard ? getClipboard() : clipboard_; }
  void SetClipboard(const std::string& text) {
    clipboard_ = text;
    if (setClipboard) setClipboard(text);
  }
  void OpenURL(const std::string& url) {
    lastOpenedUrl = url;
    if (openUrl) openUrl(url);
  }
  std::string lastOpenedUrl;

  std::function<std::string()> getClipboard;
  std::function<void(const std::string&)> setClipboard;
  std::function<void(const std::string&)> openUrl;

 private:
  std::string clipboard_;
};

inline Device& Device::Get() {
  static Device d;
  return d;
}

}  // namespace fw::engine
