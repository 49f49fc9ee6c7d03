#include "server/embedded.h"

#include <memory>
#include <mutex>

#include "base/file_util.h"
#include "server/admin.h"
#include "server/http_server.h"
#include "server/server_log.h"
#include "server/tls.h"

namespace fw::server {
namespace {

struct Embedded {
  std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  std::unique_ptr<Storage> storage;
  std::unique_ptr<RequestHandler> handler;
  std::unique_ptr<HttpServer> http;
  EmbeddedServerInfo info;

  ~Embedded() {
    if (http) http->Stop();
  }
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

// Destroyed at exit, which stops the server and joins its threads.
std::unique_ptr<Embedded>& Running() {
  static std::unique_ptr<Embedded> running;
  return running;
}

}  // namespace

engine::Result<EmbeddedServerInfo> StartEmbeddedServer(const std::string& dataDir, int port) {
  std::lock_guard<std::mutex> lock(Lock());
  if (Running()) return Running()->info;
  const std::string dir = dataDir + "/server";
  // The server's files lie in the player's data folder and are the player's alone, as every file
  // there is: the folder is made private first, and what the certificate and the database wrote
  // into it is narrowed once they are made (SQLite gives its journal files the database's mode).
  if (auto s = engine::MakePrivateFolder(dir); !s) return engine::Result<EmbeddedServerInfo>::Fail(s.error());
  auto tls = EnsureServerCertificate(dir + "/tls", {});
  if (!tls) return engine::Result<EmbeddedServerInfo>::Fail("embedded server: " + tls.error());

  auto e = std::make_unique<Embedded>();
  StorageOptions so;
  so.poolSize = 4;
  auto storage = OpenStorage("sqlite:" + dir + "/server.db", e->clock, so);
  if (!storage) return engine::Result<EmbeddedServerInfo>::Fail("embedded server: " + storage.error());
  e->storage = std::move(storage.value());
  if (auto s = engine::MakePrivateFolder(dir); !s) return engine::Result<EmbeddedServerInfo>::Fail(s.error());
  HandlerOptions handling;
  handling.quickReads = true;  // SQLite in this process
  e->handler = std::make_unique<RequestHandler>(*e->storage, e->clock, handling);
  HttpServerConfig config;
  config.bind = "127.0.0.1";
  config.port = port;
  config.certFile = tls->certFile;
  config.keyFile = tls->keyFile;
  config.threads = 4;
  config.ioThreads = 2;  // the game's own server serves one player
  e->http = std::make_unique<HttpServer>(*e->storage, *e->handler, config);
  auto bound = e->http->Start();
  if (!bound) return engine::Result<EmbeddedServerInfo>::Fail("embedded server: " + bound.error());
  e->info = EmbeddedServerInfo{e->http->Url(), tls->caFile};
  LogInfo("embedded server at " + e->info.url);
  Running() = std::move(e);
  return Running()->info;
}

int RunEmbeddedAdmin(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  std::lock_guard<std::mutex> lock(Lock());
  if (!Running()) {
    err << "the embedded server is not running\n";
    return 1;
  }
  std::vector<std::string> args{"admin"};
  args.insert(args.end(), words.begin(), words.end());
  return RunAdmin(*Running()->storage, *Running()->clock, args, out, err);
}

void StopEmbeddedServer() {
  std::lock_guard<std::mutex> lock(Lock());
  Running().reset();
}

}  // namespace fw::server
