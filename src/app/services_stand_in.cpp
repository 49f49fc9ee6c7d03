/*
 * A game-services client that answers each request with a callback before the call returns, and
 * driver rows that choose its behaviour and read back what the game asked of it. `services signin`
 * installs a client in the chosen mode and remembers that mode, so ReinstallServicesStandIn can
 * build an equal one after a restart. Reports, opened screens and saved games are kept outside the
 * client in one shared record, which therefore outlives each replacement. The expressions read
 * that record or go through the installed gateway.
 */
#include "app/services_stand_in.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/driver_table.h"
#include "base/log.h"
#include "core/game_manager.h"
#include "core/game_services.h"
#include "platform/local_game_services.h"

namespace fw::app {

using engine::Log;

namespace {

constexpr const char* kStandInUserId = "L_standin";

struct StandInRecord {
  std::vector<std::string> reports;
  std::vector<std::string> screens;  // "leaderboards", "achievements", oldest first
  std::map<std::string, std::vector<uint8_t>> saved;
};

StandInRecord& Record() {
  static StandInRecord record;
  return record;
}

// The stand-in the script chose, installed again in the game a `restart` makes.
std::optional<StandInGameServices::Mode>& ChosenMode() {
  // Empty until `services signin` has run, which is how ReinstallServicesStandIn knows to leave
  // the gateway alone.
  static std::optional<StandInGameServices::Mode> mode;
  return mode;
}

// Turns a leaderboard id back into its type name, so scripts can compare against a stable word; an
// id that belongs to neither board is returned unchanged.
std::string BoardName(const std::string& leaderboardId) {
  using M = GooglePlayServiceManager;
  for (M::TYPE t : {M::TYPE::GODOFPUFF, M::TYPE::GODOFADVENTURE})
    if (M::LeaderboardId(t) == leaderboardId) return M::TypeName(t);
  return leaderboardId;
}

}  // namespace

// In Fail mode signedIn_ keeps the false given by the constructor, so the callback receives false
// however often sign-in is tried.
void StandInGameServices::SignIn(std::function<void(bool)> done) {
  if (mode_ != Mode::Fail) signedIn_ = true;
  if (done) done(signedIn_);
}

// NoId is signed in and still yields an empty id, so an empty result here does not prove that the
// player is signed out.
std::string StandInGameServices::UserId() const { return signedIn_ && mode_ == Mode::Ok ? kStandInUserId : ""; }

void StandInGameServices::ShowLeaderboards() { Record().screens.push_back("leaderboards"); }
void StandInGameServices::ShowAchievements() { Record().screens.push_back("achievements"); }

void StandInGameServices::ReportScore(int64_t score, const std::string& leaderboardId,
                                      std::function<void(bool)> done) {
  // A report made while signed out is answered with false and leaves no trace in
  // `services.reports`.
  if (signedIn_) Record().reports.push_back(BoardName(leaderboardId) + " " + std::to_string(score));
  if (done) done(signedIn_);
}

// The data source and conflict arguments have no effect. When signed in, a name that was never
// saved opens as well; its absence shows up later as empty data. Reading and committing then check
// game.open and not the sign-in state.
void StandInGameServices::OpenSavedGame(const std::string& name, DataSource, ConflictResolution,
                                        std::function<void(Status, const SavedGame&)> done) {
  if (!done) return;
  if (!signedIn_) return done(Status::NotSignedIn, SavedGame{name});
  done(Status::Success, SavedGame{name, 0, 0, true});
}

void StandInGameServices::ReadSavedGameData(const SavedGame& game,
                                            std::function<void(Status, const std::vector<uint8_t>&)> done) {
  if (!done) return;
  if (!game.open) return done(Status::NotOpened, {});
  auto it = Record().saved.find(game.name);
  // A name without a commit is a success with no bytes, the case of a player who has not saved
  // yet.
  done(Status::Success, it == Record().saved.end() ? std::vector<uint8_t>{} : it->second);
}

// Replaces the whole content under the name, and stores it even when there is no callback to tell.
// The update details are ignored.
void StandInGameServices::CommitUpdate(const SavedGame& game, const SavedGameUpdate&, const std::vector<uint8_t>& data,
                                       std::function<void(Status, const SavedGame&)> done) {
  if (!game.open) {
    if (done) done(Status::NotOpened, game);
    return;
  }
  Record().saved[game.name] = data;
  if (done) done(Status::Success, game);
}

void ReinstallServicesStandIn() {
  // The new client takes its sign-in state from the mode, so after Ok or NoId it is signed in
  // without another SignIn call.
  if (ChosenMode()) GooglePlayServiceManager::Install(std::make_unique<StandInGameServices>(*ChosenMode()));
}

// Swaps an empty list in, so each report is handed out once and a second reading starts from
// nothing.
std::vector<std::string> StandInGameServices::TakeReports() { return std::exchange(Record().reports, {}); }

void AddServicesDriverRows(DriverTable& table) {
  table.Add({"services", "signin ok|fail|noid",
             "the game services: a stand-in signed in (`ok`, which also sets gm.isLoginGPGS; `noid`: the same "
             "without a user id) or signed out with every sign-in failing (`fail`)",
             DriverSection::SetUp, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               // All words are checked before anything changes, so a mistyped command leaves the
               // current client and the remembered mode as they were.
               if (w.size() != 3 || w[1] != "signin" || (w[2] != "ok" && w[2] != "fail" && w[2] != "noid"))
                 return error = "services needs signin ok, signin fail or signin noid", false;
               const auto mode = w[2] == "ok"     ? StandInGameServices::Mode::Ok
                                 : w[2] == "noid" ? StandInGameServices::Mode::NoId
                                                  : StandInGameServices::Mode::Fail;
               ChosenMode() = mode;
               GooglePlayServiceManager::Install(std::make_unique<StandInGameServices>(mode));
               // Set directly because installing a client runs no sign-in of the game's own; NoId
               // counts as logged in here.
               GameManager::Get().isLoginGPGS = mode != StandInGameServices::Mode::Fail;
               return true;
             }});
  table.Add(DriverExpressionForm{
      "services.reports", "services.reports",
      "the score reports to the stand-in since the last reading: `GODOFADVENTURE 123`, joined with \" | \"", 1,
      [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
        value.clear();
        // The separator goes before each entry but the first: "GODOFPUFF 5" and "GODOFADVENTURE
        // 123" give "GODOFPUFF 5 | GODOFADVENTURE 123".
        for (const std::string& r : StandInGameServices::TakeReports()) value += (value.empty() ? "" : " | ") + r;
        return true;
      }});
  table.Add(DriverExpressionForm{
      "services.userid", "services.userid",
      "the game services' user id as the game reads it (empty when signed out or given none)", 1,
      [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
        value = GooglePlayServiceManager::Get().UserId();
        return true;
      }});
  table.Add(DriverExpressionForm{
      "services.screens", "services.screens",
      "the stand-in's screens opened since the last reading: `leaderboards`, `achievements`, joined with \" | \"", 1,
      [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
        value.clear();
        // Reading empties the list, as with the reports.
        for (const std::string& s : std::exchange(Record().screens, {})) value += (value.empty() ? "" : " | ") + s;
        return true;
      }});
  table.Add(DriverExpressionForm{
      "services.best", "services.best BOARD",
      "the desktop's local best score of leaderboard BOARD (`GODOFPUFF`, `GODOFADVENTURE`), empty when none", 2,
      [](Game&, const std::vector<std::string>& expr, std::string& value, std::string& error) {
        auto* local = dynamic_cast<LocalGameServices*>(&GooglePlayServiceManager::Get().client());
        if (!local) return error = "services.best reads the desktop's local game services, not a stand-in", false;
        GooglePlayServiceManager::TYPE type = GooglePlayServiceManager::TYPE::GODOFPUFF;
        if (expr[1] == "GODOFADVENTURE") type = GooglePlayServiceManager::TYPE::GODOFADVENTURE;
        else if (expr[1] != "GODOFPUFF") return error = "services.best needs GODOFPUFF or GODOFADVENTURE", false;
        auto bests = local->Bests();
        // An unreadable file is an error, while a readable one without this board gives an empty
        // value, so a script can tell them apart.
        if (!bests) return error = "the local leaderboard file cannot be read", false;
        auto it = bests->find(GooglePlayServiceManager::LeaderboardId(type));
        value = it == bests->end() ? "" : std::to_string(it->second);
        return true;
      }});
  table.Add(DriverExpressionForm{
      "services.saved", "services.saved NAME",
      "the text of the stand-in's saved game NAME (`player_save_data`, `puff_save_data`), empty when none", 2,
      [](Game&, const std::vector<std::string>& expr, std::string& value, std::string&) {
        // Looked up with find, because operator[] would create an empty save just by reading.
        auto it = Record().saved.find(expr[1]);
        value = it == Record().saved.end() ? "" : GooglePlayServiceManager::BytesToString(it->second);
        return true;
      }});
}

}  // namespace fw::app
