// The driver's rows for the player's cloud account: signed in with a given refresh token (no
// browser), the browser sign-in started (the address it opened is readable, so a test can play the
// browser), signed out; and what the game knows of the account.
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/driver_table.h"
#include "net/cloud_account.h"

namespace fw::app {

// Adds one command and three expressions to the driver's table, all working on the single
// CloudAccount that CloudAccount::Get() returns, so what the command changes is what the
// expressions read afterwards. The command's handler picks a form by the number of words together
// with the second word, and a line that fits no form ends in the error. The expressions take
// nothing from the Game they are handed and do not fail. They report the account as it stands when
// they are read.
void AddAccountDriverRows(DriverTable& table) {
  using S = DriverSection;
  using O = DriverOutput;
  table.Add({"account", "refresh-token TEXT|signin [CLIENT_ID]|signout",
             "the cloud account: signed in with refresh token TEXT (no browser), the browser sign-in started "
             "(with CLIENT_ID as the client id when given), or signed out",
             S::SetUp, O::Nothing, [](DriverCall& c, std::string& error) {
               // The words include the command's own name: `account refresh-token abc` has three,
               // with the token in w[2].
               const auto& w = c.words;
               CloudAccount& account = CloudAccount::Get();
               if (w.size() == 3 && w[1] == "refresh-token") {
                 account.UseRefreshToken(w[2]);
                 return true;
               }
               if ((w.size() == 2 || w.size() == 3) && w[1] == "signin") {
                 if (w.size() == 3) {
                   CloudAccount::Endpoints e = CloudAccount::endpoints();
                   e.clientId = w[2];
                   CloudAccount::Configure(e, CloudAccount::dataDir());
                 }
                 // The outcome is dropped, and the command succeeds either way; a script checks
                 // the result with `account.signedin`.
                 account.SignIn([](bool, const std::string&) {});
                 return true;
               }
               if (w.size() == 2 && w[1] == "signout") {
                 account.SignOut();
                 return true;
               }
               return error = "account needs refresh-token TEXT, signin [CLIENT_ID] or signout", false;
             }});
  table.Add(DriverExpressionForm{"account.signedin", "account.signedin",
                                 "whether the cloud account holds a refresh token (`true`, `false`)", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   value = CloudAccount::Get().IsSignedIn() ? "true" : "false";
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{"account.subject", "account.subject",
                                 "the cloud account's OpenID subject (empty until the user info was read)", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   value = CloudAccount::Get().Subject();
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{"account.url", "account.url",
                                 "the authorisation address the last sign-in opened in the browser (empty: none)", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   value = CloudAccount::Get().authorizationUrl();
                                   return true;
                                 }});
}

}  // namespace fw::app
