#pragma once
// The rewarded-advert request shared by the features that pay with an advert (the free paper box,
// the free fabric box, the shop's free leaf, the result board's bonus). The feature marks itself
// busy and opens the waiting popup (whose 14-second count-down grants the reward when no advert
// comes), then starts RewardedAdRoutine on itself:
//
//   1. waits for "rewardedVideo" in 0.5 s waits until a counter reaches 4; each wait adds only
//      the frame's length to the counter, so the limit takes 240 waits (about 2 minutes) at 60
//      frames per second, long after the waiting popup's count-down; when the placement is ready
//      the waiting popup closes without its callback and the advert shows with onResult;
//   2. with IsAdAvailable the waiting popup closes and the routine ends; otherwise a pause of the
//      same kind until the counter reaches 1;
//   3. waits for the fallback "video" as in 1; when it is ready the waiting popup closes, the
//      advert shows and grant and clearBusy run at once; when not, onVideoMissing runs and the
//      waiting popup's count-down grants;
//   4. at every end setWatchAD raises GameManager.isWatchAD (the away-gold message skips once).
// A routine whose host is destroyed stops where it is and does nothing further. When the waiting
// popup it was given closes by itself (its count-down ran out and granted the reward), the request
// is over: onVideoMissing runs, setWatchAD applies, and no advert shows later. A failing callback is
// logged and the routine goes on.
#include <functional>

#include "core/general_popups.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "platform/advertisement.h"

namespace fw {

struct RewardedAdRequest {
  // Seconds to wait before the first readiness check (0.5 for the shop and the free fabric box).
  double firstWait = 0;
  // The feature's advert-service setting; off unless a scene sets it.
  bool IsAdAvailable = false;
  // The waiting popup of this request (may be empty or already gone).
  engine::Ref<Popup_Loading2D> loading;
  // The reward, granted when the fallback placement is shown.
  std::function<void()> grant;
  // Clears the feature's busy flag after the fallback placement was shown.
  std::function<void()> clearBusy;
  // Runs when the fallback placement is not ready either (the shop and the fabric box clear their
  // busy flag here; the paper box leaves it to the waiting popup).
  std::function<void()> onVideoMissing;
  // The result callback of "rewardedVideo". It comes frames after the routine has ended, so it
  // must reach the feature through a Ref (the feature may be gone by then).
  AdvertisingService::ResultCallback onResult;
  // Every feature but the paper box raises GameManager.isWatchAD when the routine ends.
  bool setWatchAD = true;
};

// The routine; start it on the feature's behaviour (it dies with the feature).
engine::Routine RewardedAdRoutine(RewardedAdRequest request);

// Opens the waiting popup of a request with its 14-second count-down; when the count-down runs
// out, onTimeOut grants the reward without an advert. Empty when the popup could not be shown.
engine::Ref<Popup_Loading2D> ShowAdWaitingPopup(std::function<void()> onTimeOut);

// The request of a feature that marks itself busy while it asks (the shop's free leaf, the free
// fabric box): its waiting popup is opened here (its count-down grants), the first check comes
// after 0.5 s, the busy flag is cleared once the fallback showed or was missing, and the away-gold
// message skips once.
RewardedAdRequest BusyFeatureRequest(bool isAdAvailable, std::function<void()> grant,
                                     std::function<void()> clearBusy, AdvertisingService::ResultCallback onResult);

// Logs how "rewardedVideo" ended; true when it was watched to the end (the reward is due).
bool AdvertFinished(ShowResult result);

}  // namespace fw
