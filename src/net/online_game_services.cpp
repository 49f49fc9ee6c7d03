/*
 * Implements the game-services client on a cloud account: sign-in, score reports over REST, and
 * saved games kept as Drive files. Network calls go out through CloudAccount or DriveFiles and end
 * in callbacks that hold shared state instead of the client, so they can run after it is gone. A
 * saved game goes through open, then read or commit: the open stores an Opened entry under the
 * game's name and hands out a SavedGame with the same revision, and later calls refuse one whose
 * revision no longer matches. While the account has no subject of its own, one read from the
 * user-info endpoint stands in.
 */
#include "net/online_game_services.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "net/cloud_account.h"
#include "net/oauth_loopback.h"
#include "platform/local_game_services.h"

namespace fw {

using engine::Log;

namespace {

// The steady clock's epoch is arbitrary, so a value means nothing by itself; CommitUpdate uses the
// difference between two of them, which a change of the system's date does not disturb.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The game's saved games have fixed names; anything else is refused before it reaches a query.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 100) return false;
  // Plain range tests do not depend on the locale, as std::isalnum would. Quotes, spaces and
  // slashes fail them.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// The path that ScoreUrl appends starts with a slash, so "base//" becomes "base" to avoid a
// doubled one.
std::string TrimSlash(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::map<std::string, std::string> PropertiesOf(int64_t playedTimeMs, const std::string& description) {
  std::map<std::string, std::string> props{{OnlineGameServices::kPlaytimeProperty, std::to_string(playedTimeMs)}};
  if (!description.empty()) props[OnlineGameServices::kDescriptionProperty] = description;
  return props;
}

// Asks the user-info endpoint whose account it is; `done(true)` once the subject is in `learnt`.
void ReadSubject(const std::string& userinfoUrl, std::shared_ptr<std::string> learnt, std::function<void(bool)> done) {
  if (userinfoUrl.empty()) {
    Log::Warning("online game services: no user-info address, the account cannot be named");
    if (done) done(false);
    return;
  }
  // The callback shares ownership of learnt, so the string it writes to still exists if the client
  // was destroyed while the request was under way.
  CloudAccount::Get().Send(RestRequest{"GET", userinfoUrl, {{"Accept", "application/json"}}, ""},
                           [learnt, done = std::move(done)](const RestResponse& r) {
                             // With exceptions turned off, a malformed body parses to a discarded
                             // value, which is not an object. The type tests below must come
                             // before get, which throws when "sub" is not a string.
                             const nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
                             std::string subject;
                             if (r.ok() && j.is_object() && j.contains("sub") && j["sub"].is_string())
                               subject = j["sub"].get<std::string>();
                             if (subject.empty()) {
                               Log::Warning("online game services: the account's user info names no subject (" +
                                            (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error) + ")");
                             } else if (CloudAccount::Get().IsSignedIn()) {
                               *learnt = subject;
                             }
                             // This can report success although the answer named nobody, because
                             // the account may have learnt its own subject in the meantime. A
                             // subject that arrives after a sign-out was not stored above.
                             if (done) done(!learnt->empty() || !CloudAccount::Get().Subject().empty());
                           });
}

}  // namespace

OnlineGameServices::OnlineGameServices(const Endpoints& endpoints, std::function<int64_t()> nowMs)
    : gamesApiUrl_(TrimSlash(endpoints.gamesApiUrl)),
      userinfoUrl_(endpoints.userinfoUrl),
      nowMs_(nowMs ? std::move(nowMs) : SteadyMs),
      shared_(std::make_shared<Shared>()) {
  shared_->drive = std::make_unique<DriveFiles>(endpoints.driveApiUrl, endpoints.driveUploadUrl);
}

std::string OnlineGameServices::UserIdOf(const std::string& subject) {
  return subject.empty() ? std::string() : kUserIdPrefix + subject;
}

std::string OnlineGameServices::ScoreUrl(const std::string& gamesApiUrl, const std::string& leaderboardId,
                                         int64_t score) {
  return TrimSlash(gamesApiUrl) + "/games/v1/leaderboards/" + UrlEncode(leaderboardId) +
         "/scores?score=" + std::to_string(score);
}

std::optional<int64_t> OnlineGameServices::PlaytimeOf(const DriveFile& file) {
  auto it = file.appProperties.find(kPlaytimeProperty);
  if (it == file.appProperties.end() || it->second.empty()) return std::nullopt;
  int64_t ms = 0;
  const char* begin = it->second.data();
  const char* end = begin + it->second.size();
  // from_chars skips no spaces and stops at the first character that is not a digit: for "12a" it
  // reads 12 but ptr is not end, so the value is refused. "-5" parses and falls to the sign test,
  // and a number beyond int64_t sets ec.
  auto [ptr, ec] = std::from_chars(begin, end, ms);
  if (ec != std::errc() || ptr != end || ms < 0) return std::nullopt;
  return ms;
}

std::optional<size_t> OnlineGameServices::KeptFile(const std::vector<DriveFile>& files) {
  std::optional<size_t> kept;
  // Starting below zero lets a file that counts as 0 still be chosen. The strict comparison keeps
  // the earlier of equals: play times 0, 500, 500 give index 1.
  int64_t longest = -1;
  for (size_t i = 0; i < files.size(); ++i) {
    const int64_t ms = PlaytimeOf(files[i]).value_or(0);
    if (ms > longest) {
      longest = ms;
      kept = i;
    }
  }
  return kept;
}

void OnlineGameServices::Configure(const Configuration& config) {
  requestIdToken_ = config.requestIdToken;
  if (debugLog_)
    Log::Info(std::string("online game services: configured, ID token ") + (requestIdToken_ ? "on" : "off"));
}

void OnlineGameServices::Initialize() {
  if (debugLog_) Log::Info("online game services: initialized for " + gamesApiUrl_);
}

void OnlineGameServices::Activate() {
  if (debugLog_) Log::Info("online game services: active");
}

// The account's own subject goes before the learnt one. After a sign-out the result is empty even
// if learntSubject_ still holds text, so IsSignedIn and UserId follow the account at once.
std::string OnlineGameServices::Subject() const {
  const CloudAccount& account = CloudAccount::Get();
  if (!account.IsSignedIn()) return {};
  const std::string subject = account.Subject();
  return subject.empty() ? *learntSubject_ : subject;
}

// Signed in means the game can name the player: the account holds its sign-in and knows whose it is.
bool OnlineGameServices::IsSignedIn() const { return !Subject().empty(); }

void OnlineGameServices::SignIn(std::function<void(bool)> done) {
  CloudAccount& account = CloudAccount::Get();
  // A subject learnt for an earlier account must not name the next one. If the account has no
  // subject of its own, IsSignedIn is false from here until the user-info answer arrives.
  learntSubject_->clear();
  if (account.IsSignedIn()) {
    // Signed in already (the account keeps its sign-in): the subject is all that may be missing.
    if (!account.Subject().empty()) {
      if (done) done(true);
      return;
    }
    LearnSubject(std::move(done));
    return;
  }
  // The callback gets copies in place of this, since the sign-in can end after the client was
  // replaced.
  std::shared_ptr<std::string> learnt = learntSubject_;
  const std::string userinfoUrl = userinfoUrl_;
  const bool debug = debugLog_;
  // mutable lets done be moved on to ReadSubject; in a const closure std::move would copy it.
  account.SignIn([done = std::move(done), learnt, userinfoUrl, debug](bool ok, const std::string& why) mutable {
    if (!ok) {
      Log::Warning("online game services: sign-in failed: " + why);
      if (done) done(false);
      return;
    }
    if (debug) Log::Info("online game services: signed in");
    if (!CloudAccount::Get().Subject().empty()) {
      if (done) done(true);
      return;
    }
    ReadSubject(userinfoUrl, learnt, std::move(done));
  });
}

void OnlineGameServices::LearnSubject(std::function<void(bool)> done) {
  ReadSubject(userinfoUrl_, learntSubject_, std::move(done));
}

std::string OnlineGameServices::UserId() const { return UserIdOf(Subject()); }

void OnlineGameServices::ShowLeaderboards() { LocalGameServices::ShowRankingPopup(); }

void OnlineGameServices::ShowAchievements() { Log::Info("online game services: this game has no achievements"); }

void OnlineGameServices::ReportScore(int64_t score, const std::string& leaderboardId, std::function<void(bool)> done) {
  if (!CloudAccount::Get().IsSignedIn()) {
    Log::Warning("online game services: not signed in, the score for " + leaderboardId + " is not reported");
    if (done) done(false);
    return;
  }
  RestRequest request{"POST", ScoreUrl(gamesApiUrl_, leaderboardId, score), {}, ""};
  CloudAccount::Get().Send(std::move(request), [leaderboardId, done = std::move(done)](const RestResponse& r) {
    // Success needs both a good status and a JSON object as the body. A web page sent with status
    // 200 does not parse, so the score counts as not reported.
    bool ok = r.ok();
    std::string why;
    if (!r.error.empty()) why = r.error;
    else if (!ok) why = "HTTP " + std::to_string(r.status);
    if (ok) {
      // The service answers a report with its verdict as a JSON object; anything else came from
      // something in between, and the report may not have arrived.
      const nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
      ok = j.is_object();
      if (!ok) why = "the answer is not the service's";
    }
    if (!ok) Log::Warning("online game services: the score for " + leaderboardId + " was not reported: " + why);
    if (done) done(ok);
  });
}

void OnlineGameServices::OpenSavedGame(const std::string& name, DataSource, ConflictResolution,
                                       std::function<void(Status, const SavedGame&)> done) {
  // The SavedGame that later calls need is handed over through done, so without it there is
  // nothing to open for. The source and resolution arguments have no effect: KeptFile settles
  // which file is used.
  if (!done) return;
  SavedGame game{name, 0, 0, false};
  // This and the name check answer before OpenSavedGame returns, with a game whose open flag is
  // false.
  if (!CloudAccount::Get().IsSignedIn()) return done(Status::NotSignedIn, game);
  if (!ValidName(name)) {
    Log::Error("online saved games: \"" + name + "\" is not a saved game's name");
    return done(Status::Failed, game);
  }
  // Read before the listing starts, so the time the listing takes counts towards the play time a
  // commit adds.
  const int64_t now = nowMs_();
  std::shared_ptr<Shared> shared = shared_;
  shared->drive->List(name, [shared, name, now, done = std::move(done)](bool ok, std::vector<DriveFile> files,
                                                                          std::string why) {
    SavedGame game{name, 0, 0, false};
    if (!ok) {
      Log::Warning("online saved games: " + name + " could not be listed: " + why);
      return done(Status::IoError, game);
    }
    // The list matches by name; only files of exactly this name count.
    std::erase_if(files, [&name](const DriveFile& f) { return f.name != name; });
    // With no file kept the open still succeeds: fileId stays empty, the play time is 0, and the
    // first commit creates the file.
    Opened opened;
    opened.openedAtMs = now;
    // The counter runs across all names. If a first open gets revision 1 and a second open of the
    // same name gets 2, the entry now holds 2, and the SavedGame from the first open is answered
    // with NotOpened.
    opened.revision = ++shared->lastRevision;
    if (auto kept = KeptFile(files)) {
      const DriveFile& file = files[*kept];
      if (!PlaytimeOf(file))
        Log::Warning("online saved games: file " + file.id + " of " + name + " carries no play time; counted as 0");
      if (files.size() > 1)
        Log::Info("online saved games: " + name + " has " + std::to_string(files.size()) +
                  " files; the longest played, " + file.id + ", is kept and the others are left as they are");
      opened.fileId = file.id;
      auto desc = file.appProperties.find(kDescriptionProperty);
      if (desc != file.appProperties.end()) opened.description = desc->second;
      game.playedTimeMs = PlaytimeOf(file).value_or(0);
    }
    game.revision = opened.revision;
    game.open = true;
    // Stored before done runs, so done itself may already read or commit the game.
    shared->opened[name] = std::move(opened);
    done(Status::Success, game);
  });
}

void OnlineGameServices::ReadSavedGameData(const SavedGame& game,
                                           std::function<void(Status, const std::vector<uint8_t>&)> done) {
  if (!done) return;
  auto it = shared_->opened.find(game.name);
  if (!game.open || it == shared_->opened.end() || it->second.revision != game.revision)
    return done(Status::NotOpened, {});
  // A saved game that has no file yet reads as empty.
  if (it->second.fileId.empty()) return done(Status::Success, {});
  // Copied because another open of the same name can replace the map entry before the download
  // ends.
  const std::string fileId = it->second.fileId;
  std::shared_ptr<Shared> shared = shared_;
  shared->drive->Download(fileId, [shared, name = game.name, fileId, done = std::move(done)](
                                      bool ok, std::string bytes, std::string why) {
    if (!ok) {
      Log::Warning("online saved games: file " + fileId + " of " + name + " could not be read: " + why);
      return done(Status::IoError, {});
    }
    done(Status::Success, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  });
}

void OnlineGameServices::CommitUpdate(const SavedGame& game, const SavedGameUpdate& update,
                                      const std::vector<uint8_t>& data,
                                      std::function<void(Status, const SavedGame&)> done) {
  // Captures done by reference, so it is usable just until done is moved into finished below.
  auto answer = [&done](Status status, const SavedGame& g) {
    if (done) done(status, g);
  };
  auto it = shared_->opened.find(game.name);
  if (!game.open || it == shared_->opened.end() || it->second.revision != game.revision)
    return answer(Status::NotOpened, game);
  if (!CloudAccount::Get().IsSignedIn()) return answer(Status::NotSignedIn, game);
  Opened& opened = it->second;
  const int64_t now = nowMs_();
  // The caller passes back the SavedGame from the latest answer. Opened at 1000 with 5000 ms
  // played, a commit at 4000 writes 5000 + 3000 = 8000; finished then moves openedAtMs to 4000,
  // and a commit at 6000 with the returned game writes 8000 + 2000 = 10000. The max keeps a clock
  // that runs backwards from taking play time away.
  const int64_t played =
      update.setPlayedTime ? update.playedTimeMs : game.playedTimeMs + std::max<int64_t>(0, now - opened.openedAtMs);
  const std::string description = update.setDescription ? update.description : opened.description;
  const std::string bytes(data.begin(), data.end());
  const auto props = PropertiesOf(played, description);
  std::shared_ptr<Shared> shared = shared_;
  auto finished = [shared, game, played, now, description, done = std::move(done)](bool ok, DriveFile file,
                                                                                    std::string why) {
    if (!ok) {
      Log::Warning("online saved games: " + game.name + " was not written: " + why);
      if (done) done(Status::IoError, game);
      return;
    }
    SavedGame saved{game.name, played, game.revision, true};
    // The same open may commit again: it goes on from this commit, into the file it wrote.
    auto still = shared->opened.find(game.name);
    // An open made while the write was under way has replaced the entry under a new revision; this
    // late answer must then leave it alone.
    if (still != shared->opened.end() && still->second.revision == game.revision) {
      // A created file's id enters here and turns the next commit into an update. An empty id
      // keeps the one already known.
      if (!file.id.empty()) still->second.fileId = file.id;
      // The time of the commit, not of the answer, so play during the upload goes into the next
      // commit.
      still->second.openedAtMs = now;
      still->second.description = description;
    }
    if (done) done(Status::Success, saved);
  };
  // Wait for the answer to a first commit before committing again: the new file's id is stored in
  // finished, and until then fileId is empty and a commit creates a file.
  if (opened.fileId.empty())
    shared->drive->Create(game.name, bytes, props, std::move(finished));
  else
    shared->drive->Update(opened.fileId, bytes, props, std::move(finished));
}

}  // namespace fw
