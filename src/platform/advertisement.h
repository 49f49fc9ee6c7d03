#pragma once
// The rewarded-video advertising service. The game asks whether a placement has an advert ready and
// shows it; the placement "rewardedVideo" reports how the player left it through a callback, the
// fallback placement "video" reports nothing. A platform's advertising SDK plugs in behind this
// interface; on the desktop our own stand-in shows a short advert screen (advert_stand_in.h).
#include <functional>
#include <memory>
#include <string>

namespace fw {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

const char* ShowResultName(ShowResult r);

class AdvertisingService {
 public:
  using ResultCallback = std::function<void(ShowResult)>;
  virtual ~AdvertisingService() = default;

  virtual bool isInitialized() const = 0;
  virtual bool IsReady(const std::string& placement) = 0;
  // Shows the placement's advert; `resultCallback` runs once on the main thread when it ends.
  virtual void Show(const std::string& placement, ResultCallback resultCallback) = 0;
  // Shows the placement's advert with nobody told how it ended.
  virtual void Show(const std::string& placement) = 0;
  // An advert it was asked to show has not ended yet: it is in front of the game.
  virtual bool isShowing() const = 0;
};

class Advertisement {
 public:
  // The installed service; a service that never has an advert ready when none is installed.
  static AdvertisingService& Get();
  static void Install(std::unique_ptr<AdvertisingService> service);
};

}  // namespace fw
