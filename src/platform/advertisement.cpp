/*
 * Holds the one advertising service the game talks to, and supplies a fallback that has no
 * adverts. The fallback still answers a request that carries a callback: it creates a small object
 * that survives scene loads and reports Failed in a later frame. Callers can therefore treat both
 * kinds of service alike and need no null check on Get.
 */
#include "platform/advertisement.h"

#include <exception>

#include "base/log.h"
#include "engine/behaviour.h"
#include "engine/world.h"

namespace fw {

using engine::Log;

const char* ShowResultName(ShowResult r) {
  switch (r) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
  }
  return "Failed";
}

namespace {

// Delivers one result in the first frame after the one it was made in, then goes away. It survives
// scene changes so the answer is never lost.
class LateAdvertAnswer : public engine::Behaviour {
 public:
  AdvertisingService::ResultCallback callback;
  ShowResult result = ShowResult::Failed;
  int64_t madeInFrame = 0;

  void Update() override {
    // An update in the frame of the request is passed over, so the caller of Show has returned
    // before its callback runs.
    if (gameObject().world().frameCount() <= madeInFrame) return;
    gameObject().Destroy();
    auto cb = std::move(callback);
    callback = nullptr;
    if (!cb) return;
    try {
      cb(result);
    } catch (const std::exception& e) {
      Log::Error(std::string("Advertisement : result callback failed: ") + e.what());
    } catch (...) {
      Log::Error("Advertisement : result callback failed");
    }
  }
};

// The service when the platform offers none: nothing is ever ready, and a show fails.
class NoAdvertising : public AdvertisingService {
 public:
  bool isInitialized() const override { return false; }
  bool IsReady(const std::string&) override { return false; }
  void Show(const std::string& placement, ResultCallback resultCallback) override {
    Log::Warning("Advertisement : no advertising service; " + placement + " not shown");
    engine::World* world = engine::World::Current();
    // With no callback there is nobody to tell, and with no world there are no frames to wait for,
    // so the request ends with the log line.
    if (!world || !resultCallback) return;
    engine::GameObject& obj = world->CreateObject("AdvertAnswer");
    world->DontDestroyOnLoad(obj);
    auto& answer = obj.AddComponent<LateAdvertAnswer>();
    answer.callback = std::move(resultCallback);
    answer.madeInFrame = world->frameCount();
    world->FlushAwake();
  }
  void Show(const std::string& placement) override {
    Log::Warning("Advertisement : no advertising service; " + placement + " not shown");
  }
  bool isShowing() const override { return false; }
};

std::unique_ptr<AdvertisingService>& Instance() {
  static std::unique_ptr<AdvertisingService> service = std::make_unique<NoAdvertising>();
  return service;
}

}  // namespace

AdvertisingService& Advertisement::Get() { return *Instance(); }

void Advertisement::Install(std::unique_ptr<AdvertisingService> service) {
  // Installing null brings the fallback back, so the pointer behind Get is never empty. The
  // previous service is destroyed here, which ends any reference taken from Get earlier.
  Instance() = service ? std::move(service) : std::make_unique<NoAdvertising>();
}

}  // namespace fw
