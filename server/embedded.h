#pragma once
// The server inside the game: started on 127.0.0.1 when the settings name no other server, with
// SQLite and its certificate in the data folder, and stopped when the game exits.
#include <string>

#include "base/result.h"

namespace fw::server {

struct EmbeddedServerInfo {
  std::string url;     // "https://127.0.0.1:PORT/games/fernwick/"
  std::string caFile;  // the certificate authority that the game's HTTPS client trusts
};

// Starts the server once (later calls give the running server's address). Its files go to
// `dataDir`/server: the database server.db and the certificates. `port` 0 takes any free port.
engine::Result<EmbeddedServerInfo> StartEmbeddedServer(const std::string& dataDir, int port = 0);
// Stops it; also done at exit.
void StopEmbeddedServer();

}  // namespace fw::server
