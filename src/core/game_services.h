#pragma once
// The platform's game services as the scenes use them: whether the local user is signed in, and
// score reports to the two leaderboards. The platform layer installs the real manager; until then
// nobody is signed in and reports only mark the advert flag.
#include <cstdint>
#include <functional>
#include <memory>

namespace fw {

enum class LeaderboardType : int32_t { GODOFPUFF = 0, GODOFADVENTURE = 1 };

class GooglePlayServiceManager {
 public:
  virtual ~GooglePlayServiceManager() = default;
  static GooglePlayServiceManager& Get();
  static void Install(std::unique_ptr<GooglePlayServiceManager> manager);

  virtual bool IsAuthenticated() const { return false; }
  // Signs the local player in; `done` gets whether it worked (without a platform: false, at once).
  virtual void Authenticate(std::function<void(bool)> done) {
    if (done) done(false);
  }
  // Opens the platform's leaderboard screen.
  virtual void ShowLeaderboardUI() {}
  // Reports a score; sets the game manager's isWatchAD first, whatever happens next.
  virtual void ReportScore(int64_t score, LeaderboardType type);
};

}  // namespace fw
