/*
 * Plays the part of an online game service with JSON files in the data folder: one for the
 * leaderboard bests and one per saved game. Requests run to their end inside the call, so a given
 * callback has already run when the method returns. Sign-in sets the flag that score reports and
 * opens check, while reading and committing check the handle that an open filled in. The usual
 * order is SignIn, OpenSavedGame, ReadSavedGameData, then CommitUpdate, which hands back a fresh
 * handle for the next commit. Files are read whole, changed in memory and written back whole.
 */
#include "platform/local_game_services.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/file_util.h"
#include "base/log.h"
#include "core/game_manager.h"
#include "core/popup_base.h"
#include "core/utility.h"
#include "engine/device.h"

namespace fw {

using engine::Log;
using nlohmann::json;

namespace {

constexpr const char* kLeaderboardFile = "leaderboards.json";
constexpr const char* kSavedGamesFolder = "saved_games";

// A steady clock does not jump when the system time is changed, so play time cannot shrink or
// leap. Its values mean something only as differences within one run, which is why they stay in
// memory.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A saved game's name becomes a file name: letters, digits, '_' and '-' only.
bool ValidName(const std::string& name) {
  // With '/' and '.' ruled out, the path built from the name stays directly inside the saved-games
  // folder. An empty name or one over 100 characters is refused too.
  if (name.empty() || name.size() > 100) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// JSON text cannot carry raw bytes, so each becomes two lowercase digits, high half first: 167
// gives 167 >> 4 = 10, 'a', and 167 & 15 = 7, '7', so "a7".
std::string ToHex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The reverse of ToHex: "2f" gives 2 * 16 + 15 = 47. An odd length, an uppercase digit or another
// character fails the whole text, while an empty text is valid and gives no bytes.
std::optional<std::vector<uint8_t>> FromHex(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

// The version an open keeps: the longest play time; of equal ones, the latest revision.
const LocalGameServices::Version* Longest(const std::vector<LocalGameServices::Version>& versions) {
  // Stays null for an empty list. The result points into the caller's vector, so it must not be
  // used after that vector changes.
  const LocalGameServices::Version* best = nullptr;
  for (const auto& v : versions)
    if (!best || v.playedTimeMs > best->playedTimeMs ||
        (v.playedTimeMs == best->playedTimeMs && v.revision > best->revision))
      best = &v;
  return best;
}

}  // namespace

// The user id is worked out once here and shown by UserId only while signed in. An empty clock
// function falls back to SteadyMs.
LocalGameServices::LocalGameServices(std::string dataDir, const std::string& machineId, std::function<int64_t()> nowMs)
    : dataDir_(std::move(dataDir)),
      userId_(LocalUserId(machineId, static_cast<uint64_t>(::getuid()))),
      nowMs_(nowMs ? std::move(nowMs) : SteadyMs) {}

// The same machine and desktop user give the same id on each run. A change to the prefix, the
// separators or their order would give existing users a new id.
std::string LocalGameServices::LocalUserId(const std::string& machineId, uint64_t desktopUser) {
  return "L_" + Utility::MD5("fernwick-services:" + machineId + ":" + std::to_string(desktopUser));
}

std::string LocalGameServices::LeaderboardPath() const { return dataDir_ + "/" + kLeaderboardFile; }

std::string LocalGameServices::SavedGamePath(const std::string& name) const {
  return dataDir_ + "/" + kSavedGamesFolder + "/" + name + ".json";
}

void LocalGameServices::Configure(const Configuration& config) {
  requestIdToken_ = config.requestIdToken;
  if (debugLog_) Log::Info(std::string("local game services: configured, ID token ") + (requestIdToken_ ? "on" : "off"));
}

void LocalGameServices::Initialize() {
  if (debugLog_) Log::Info("local game services: initialized in " + dataDir_);
}

void LocalGameServices::Activate() {
  if (debugLog_) Log::Info("local game services: active");
}

// The network is tested at each call and the flag overwritten, so a later call without a network
// also ends an earlier sign-in. Between calls the flag stays as it was, even if the network goes
// away.
void LocalGameServices::SignIn(std::function<void(bool)> done) {
  signedIn_ = engine::Device::Get().IsNetworkReachable();
  if (!signedIn_) Log::Warning("local game services: no network, sign-in failed");
  else if (debugLog_) Log::Info("local game services: signed in as " + userId_);
  if (done) done(signedIn_);
}

// A file that does not exist yet is an empty map, not a failure. Callers rely on that difference:
// nullopt means that scores exist but cannot be used.
std::optional<std::map<std::string, int64_t>> LocalGameServices::Bests() const {
  const std::string path = LeaderboardPath();
  std::map<std::string, int64_t> bests;
  if (!engine::FileExists(path)) return bests;
  auto text = engine::ReadFile(path);
  if (!text) {
    Log::Error("local leaderboards: " + path + " cannot be read: " + text.error());
    return std::nullopt;
  }
  // Bad JSON, a missing "boards" or a value of the wrong type throws and ends in the one handler
  // below. Entries already collected are dropped, so no caller sees half a list.
  try {
    const json j = json::parse(*text);
    for (const auto& [id, best] : j.at("boards").items()) bests[id] = best.get<int64_t>();
  } catch (const std::exception& e) {
    Log::Error("local leaderboards: " + path + " is damaged (" + e.what() + "); it is kept as it is");
    return std::nullopt;
  }
  return bests;
}

void LocalGameServices::ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
  // Holding `done` by reference is enough because the lambda does not outlive this call.
  auto answer = [&done](bool ok) {
    if (done) done(ok);
  };
  if (!signedIn_) return answer(false);
  auto bests = Bests();
  // Going on without the stored bests would replace the unreadable file with one that holds just
  // this score.
  if (!bests) return answer(false);
  auto it = bests->find(leaderboardId);
  // A score that does not beat the best still counts as reported, without a write: with 500
  // stored, 450 answers true and the file keeps 500.
  if (it != bests->end() && it->second >= score) return answer(true);
  (*bests)[leaderboardId] = score;
  json boards = json::object();
  for (const auto& [id, best] : *bests) boards[id] = best;
  const json j = {{"boards", boards}};
  if (auto st = engine::WriteFileAtomic(LeaderboardPath(), j.dump(2) + "\n"); !st) {
    Log::Error("local leaderboards: " + LeaderboardPath() + " not written: " + st.error());
    return answer(false);
  }
  answer(true);
}

// If the bests cannot be read, just the log line is left out; the popup opens all the same, since
// it does not depend on the file.
void LocalGameServices::ShowLeaderboards() {
  if (auto bests = Bests()) {
    std::string line;
    for (const auto& [id, best] : *bests) line += (line.empty() ? "" : ", ") + id + " " + std::to_string(best);
    Log::Info("Local leaderboards: " + (line.empty() ? std::string("no scores yet") : line));
  }
  ShowRankingPopup();
}

void LocalGameServices::ShowRankingPopup() {
  // The players' standings are the game server's ranking; one ranking popup is enough.
  GameManager& gm = GameManager::Get();
  for (const auto& popup : gm.alerts)
    if (popup && popup->gameObject().name == "Popup_Rank") return;
  gm.ShowPopup("Popup_Rank");
}

void LocalGameServices::ShowAchievements() { Log::Info("local game services: this desktop has no achievements"); }

// Three outcomes: an empty list when the file does not exist, the stored versions, or nullopt with
// `error` filled in. Nothing is logged here; the callers log `error` and choose the status.
std::optional<std::vector<LocalGameServices::Version>> LocalGameServices::ReadVersions(const std::string& name,
                                                                                      std::string& error) const {
  const std::string path = SavedGamePath(name);
  std::vector<Version> versions;
  if (!engine::FileExists(path)) return versions;
  auto text = engine::ReadFile(path);
  if (!text) {
    error = path + " cannot be read: " + text.error();
    return std::nullopt;
  }
  try {
    const json j = json::parse(*text);
    // The name stored inside must match the one asked for, so a file copied or renamed to another
    // game's name is refused. The throw is caught below and reported like any other damage.
    if (j.at("name").get<std::string>() != name) throw std::runtime_error("it names another saved game");
    for (const json& v : j.at("versions")) {
      Version version;
      version.revision = v.at("revision").get<int64_t>();
      version.playedTimeMs = v.at("playedTimeMs").get<int64_t>();
      // The description may be absent; the other three fields are required and throw when missing.
      version.description = v.value("description", "");
      auto data = FromHex(v.at("data").get<std::string>());
      if (!data) throw std::runtime_error("a version's data is not hexadecimal");
      version.data = std::move(*data);
      versions.push_back(std::move(version));
    }
  } catch (const std::exception& e) {
    error = path + " is damaged (" + e.what() + "); it is kept as it is";
    return std::nullopt;
  }
  return versions;
}

// Replaces the stored list as a whole, so callers must pass every version that is to stay. The
// folder is made first because the file is written into it.
bool LocalGameServices::WriteVersions(const std::string& name, const std::vector<Version>& versions,
                                      std::string& error) const {
  if (auto st = engine::MakePrivateFolder(dataDir_ + "/" + kSavedGamesFolder); !st) {
    error = st.error();
    return false;
  }
  json list = json::array();
  for (const Version& v : versions)
    list.push_back(
        {{"revision", v.revision}, {"playedTimeMs", v.playedTimeMs}, {"description", v.description}, {"data", ToHex(v.data)}});
  const json j = {{"name", name}, {"versions", list}};
  if (auto st = engine::WriteFileAtomic(SavedGamePath(name), j.dump(2) + "\n"); !st) {
    error = SavedGamePath(name) + " not written: " + st.error();
    return false;
  }
  return true;
}

// The two unnamed arguments have no influence: data comes from the local file and a conflict is
// settled by Longest. With nothing stored the open still succeeds, with revision 0 and no play
// time.
void LocalGameServices::OpenSavedGame(const std::string& name, DataSource, ConflictResolution,
                                      std::function<void(Status, const SavedGame&)> done) {
  if (!done) return;
  // Handed back as it is on the early failures, with `open` false, so reading or committing with
  // it answers NotOpened.
  SavedGame game{name, 0, 0, false};
  if (!signedIn_) return done(Status::NotSignedIn, game);
  if (!ValidName(name)) {
    Log::Error("local saved games: \"" + name + "\" is not a saved game's name");
    return done(Status::Failed, game);
  }
  std::string error;
  auto versions = ReadVersions(name, error);
  if (!versions) {
    Log::Error("local saved games: " + error);
    return done(Status::BadData, game);
  }
  if (const Version* kept = Longest(*versions)) {
    game.playedTimeMs = kept->playedTimeMs;
    game.revision = kept->revision;
    // The conflict is resolved for good: only the kept version stays.
    if (versions->size() > 1) {
      Log::Info("local saved games: " + name + " had " + std::to_string(versions->size()) +
                " versions; the one with the longest play time is kept");
      // `kept` points into `versions`, so the survivor is copied into a list of its own for
      // writing.
      const std::vector<Version> one{*kept};
      if (!WriteVersions(name, one, error)) {
        Log::Error("local saved games: " + error);
        return done(Status::IoError, game);
      }
    }
  }
  game.open = true;
  // The play-time count starts here; opening the same name again restarts it.
  openedAtMs_[name] = nowMs_();
  done(Status::Success, game);
}

// Reads the file again and looks for the revision the handle was opened at. Data of another
// revision is not handed out in its place, as it would not match the handle's play time.
void LocalGameServices::ReadSavedGameData(const SavedGame& game,
                                          std::function<void(Status, const std::vector<uint8_t>&)> done) {
  if (!done) return;
  if (!game.open || !ValidName(game.name)) return done(Status::NotOpened, {});
  std::string error;
  auto versions = ReadVersions(game.name, error);
  if (!versions) {
    Log::Error("local saved games: " + error);
    return done(Status::BadData, {});
  }
  for (const Version& v : *versions)
    if (v.revision == game.revision) return done(Status::Success, v.data);
  // A new game (nothing stored yet) reads as empty.
  if (game.revision == 0) return done(Status::Success, {});
  Log::Warning("local saved games: the opened version of " + game.name + " is gone");
  done(Status::Failed, {});
}

// Stores `data` as a new version. Without a set play time, the time since the open is added: a
// handle at 60000 ms, opened at clock 1000 and committed at 6000, is stored with 65000 ms.
void LocalGameServices::CommitUpdate(const SavedGame& game, const SavedGameUpdate& update,
                                     const std::vector<uint8_t>& data,
                                     std::function<void(Status, const SavedGame&)> done) {
  auto answer = [&done](Status status, const SavedGame& g) {
    if (done) done(status, g);
  };
  if (!game.open || !ValidName(game.name)) return answer(Status::NotOpened, game);
  std::string error;
  auto versions = ReadVersions(game.name, error);
  if (!versions) {
    Log::Error("local saved games: " + error);
    return answer(Status::BadData, game);
  }
  Version next;
  auto opened = openedAtMs_.find(game.name);
  // With no recorded open nothing is added, and a clock that ran backwards counts as 0 instead of
  // reducing the play time.
  const int64_t since = opened == openedAtMs_.end() ? 0 : std::max<int64_t>(0, nowMs_() - opened->second);
  next.playedTimeMs = update.setPlayedTime ? update.playedTimeMs : game.playedTimeMs + since;
  next.data = data;
  int64_t newest = 0;
  for (const Version& v : *versions) newest = std::max(newest, v.revision);
  // One above the highest stored number keeps revisions distinct: 3 and 4 are followed by 5. The
  // first commit gets 1, which leaves 0 to mean that nothing was stored at the open.
  next.revision = newest + 1;
  // The file still holds only what was opened: the commit replaces it. Another commit came in
  // between: both versions stay, and the next open keeps the longer played one.
  const bool untouched = versions->empty() ? game.revision == 0
                                           : versions->size() == 1 && versions->front().revision == game.revision;
  // For a handle opened at revision 3, a file holding just 3 ends up with just 4. If another
  // commit has already made it 4, the new version becomes 5 and is stored beside it.
  if (untouched) {
    // An unset description is carried over from the replaced version, so it has to be read before
    // the list is cleared.
    next.description = update.setDescription ? update.description
                                             : (versions->empty() ? "" : versions->front().description);
    versions->clear();
  } else {
    // Here the stored descriptions may belong to the other commit, so none is carried over.
    next.description = update.setDescription ? update.description : "";
  }
  versions->push_back(next);
  if (!WriteVersions(game.name, *versions, error)) {
    Log::Error("local saved games: " + error);
    return answer(Status::IoError, game);
  }
  // The time up to now is already in the stored play time. Without this restart, the next commit
  // with the returned handle would count it twice.
  openedAtMs_[game.name] = nowMs_();
  // The new handle is already open and carries the new revision, so it can be committed again
  // without another open.
  SavedGame saved{game.name, next.playedTimeMs, next.revision, true};
  answer(Status::Success, saved);
}

}  // namespace fw
