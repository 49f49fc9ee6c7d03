// End to end over real HTTPS on 127.0.0.1: the server started on a free port with its own
// certificate, a client that verifies it against the server's authority file.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "base/file_util.h"
#include "server/embedded.h"
#include "server/http_server.h"
#include "server/tls.h"
#include "server_test_support.h"

namespace fw::server::testing {
namespace {

// Runs a real HttpServer over a fresh database and talks to it through a verifying TLS client,
// once per storage backend. SetUp builds the chain in the order its parts need each other:
// storage, certificate files, handler, server, then a client on the port the server reports. The
// fixture's tests send their packets mostly through Post and compare Digest values or player
// counts to show that refused requests left the storage alone. Two further tests skip the fixture:
// one starts the embedded server in this process, the other runs the server binary as a child and
// reads its address from a pipe.
class HttpsTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FW_REQUIRE_BACKEND(GetParam());
    db_ = TestDb::Open(GetParam());
    ASSERT_NE(db_, nullptr);
    auto tls = EnsureServerCertificate(dir_.path() + "/tls", {});
    ASSERT_TRUE(tls.ok()) << tls.error();
    tls_ = tls.value();
    handler_ = std::make_unique<RequestHandler>(db_->storage(), db_->clockPtr());
    HttpServerConfig config;
    // Port 0 lets the system pick a free port, so parallel runs cannot collide; the real number is
    // known only from the result of Start().
    config.port = 0;
    config.certFile = tls_.certFile;
    config.keyFile = tls_.keyFile;
    config.threads = 4;
    config.rankRefreshSeconds = 0;
    server_ = std::make_unique<HttpServer>(db_->storage(), *handler_, config);
    auto port = server_->Start();
    ASSERT_TRUE(port.ok()) << port.error();
    client_ = std::make_unique<httplib::SSLClient>("127.0.0.1", port.value());
    client_->set_ca_cert_path(tls_.caFile.c_str());
    client_->enable_server_certificate_verification(true);
    // Keeps the connection open between requests; otherwise each Post would pay for a new TLS
    // handshake and the test of one connection would not exercise reuse.
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
  }
  // Runs even when SetUp stopped early, hence the check on server_. The client goes first, so its
  // kept-alive connection is closed before the server stops.
  void TearDown() override {
    client_.reset();
    if (server_) server_->Stop();
  }

  httplib::Result Post(const std::string& body, const std::string& token = "", const char* path = kRequestPath) {
    httplib::Headers headers;
    // Without a token the header is left out altogether, so the server sees a request with no
    // credentials instead of an empty bearer value.
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client_->Post(path, headers, body, "application/octet-stream");
  }

  // Members are destroyed in reverse order, so the server goes before the handler and storage it
  // was built on, and the directory goes last.
  TempDir dir_;
  std::unique_ptr<TestDb> db_;
  TlsFiles tls_;
  std::unique_ptr<RequestHandler> handler_;
  std::unique_ptr<HttpServer> server_;
  std::unique_ptr<httplib::SSLClient> client_;
};

TEST_P(HttpsTest, TheGamesRequestsOverOneConnection) {
  // The length 6 is needed because the last byte is NUL: built from the bare literal, the string
  // would end after five bytes.
  auto init = Post(std::string("\x08\xE6\x07\xB2\x3E\x00", 6));
  ASSERT_TRUE(init) << httplib::to_string(init.error());
  EXPECT_EQ(init->status, 200);
  EXPECT_EQ(init->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(DecodeReply(init->body).type(), puff::Packet::InitResult);

  puff::Login login;
  login.set_platformid("");
  auto lr = Post(Encode(MakePacket(puff::Packet::Login, login)));
  ASSERT_TRUE(lr);
  ASSERT_EQ(lr->status, 200);
  const puff::LoginResult result = DecodeReply(lr->body).loginresult();
  ASSERT_EQ(result.status(), puff::SUCCESS);
  const std::string token = result.sessiontoken();
  ASSERT_EQ(token.size(), 64u);

  puff::LoadGiftBox load;
  load.set_playerid(result.player().id());
  // Twenty requests with one token show that neither the session nor the kept-alive connection is
  // used up by a request.
  for (int i = 0; i < 20; ++i) {
    auto r = Post(Encode(MakePacket(puff::Packet::LoadGiftBox, load)), token);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(DecodeReply(r->body).type(), puff::Packet::LoadGiftBoxResult);
  }
  puff::Ranking ranking;
  ranking.set_type(puff::MADE_PUFF_TOT);
  ranking.set_page(1);
  auto rr = Post(Encode(MakePacket(puff::Packet::Ranking, ranking)), token);
  ASSERT_TRUE(rr);
  // The database is fresh for each test, so the player who just logged in is the only one to
  // count.
  EXPECT_EQ(DecodeReply(rr->body).rankingresult().totalcount(), 1);
  puff::SaveAd save;
  save.mutable_player()->set_id(result.player().id());
  save.mutable_ad()->set_freeadcount(1);
  auto sr = Post(Encode(MakePacket(puff::Packet::SaveAd, save)), token);
  ASSERT_TRUE(sr);
  EXPECT_EQ(sr->status, 204);
  EXPECT_TRUE(sr->body.empty());
}

TEST_P(HttpsTest, RefusalsOfTheHttpLayer) {
  const StateDigest before = Digest(db_->storage(), {});
  puff::Login login;
  login.set_platformid("");
  const std::string guest = Encode(MakePacket(puff::Packet::Login, login));
  struct Case {
    const char* what;
    std::string path;
    std::string body;
    int status;
  };
  // Each row isolates one cause. The wrong paths carry a login that would be accepted elsewhere,
  // so only the path can explain the 404. The large body is 64 * 1024 + 1 = 65537 bytes, one over
  // the limit. The last row decodes properly, so the missing session decides.
  const Case cases[] = {
      {"another path", "/games/other/", guest, 404},
      {"the path without its slash", "/games/fernwick", guest, 404},
      {"the root", "/", guest, 404},
      {"a body over 64 KiB", kRequestPath, std::string(64 * 1024 + 1, '\x08'), 413},
      {"a body that does not decode", kRequestPath, "\x08\x64\xA2\x06\x7F", 400},
      {"no session", kRequestPath, Encode(MakePacket(puff::Packet::LoadGiftBox, puff::LoadGiftBox())), 401},
  };
  for (const Case& c : cases) {
    auto r = Post(c.body, "", c.path.c_str());
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
  }
  // The path is right and only the method is wrong, which must give 405 and not 404.
  auto get = client_->Get(kRequestPath);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(Digest(db_->storage(), {}), before) << "no refusal made a guest";
  // 65536 - 100 = 65436 bytes pass the size check, so the answer is the decoder's 400 and not 413.
  auto ok = Post(std::string(64 * 1024 - 100, '\0'));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 400) << "a body within the limit reaches the decoder";
}

