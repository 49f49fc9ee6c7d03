// The driver's rows for the cloud services behind the player's account: a stand-in of them on
// 127.0.0.1, the game-services client the settings choose, and what the stand-in was sent.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cloud_stand_in.h"
#include "app/driver.h"
#include "app/driver_table.h"
#include "app/game.h"
#include "core/design_tables.h"
#include "core/game_services.h"
#include "net/cloud_account.h"

namespace fw::app {

namespace {

// Started once by `cloud standin`, kept for the whole run.
std::unique_ptr<CloudStandIn>& Stand() {
  // Empty until `cloud standin` fills it through the returned reference, so users must test it for
  // null first.
  static std::unique_ptr<CloudStandIn> stand;
  return stand;
}

// Puts the separator between items: "a 1" and "b 2" give "a 1 | b 2", and an empty list gives an
// empty text.
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : " | ") + s;
  return out;
}

}  // namespace

void AddCloudDriverRows(DriverTable& table) {
  using S = DriverSection;
  using O = DriverOutput;
  table.Add({"cloud", "standin|fail PATH N|stall|garbage|heal|file NAME PLAYTIME TEXT",
             "the cloud services' stand-in on 127.0.0.1: started (once) with the account's endpoints and the online "
             "game services' pointed at it; requests under PATH answered with status N, never, or not JSON; every "
             "request answered again; a drive file NAME with play time PLAYTIME (ms) and content TEXT",
             S::SetUp, O::Nothing, [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               std::unique_ptr<CloudStandIn>& stand = Stand();
               if (w.size() == 2 && w[1] == "standin") {
                 // A repeated `cloud standin` keeps the running one with the files and scores it
                 // holds, but still goes on to configure the account again. That points the
                 // endpoints back here if another row has changed them.
                 if (!stand) {
                   auto started = CloudStandIn::Start();
                   if (!started) return error = started.error(), false;
                   stand = std::move(*started);
                 }
                 const std::string url = stand->Url();
                 // This replaces the whole set of endpoints, the client id included, and hands the
                 // present data folder back unchanged.
                 CloudAccount::Configure({"standin-client", "", url + "/auth", url + "/token", url + "/userinfo", ""},
                                         CloudAccount::dataDir());
                 return true;
               }
               if (!stand) return error = "cloud needs `cloud standin` first", false;
               if (w.size() == 4 && w[1] == "fail") {
                 // Stays empty when the word is no usable status, which 0 could not express
                 // because it already means `stall`. So "404" gives 404, "garbage" gives -1, and
                 // "99" gives nothing and ends in the error.
                 std::optional<int> status;
                 if (w[3] == "stall") status = 0;
                 else if (w[3] == "garbage") status = -1;
                 else if (auto n = ParseDouble(w[3]); n && *n >= 100 && *n < 600) status = static_cast<int>(*n);
                 if (!status) return error = "cloud fail needs a status 100-599, stall or garbage", false;
                 stand->Fail(w[2], *status);
                 return true;
               }
               if (w.size() == 2 && w[1] == "heal") {
                 stand->Heal();
                 return true;
               }
               // The text is the rest of the line from word 4 and may contain spaces, hence at
               // least five words, not exactly five.
               if (w.size() >= 5 && w[1] == "file") {
                 CloudStandIn::File f;
                 // Numbered by the files already there: the first file in an empty drive is
                 // "script1", and one added to two others is "script3".
                 f.id = "script" + std::to_string(stand->files().size() + 1);
                 f.name = w[2];
                 // Kept as the text written in the script, with no check that it is a number, so a
                 // script can also set up a file with an odd play time.
                 f.appProperties["playtimeMs"] = w[3];
                 f.content = c.Rest(4);
                 stand->AddFile(f);
                 return true;
               }
               return error = "cloud needs standin, fail PATH N|stall|garbage, heal or file NAME PLAYTIME TEXT", false;
             }});
  table.Add({"gameservices", "CHOICE",
             "installs the game-services client the setting `game_services` CHOICE gives (`local`, `online`; "
             "anything else is logged and gets local); online reaches the cloud stand-in when it runs",
             S::SetUp, O::Nothing, [](DriverCall& c, std::string& error) {
               if (c.words.size() != 2) return error = "gameservices needs local, online or another choice", false;
               // Works on a copy: the choice and the addresses go into the new client only, and
               // the game's own options stay as they were.
               Settings settings = c.driver.game().options().settings;
               settings.gameServices = c.words[1];
               if (const auto& stand = Stand()) {
                 settings.gamesApiUrl = settings.driveApiUrl = settings.driveUploadUrl = stand->Url();
                 settings.accountUserinfoUrl = stand->Url() + "/userinfo";
               }
               GooglePlayServiceManager::Install(
                   MakeGameServicesClient(settings, c.driver.game().options().dataDir, "driver-machine"));
               return true;
             }});
  table.Add(DriverExpressionForm{"cloud.scores", "cloud.scores",
                                 "the scores the cloud stand-in recorded, `LEADERBOARD SCORE` each (the id as sent), "
                                 "joined with \" | \"",
                                 1, [](Game&, const std::vector<std::string>&, std::string& value, std::string& error) {
                                   if (!Stand()) return error = "no cloud stand-in runs", false;
                                   value = Joined(Stand()->scores());
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{
      "cloud.files", "cloud.files NAME",
      "the stand-in's drive files named NAME in their order, `TEXT@PLAYTIME` each, joined with \" | \"", 2,
      [](Game&, const std::vector<std::string>& w, std::string& value, std::string& error) {
        if (!Stand()) return error = "no cloud stand-in runs", false;
        std::vector<std::string> items;
        for (const auto& f : Stand()->files()) {
          if (f.name != w[1]) continue;
          auto p = f.appProperties.find("playtimeMs");
          // A file without a play time still shows the "@", as in "TEXT@", so a missing value can
          // be told from a set one.
          items.push_back(f.content + "@" + (p == f.appProperties.end() ? "" : p->second));
        }
        value = Joined(items);
        return true;
      }});
  table.Add(DriverExpressionForm{
      "cloud.requests", "cloud.requests",
      "the services' requests to the stand-in since the last reading, `METHOD PATH` each, joined with \" | \" "
      "(the account's token and user-info requests left out)",
      1, [](Game&, const std::vector<std::string>&, std::string& value, std::string& error) {
        if (!Stand()) return error = "no cloud stand-in runs", false;
        std::vector<std::string> items;
        // Reading takes the requests away, so the next reading lists only what came later. The
        // account's own requests are taken with the rest and then skipped: after POST /token and
        // GET /x the value is "GET /x", and the token request does not turn up later either.
        for (const auto& r : Stand()->TakeRequests())
          if (r.path != "/token" && r.path != "/userinfo") items.push_back(r.method + " " + r.path);
        value = Joined(items);
        return true;
      }});
}

}  // namespace fw::app
