// The driver's rows for the mailbox: the rows of the open mailbox (`#mail[K]`), the embedded
// server's operator commands (`admin ...`), which put gift boxes and coupons where a script needs
// them, and replies a real server would not give (`reply ...`: a refusal, a repeated success).
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <google/protobuf/text_format.h>

#include "app/driver.h"
#include "app/driver_table.h"
#include "app/driver_widgets.h"
#include "app/game.h"
#include "core/design_tables.h"
#include "core/game_manager.h"
#include "engine/ui/ui_list_view.h"
#include "net/http_connection.h"
#include "player/player_state.h"
#include "server/embedded.h"
#include "ui/popup_mailbox.h"

namespace fw::app {

namespace {

Popup_Mailbox* OpenMailbox() {
  if (!GameManager::Exists()) return nullptr;
  for (auto& popup : GameManager::Get().alerts)
    if (auto* mailbox = dynamic_cast<Popup_Mailbox*>(popup.get()); mailbox && !mailbox->hiding()) return mailbox;
  return nullptr;
}

}  // namespace

void AddMailDriverRows(DriverTable& table) {
  // Row K of the open mailbox: the view that shows the K-th gift box of its list.
  RegisterDriverTarget("mail", [](const std::string& arg) -> engine::GameObject* {
    Popup_Mailbox* mailbox = OpenMailbox();
    auto k = ParseInt32(arg);
    if (!mailbox || !mailbox->listView || !k || *k < 0 || static_cast<size_t>(*k) >= mailbox->mailbox_list.size())
      return nullptr;
    return mailbox->listView->GetItem(*k);
  });

  table.Add({"reply", "ENVELOPE",
             "hands the game a reply envelope written in protobuf text format (`type: CouponResult couponResult "
             "{ status: ERROR }`) as if the server had sent it",
             DriverSection::Running, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               puff::Packet packet;
               if (!google::protobuf::TextFormat::ParseFromString(c.Rest(1), &packet))
                 return error = "reply: not a reply envelope in text format: " + c.Rest(1), false;
               HttpConnection::Get().HandlePacket(std::make_shared<const puff::Packet>(std::move(packet)));
               return true;
             }});
  table.Add({"admin", "ARGS...",
             "runs `fernwick-server admin ARGS` on the embedded server's database (starting it when needed); "
             "`--player me` names the player's server id",
             DriverSection::SetUp, DriverOutput::Nothing, [](DriverCall& c, std::string& error) {
               if (!c.Need(2, error)) return false;
               std::vector<std::string> words(c.words.begin() + 1, c.words.end());
               for (size_t i = 1; i < words.size(); ++i)
                 if (words[i] == "me" && words[i - 1] == "--player") {
                   const int64_t id = GameManager::Exists() ? GameManager::Get().tplayer.id : 0;
                   if (id <= 0) return error = "admin: --player me, but the player has no server id yet", false;
                   words[i] = std::to_string(id);
                 }
               if (auto started = server::StartEmbeddedServer(c.driver.game().options().dataDir); !started)
                 return error = "admin: " + started.error(), false;
               std::ostringstream out, err;
               if (const int code = server::RunEmbeddedAdmin(words, out, err); code != 0)
                 return error = "admin exited with " + std::to_string(code) + ": " + err.str(), false;
               return true;
             }});
}

}  // namespace fw::app
