// fernwick-server: the game server as its own process, or its admin commands.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "base/file_util.h"
#include "base/log.h"
#include "server/admin.h"
#include "server/http_server.h"
#include "server/options.h"
#include "server/tls.h"

using namespace fw::server;

int main(int argc, char** argv) {
  auto parsed = ParseServerArgs(std::vector<std::string>(argv, argv + argc));
  if (!parsed) {
    std::cerr << "fernwick-server: " << parsed.error() << "\n" << ServerUsage();
    return 2;
  }
  ServerArgs args = parsed.value();
  if (args.help) {
    std::cout << ServerUsage();
    return 0;
  }
  fw::engine::Log::SetEcho(true);

  const std::string dataDir = args.dataDir.empty() ? DefaultServerDataDir() : args.dataDir;
  std::string db = args.db;
  if (db.empty()) {
    if (auto s = fw::engine::MakeDirs(dataDir); !s) {
      std::cerr << "fernwick-server: " << s.error() << "\n";
      return 1;
    }
    db = "sqlite:" + dataDir + "/server.db";
  }
  auto clock = std::make_shared<SystemClock>();
  StorageOptions storageOptions;
  storageOptions.poolSize = args.admin.empty() ? args.dbConnections : 1;
  auto storage = OpenStorage(db, clock, storageOptions);
  if (!storage) {
    std::cerr << "fernwick-server: " << storage.error() << "\n";
    return 1;
  }
  if (!args.admin.empty()) return RunAdmin(*storage.value(), *clock, args.admin, std::cout, std::cerr);

  HttpServerConfig config;
  config.bind = args.bind;
  config.port = args.port;
  config.threads = args.threads;
  config.ioThreads = args.ioThreads;
  config.maxConnections = args.maxConnections;
  config.handshakeTimeout = std::chrono::seconds(args.handshakeSeconds);
  config.headerTimeout = std::chrono::seconds(args.headerSeconds);
  config.bodyTimeout = std::chrono::seconds(args.bodySeconds);
  config.idleTimeout = std::chrono::seconds(args.idleSeconds);
  config.rankRefreshSeconds = args.rankRefreshSeconds;
  config.reusePort = args.reusePort;
  if (!args.certFile.empty()) {
    config.certFile = args.certFile;
    config.keyFile = args.keyFile;
  } else {
    auto tls = EnsureServerCertificate(dataDir + "/tls", {args.bind});
    if (!tls) {
      std::cerr << "fernwick-server: " << tls.error() << "\n";
      return 1;
    }
    config.certFile = tls->certFile;
    config.keyFile = tls->keyFile;
    std::cout << "certificate authority for clients: " << tls->caFile << std::endl;
  }

  // The signals are taken by sigwait below, not by a handler on whatever thread they hit; every
  // thread started from here on inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  HandlerOptions handling;
  handling.guests.burst = args.guestBurst;
  handling.guests.perMinute = args.guestsPerMinute;
  handling.quickReads = storage.value()->BackendName() == "sqlite";
  RequestHandler handler(*storage.value(), clock, handling);
  HttpServer server(*storage.value(), handler, config);
  auto port = server.Start();
  if (!port) {
    std::cerr << "fernwick-server: " << port.error() << "\n";
    return 1;
  }
  std::cout << "fernwick-server (" << storage.value()->BackendName() << ") listening on " << server.Url()
            << std::endl;
  int sig = 0;
  sigwait(&stopSignals, &sig);
  std::cout << "fernwick-server: stopping (" << (sig == SIGTERM ? "SIGTERM" : "SIGINT") << ")" << std::endl;
  server.Stop();
  const HttpServer::Served served = server.served();
  std::cout << "fernwick-server: stopped; answered " << served.requests << " requests on " << served.connections
            << " connections" << std::endl;
  return 0;
}
