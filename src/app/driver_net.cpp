// The driver's rows for the server link: where requests go, the device's network, what was sent.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/driver_table.h"
#include "app/server_stand_ins.h"
#include "core/design_tables.h"
#include "engine/device.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"

namespace fw::app {

namespace {

// The stand-ins of `server silent` and `server closed`, started once and kept for the whole run.
struct StandIns {
  // Both pointers stay null until the first command that needs them.
  std::unique_ptr<SilentTlsServer> silent;
  std::unique_ptr<ClosedPort> closed;
};

StandIns& Stand() {
  static StandIns s;
  return s;
}

}  // namespace

// The rows act on process-wide state, through static HttpConnection functions and the Device
// singleton, so a setting is not tied to the driver that made it.
void AddNetDriverRows(DriverTable& table) {
  using S = DriverSection;
  using O = DriverOutput;
  table.Add({"server", "embedded|silent|closed|URL [CAFILE]",
             "where requests go: the in-process server (default); a TLS server that never answers, or a port that "
             "refuses connections (both on 127.0.0.1, started once); or URL trusting the authority in CAFILE",
             S::SetUp, O::Nothing, [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               // Must come first, because every branch below reads w[1].
               if (!c.Need(2, error)) return false;
               // The size test matters: `embedded` with a surplus word falls through to the usage
               // error further down.
               if (w[1] == "embedded" && w.size() == 2) {
                 HttpConnection::UseEmbeddedServer();
                 return true;
               }
               if (w[1] == "silent" && w.size() == 2) {
                 StandIns& stand = Stand();
                 // A second `server silent` reuses the running server and only points requests
                 // back at it.
                 if (!stand.silent) {
                   const auto dir = std::filesystem::path(c.driver.game().options().dataDir) / "silent-server";
                   auto started = SilentTlsServer::Start(dir.string());
                   // On failure `stand.silent` is still null, so a later command tries to start it
                   // again.
                   if (!started) return error = started.error(), false;
                   stand.silent = std::move(*started);
                 }
                 HttpConnection::UseServer(stand.silent->Url(), stand.silent->caFile());
                 return true;
               }
               if (w[1] == "closed" && w.size() == 2) {
                 StandIns& stand = Stand();
                 if (!stand.closed) {
                   auto opened = ClosedPort::Open();
                   if (!opened) return error = opened.error(), false;
                   stand.closed = std::move(*opened);
                 }
                 // A refused connection never gets as far as a certificate, so no CA file is
                 // named.
                 HttpConnection::UseServer(stand.closed->Url(), "");
                 return true;
               }
               // Catches the reserved words with surplus arguments. Without it `server closed x`
               // would be read as the URL "closed" with the CA file "x".
               if (w.size() > 3 || w[1] == "embedded" || w[1] == "silent" || w[1] == "closed")
                 return error = "server needs embedded, silent, closed, or URL [CAFILE]", false;
               // Anything else in w[1] is taken as the URL. The optional CA file name is resolved
               // through ScriptPath first.
               HttpConnection::UseServer(w[1], w.size() == 3 ? c.driver.ScriptPath(w[2]) : std::string());
               return true;
             }});
  table.Add({"timeouts", "CONNECT TOTAL",
             "each request's connect and whole-request time-outs in seconds (default: the settings', 10 and 20)",
             S::SetUp, O::Nothing, [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               // Parsing happens only with exactly two arguments. Otherwise both values stay
               // empty, so the single check below covers a wrong count, text that is not a number,
               // and zero or negative seconds.
               auto connect = w.size() == 3 ? ParseDouble(w[1]) : std::nullopt;
               auto total = w.size() == 3 ? ParseDouble(w[2]) : std::nullopt;
               if (!connect || !total || *connect <= 0 || *total <= 0)
                 return error = "timeouts needs two numbers of seconds above 0", false;
               // Both values are set together: `timeouts 2 5` allows 2 seconds to connect and 5
               // for the whole request.
               HttpConnection::SetTimeouts({*connect, *total});
               return true;
             }});
  table.Add({"network", "on|off", "the device's network reachability (default on)", S::SetUp, O::Nothing,
             [](DriverCall& c, std::string& error) {
               const auto& w = c.words;
               if (w.size() < 2 || (w[1] != "on" && w[1] != "off")) return error = "network needs on or off", false;
               // Only "on" and "off" get this far, so anything that is not "on" means off.
               engine::Device::Get().networkReachable = w[1] == "on";
               return true;
             }});

  table.Add(DriverExpressionForm{"sent", "sent", "the `type` names of the requests sent so far, in order", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   const auto names = HttpConnection::SentTypeNames();
                                   value.clear();
                                   // The comma depends on the index, not on `value` being empty:
                                   // three requests give two commas, and none give an empty value.
                                   for (size_t i = 0; i < names.size(); ++i) value += (i ? "," : "") + names[i];
                                   return true;
                                 }});
  table.Add(DriverExpressionForm{"sent.last", "sent.last", "the last request sent, as protobuf text format", 1,
                                 [](Game&, const std::vector<std::string>&, std::string& value, std::string&) {
                                   // Before the first request there is nothing to print; the value
                                   // is then empty and the call still succeeds.
                                   auto last = HttpConnection::LastSent();
                                   value = last ? PacketUtility::ToText(*last) : "";
                                   return true;
                                 }});
}

}  // namespace fw::app
