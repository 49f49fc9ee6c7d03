#include "boxes/rewarded_ad.h"

#include <exception>
#include <string>

#include "base/log.h"
#include "core/constants.h"
#include "core/game_manager.h"
#include "engine/world.h"

namespace fw {

using engine::Log;

namespace {

constexpr const char* kRewardedVideo = "rewardedVideo";
constexpr const char* kVideo = "video";
constexpr double kWaitSeconds = 0.5;
constexpr double kReadyWaitLimit = 4;
constexpr double kPauseLimit = 1;

// Runs one of the feature's callbacks; a failing one is logged and the routine goes on.
void RunCallback(const std::function<void()>& f, const char* what) {
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string("RewardedAdRoutine : ") + what + " failed: " + e.what());
  } catch (...) {
    Log::Error(std::string("RewardedAdRoutine : ") + what + " failed");
  }
}

// Closes the waiting popup without telling its callback. A popup that is gone, or already sliding
// out after its count-down ran out, is left alone.
void CloseLoading(const engine::Ref<Popup_Loading2D>& loading) {
  Popup_Loading2D* popup = loading.get();
  if (popup && !popup->hiding()) popup->StopTime();
}

AdvertisingService::ResultCallback GuardedResult(AdvertisingService::ResultCallback onResult) {
  if (!onResult) return nullptr;
  return [onResult = std::move(onResult)](ShowResult result) {
    try {
      onResult(result);
    } catch (const std::exception& e) {
      Log::Error(std::string("RewardedAdRoutine : result callback failed: ") + e.what());
    } catch (...) {
      Log::Error("RewardedAdRoutine : result callback failed");
    }
  };
}

void Finish(const RewardedAdRequest& request) {
  if (request.setWatchAD) GameManager::Get().isWatchAD = true;
}

// The frame's length, which each half-second wait adds to the routine's counter.
double FrameLength() { return engine::World::Get().deltaTime(); }

}  // namespace

engine::Routine RewardedAdRoutine(RewardedAdRequest request) {
  Log::Info(std::string("Advertisement initialized : ") + (Advertisement::Get().isInitialized() ? "True" : "False"));
  // Once the waiting popup has closed by itself, its count-down has granted the reward: the request
  // is over. Without this the waits (counted in frame lengths, about 2 minutes) would go on and
  // could show an advert, and grant once more, long after the player moved on.
  const bool hadLoading = static_cast<bool>(request.loading);
  auto loadingOver = [&request, hadLoading] {
    Popup_Loading2D* popup = request.loading.get();
    return hadLoading && (!popup || popup->hiding());
  };
  auto endedByLoading = [&] {
    if (!loadingOver()) return false;
    Log::Info("RewardedAdRoutine : the waiting popup has closed; no advert");
    if (request.onVideoMissing) RunCallback(request.onVideoMissing, "onVideoMissing");
    Finish(request);
    return true;
  };
  if (request.firstWait > 0) co_await engine::WaitForSeconds{request.firstWait};

  // 1. the rewarded placement
  double counter = 0;
  while (!Advertisement::Get().IsReady(kRewardedVideo) && counter < kReadyWaitLimit) {
    co_await engine::WaitForSeconds{kWaitSeconds};
    counter += FrameLength();
    if (loadingOver()) break;
  }
  if (endedByLoading()) co_return;
  if (Advertisement::Get().IsReady(kRewardedVideo)) {
    CloseLoading(request.loading);
    Advertisement::Get().Show(kRewardedVideo, GuardedResult(std::move(request.onResult)));
    Finish(request);
    co_return;
  }

  // 2. the feature's own advert setting, else a short pause
  counter = 0;
  if (request.IsAdAvailable) {
    CloseLoading(request.loading);
    Finish(request);
    co_return;
  }
  while (counter < kPauseLimit && !loadingOver()) {
    co_await engine::WaitForSeconds{kWaitSeconds};
    counter += FrameLength();
  }
  if (endedByLoading()) co_return;

  // 3. the fallback placement, which tells nobody how it ended: the reward comes at once
  counter = 0;
  while (!Advertisement::Get().IsReady(kVideo) && counter < kReadyWaitLimit) {
    co_await engine::WaitForSeconds{kWaitSeconds};
    counter += FrameLength();
    if (loadingOver()) break;
  }
  if (endedByLoading()) co_return;
  if (Advertisement::Get().IsReady(kVideo)) {
    CloseLoading(request.loading);
    Advertisement::Get().Show(kVideo);
    RunCallback(request.grant, "grant");
    RunCallback(request.clearBusy, "clearBusy");
  } else {
    // The waiting popup's count-down grants the reward.
    RunCallback(request.onVideoMissing, "onVideoMissing");
  }
  Finish(request);
}

engine::Ref<Popup_Loading2D> ShowAdWaitingPopup(std::function<void()> onTimeOut) {
  auto* loading = dynamic_cast<Popup_Loading2D*>(GameManager::Get().ShowPopup("Popup_Loading2D"));
  if (!loading) return {};
  loading->SetTime(Constants::ADInfo::AD_WAIT_TIME);
  loading->Insert_callback([onTimeOut = std::move(onTimeOut)](int32_t) {
    if (onTimeOut) onTimeOut();
  });
  return loading->ref<Popup_Loading2D>();
}

RewardedAdRequest BusyFeatureRequest(bool isAdAvailable, std::function<void()> grant,
                                     std::function<void()> clearBusy, AdvertisingService::ResultCallback onResult) {
  RewardedAdRequest request;
  request.firstWait = 0.5;
  request.IsAdAvailable = isAdAvailable;
  request.loading = ShowAdWaitingPopup(grant);
  request.grant = std::move(grant);
  request.clearBusy = clearBusy;
  request.onVideoMissing = std::move(clearBusy);
  request.onResult = std::move(onResult);
  request.setWatchAD = true;
  return request;
}

bool AdvertFinished(ShowResult result) {
  switch (result) {
    case ShowResult::Failed: engine::Log::Error("The ad failed to be shown."); return false;
    case ShowResult::Skipped: engine::Log::Warning("The ad was skipped before reaching the end."); return false;
    case ShowResult::Finished: engine::Log::Info("The ad was successfully shown."); return true;
  }
  return false;
}

}  // namespace fw
