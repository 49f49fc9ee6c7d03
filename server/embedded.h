#pragma once
// The server inside the game: started on 127.0.0.1 when the settings name no other server, with
// SQLite and its certificate in the data folder, and stopped when the game exits.
#include <ostream>
#include <string>
#include <vector>

#include "base/result.h"

namespace fw::server {

struct EmbeddedServerInfo {
  std::string url;     // "https://127.0.0.1:PORT/games/fernwick/"
  std::string caFile;  // the certificate authority that the game's HTTPS client trusts
};

// Starts the server once (later calls give the running server's address). Its files go to
// `dataDir`/server: the database server.db and the certificates. `port` 0 takes any free port.
engine::Result<EmbeddedServerInfo> StartEmbeddedServer(const std::string& dataDir, int port = 0);
// Runs one operator's command (the words after `fernwick-server admin`) on the running server's
// database and clock; the exit code as the program gives it, 1 with a message when no server runs.
int RunEmbeddedAdmin(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);
// Stops it; also done at exit.
void StopEmbeddedServer();

}  // namespace fw::server
