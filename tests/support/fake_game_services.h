#pragma once
// A game-services client for tests: signed in or not as the test says, recording every call; a
// sign-in, a report and the saved-game steps answer at once unless the test holds them, in which
// case the callback waits in `held` until the test calls it (a held answer outlives the client, as
// a platform's late answer may).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/game_services_client.h"

namespace fw::testing {

class FakeGameServices : public GameServicesClient {
 public:
  struct Report {
    int64_t score;
    std::string leaderboardId;
  };
  // Shared with the test, which keeps reading it after the manager owns the client.
  struct Record {
    bool signedIn = false;
    bool signInSucceeds = true;
    bool reportSucceeds = true;
    std::string userId = "P_1";
    bool holdSaves = false;  // open, read and commit wait in `held`
    std::vector<std::string> calls;
    std::vector<Report> reports;
    std::map<std::string, std::vector<uint8_t>> saved;
    std::vector<std::function<void()>> held;
    int leaderboardScreens = 0;
    int Count(const std::string& call) const {
      int n = 0;
      for (const std::string& c : calls) n += c == call;
      return n;
    }
    // Answers the held callbacks, oldest first (one answer may hold the next step).
    void Release() {
      while (!held.empty()) {
        auto next = std::move(held.front());
        held.erase(held.begin());
        next();
      }
    }
  };

  explicit FakeGameServices(Record* record) : r_(record) {}

  void Configure(const Configuration& config) override {
    r_->calls.push_back(config.requestIdToken ? "Configure(idToken)" : "Configure");
  }
  void Initialize() override { r_->calls.push_back("Initialize"); }
  void SetDebugLog(bool) override { r_->calls.push_back("SetDebugLog"); }
  void Activate() override { r_->calls.push_back("Activate"); }
  bool IsSignedIn() const override { return r_->signedIn; }
  void SignIn(std::function<void(bool)> done) override {
    r_->calls.push_back("SignIn");
    if (r_->signInSucceeds) r_->signedIn = true;
    done(r_->signInSucceeds);
  }
  std::string UserId() const override { return r_->signedIn ? r_->userId : ""; }
  void ShowLeaderboards() override { ++r_->leaderboardScreens; }
  void ShowAchievements() override { r_->calls.push_back("ShowAchievements"); }
  void ReportScore(int64_t score, const std::string& id, std::function<void(bool)> done) override {
    r_->reports.push_back({score, id});
    done(r_->reportSucceeds);
  }
  void OpenSavedGame(const std::string& name, DataSource, ConflictResolution resolution,
                     std::function<void(Status, const SavedGame&)> done) override {
    r_->calls.push_back(resolution == ConflictResolution::UseLongestPlaytime ? "Open(longest) " + name
                                                                              : "Open " + name);
    Answer([r = r_, name, done] {
      if (!r->signedIn) return done(Status::NotSignedIn, SavedGame{name});
      done(Status::Success, SavedGame{name, 0, 1, true});
    });
  }
  void ReadSavedGameData(const SavedGame& game, std::function<void(Status, const std::vector<uint8_t>&)> done) override {
    r_->calls.push_back("Read " + game.name);
    Answer([r = r_, game, done] {
      auto it = r->saved.find(game.name);
      if (it == r->saved.end()) return done(Status::Failed, {});
      done(Status::Success, it->second);
    });
  }
  void CommitUpdate(const SavedGame& game, const SavedGameUpdate&, const std::vector<uint8_t>& data,
                    std::function<void(Status, const SavedGame&)> done) override {
    r_->calls.push_back("Commit " + game.name);
    Answer([r = r_, game, data, done] {
      r->saved[game.name] = data;
      done(Status::Success, game);
    });
  }

 private:
  void Answer(std::function<void()> step) {
    if (r_->holdSaves) r_->held.push_back(std::move(step));
    else step();
  }
  Record* r_;
};

}  // namespace fw::testing
