#pragma once
// The command line of fernwick-server.
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace fw::server {

struct ServerArgs {
  int port = 18082;
  std::string bind = "127.0.0.1";
  std::string db;       // empty: sqlite in the data folder
  std::string dataDir;  // empty: $XDG_DATA_HOME/fernwick-server
  std::string certFile;
  std::string keyFile;
  size_t threads = 32;    // worker threads of the request handler
  size_t ioThreads = 0;   // threads of the sockets; 0: one per core
  size_t maxConnections = 10000;
  int handshakeSeconds = 10;
  int headerSeconds = 10;
  int bodySeconds = 20;
  int idleSeconds = 30;
  size_t dbConnections = 16;
  int64_t rankRefreshSeconds = 30;
  int guestBurst = 10;       // new guest accounts one client address may make at once,
  int guestsPerMinute = 10;  // and then per minute (0: no limit)
  bool reusePort = false;    // SO_REUSEPORT: several processes listen on one address
  bool help = false;
  std::vector<std::string> admin;  // "admin" and what follows it, when given
};

engine::Result<ServerArgs> ParseServerArgs(const std::vector<std::string>& argv);
const char* ServerUsage();
// The data folder when none is given: $XDG_DATA_HOME/fernwick-server, else
// ~/.local/share/fernwick-server.
std::string DefaultServerDataDir();

}  // namespace fw::server