TEST_P(HttpsTest, AClientThatDoesNotTrustTheAuthorityIsStopped) {
  // An authority of its own, not the server's.
  TempDir other;
  auto otherTls = EnsureServerCertificate(other.path(), {});
  ASSERT_TRUE(otherTls.ok());
  httplib::SSLClient stranger("127.0.0.1", server_->port());
  stranger.enable_server_certificate_verification(true);
  stranger.set_ca_cert_path(otherTls->caFile.c_str());
  // The result holds no response at all, as opposed to an error status, because the connection
  // fails before HTTP begins.
  auto r = stranger.Post(kRequestPath, std::string("\x08\xE6\x07\xB2\x3E\x00", 6), "application/octet-stream");
  EXPECT_FALSE(r) << "the handshake fails";
  EXPECT_EQ(Digest(db_->storage(), {}).players, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, HttpsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendParamName);

TEST(EmbeddedServer, StartsOnceOnLoopbackAndAnswers) {
  TempDir dir;
  auto info = StartEmbeddedServer(dir.path());
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->url.rfind("https://127.0.0.1:", 0), 0u) << info->url;
  EXPECT_NE(info->url.find("/games/fernwick/"), std::string::npos);
  EXPECT_TRUE(engine::FileExists(info->caFile));
  EXPECT_TRUE(engine::FileExists(dir.path() + "/server/server.db"));
  // The URL contains the port, so an equal URL shows that the second call returned the running
  // server and did not start another.
  auto again = StartEmbeddedServer(dir.path());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->url, info->url);

  const size_t hostStart = std::string("https://").size();
  const size_t colon = info->url.find(':', hostStart);
  const int port = std::stoi(info->url.substr(colon + 1));
  httplib::SSLClient c("127.0.0.1", port);
  c.set_ca_cert_path(info->caFile.c_str());
  c.enable_server_certificate_verification(true);
  auto r = c.Post(kRequestPath, std::string("\x08\xE6\x07\xB2\x3E\x00", 6), "application/octet-stream");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  StopEmbeddedServer();
  auto after = c.Post(kRequestPath, std::string("\x08\xE6\x07\xB2\x3E\x00", 6), "application/octet-stream");
  EXPECT_FALSE(after) << "stopped";
}

#ifdef FW_SERVER_BINARY
// The program itself: prints its address when it listens and exits 0 on SIGTERM.
TEST(ServerProgram, PrintsItsAddressAndStopsOnSigterm) {
  TempDir dir;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child's standard output becomes the pipe's write end. Both original descriptors can then
    // be closed, since the duplicate stays open across execl.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(FW_SERVER_BINARY, FW_SERVER_BINARY, "--port", "0", "--data-dir", dir.path().c_str(), "--rank-refresh", "0",
          static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves at once, without running the exit handlers or
    // flushing the stdio buffers copied from the test process.
    _exit(127);
  }
  // The parent must drop its own write end, or fgets would never see end of file if the child died
  // before printing, and the test would hang.
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  std::string ca, url;
  char line[512];
  while ((ca.empty() || url.empty()) && fgets(line, sizeof line, f)) {
    std::string l(line);
    // The prefix is 35 characters long; taking size - 36 characters after it also drops the
    // newline.
    if (l.rfind("certificate authority for clients: ", 0) == 0) ca = l.substr(35, l.size() - 36);
    // This text may stand anywhere in the line, so its position is added: 13 characters for the
    // text itself, and one more off the length for the newline.
    if (size_t at = l.find("listening on "); at != std::string::npos) url = l.substr(at + 13, l.size() - at - 14);
  }
  ASSERT_FALSE(url.empty()) << "the address is printed";
  EXPECT_EQ(ca, dir.path() + "/tls/ca.pem");
  const int port = std::stoi(url.substr(url.rfind(':') + 1));
  httplib::SSLClient c("127.0.0.1", port);
  c.set_ca_cert_path(ca.c_str());
  c.enable_server_certificate_verification(true);
  auto r = c.Post(kRequestPath, std::string("\x08\xE6\x07\xB2\x3E\x00", 6), "application/octet-stream");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A process killed by the default action of SIGTERM would not count as exited, so this shows
  // that the program handles the signal and returns by itself.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Closes out[0] as well, which fdopen took over. The read end stays open until the child has
  // ended, so late output cannot hit a broken pipe.
  fclose(f);
}
#endif

}  // namespace
}  // namespace fw::server::testing
