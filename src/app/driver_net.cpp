// The driver's rows for the server link: where requests go, the device's network, what was sent.
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/driver_table.h"
#include "engine/device.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"

namespace fw::app {

void AddNetDriverRows(DriverTable& table) {
  using S = DriverSection;
  using O = DriverOutput;
  table.Add({"server", "embedded|URL [CAFILE]",
             "where requests go: the in-process server (default), or URL trusting the authority in CAFILE",
             S::SetUp, O::Nothing, [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               if (!c.Need(2, error)) return false;
               if (w[1] == "embedded" && w.size() == 2) {
                 HttpConnection::UseEmbeddedServer();
                 return true;
               }
               if (w.size() > 3) return error = "server needs embedded, or URL [CAFILE]", false;
               HttpConnection::UseServer(w[1], w.size() == 3 ? c.driver.ScriptPath(w[2]) : std::string());
               return true;
             }});
  table.Add({"network", "on|off", "the device's network reachability (default on)", S::SetUp, O::Nothing,
             [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               if (w.size() < 2 || (w[1] != "on" && w[1] != "off")) return error = "network needs on or off", false;
               engine::Device::Get().networkReachable = w[1] == "on";
               return true;
             }});

  table.Add(DriverExpressionForm{"sent", "sent", "the `type` names of the requests sent so far, in order", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   const auto names = HttpConnection::SentTypeNames();
                                   value.clear();
                                   for (size_t i = 0; i < names.size(); ++i) value += (i ? "," : "") + names[i];
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{"sent.last", "sent.last", "the last request sent, as protobuf text format", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   auto last = HttpConnection::LastSent();
                                   value = last ? PacketUtility::ToText(*last) : "";
                                   return true;
                                 }});
}

}  // namespace fw::app
