/*
 * Drives the HTTP transport against a real HTTPS server on the local machine and checks what the
 * game's listeners hear back. A test sends an envelope, the network answers in real time, and the
 * finished reply or failure waits in a queue until a frame dispatches it. The helpers therefore
 * keep waiting for the network apart from running frames, so a test can look at the queue in
 * between. The later tests repeat this against a server that answers 401 until a request carries a
 * renewed session token, and count what reached the server as well as what was dispatched.
 */
#include "net/http_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "engine/device.h"
#include "base/log.h"
#include "engine/preferences.h"
#include "engine/temp_dir.h"
#include "net/https_test_server.h"
#include "net/net_test_support.h"
#include "net/packet_utility.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using testing::Bytes;
using testing::Hex;

// Listens like any game object and keeps the failures and the packets it is given in separate
// lists, in the order they arrive. Each packet is stored with the frame it came in, so a test can
// tell whether two replies were dispatched together.
struct Recorder : EventListener {
  struct Heard {
    int64_t frame;
    puff::Packet packet;
  };
  std::vector<Heard> heard;
  std::vector<RequestFailure> failures;
  std::function<void(const puff::Packet&)> onPacket;
  void HandleEvent(const GameEvent& e) override {
    if (const RequestFailure* f = FailureOf(e)) failures.push_back(*f);
    const puff::Packet* p = PacketOf(e);
    if (!p) return;
    heard.push_back({engine::World::Get().frameCount(), *p});
    // Runs after the packet is stored, so a callback that throws still leaves its packet counted
    // in heard.
    if (onPacket) onPacket(*p);
  }
  std::vector<std::string> Types() const {
    std::vector<std::string> out;
    for (const Heard& h : heard) out.push_back(PacketUtility::TypeName(h.packet.type()));
    return out;
  }
  // The failures heard, as "Type: reason".
  std::vector<std::string> Failures() const {
    std::vector<std::string> out;
    for (const RequestFailure& f : failures)
      out.push_back(PacketUtility::TypeName(f.type) + ": " + FailureReasonName(f.reason));
    return out;
  }
};

// The reply the test server gives to a request: InitResult to Init, LoginResult (with the session
// token, if any) to Login, a RankingResult echoing the type whose total is the asked page.
std::string DefaultReply(const std::string& requestBody, const std::string& token) {
  puff::Packet request, reply;
  // A body that does not parse gets an empty reply body. For Ranking, the asked page comes back as
  // the total, so page 5 yields totalcount 5 and a test can match a reply to its request.
  if (!request.ParseFromString(requestBody)) return "";
  switch (request.type()) {
    case puff::Packet::Init:
      reply.set_type(puff::Packet::InitResult);
      reply.mutable_initresult()->mutable_common()->set_latestandroidversion(1002003);
      break;
    case puff::Packet::Login:
      reply.set_type(puff::Packet::LoginResult);
      reply.mutable_loginresult()->mutable_player()->set_id(77);
      if (!token.empty()) reply.mutable_loginresult()->set_sessiontoken(token);
      break;
    case puff::Packet::Ranking:
      reply.set_type(puff::Packet::RankingResult);
      reply.mutable_rankingresult()->set_type(request.ranking().type());
      reply.mutable_rankingresult()->set_totalcount(request.ranking().page());
      break;
    // Any other request type still gets a well-formed envelope, a CouponResult with status ERROR.
    default:
      reply.set_type(puff::Packet::CouponResult);
      reply.mutable_couponresult()->set_status(puff::ERROR);
  }
  return reply.SerializeAsString();
}

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  // The address is zeroed, so bind is asked for port 0 and the system picks a free one, which
  // getsockname reads back. The socket is closed without listening, so a connection to that port
  // is refused. If either call fails the result is -1.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// Runs a game world whose transport talks to a local server, with the recorder listening. Tests
// choose the answers by setting token or replacing the server's handler, then use WaitNetwork or
// RunUntil to let the requests finish.
class HttpConnectionTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(dir.ok());
    // One certificate file plays both parts: the server presents it, and the client is told to
    // accept it as its authority. A server with a different certificate is therefore refused.
    ASSERT_TRUE(testing::MakeSelfSignedCertificate(dir.File("cert.pem"), dir.File("key.pem"), 1));
    server = std::make_unique<testing::HttpsTestServer>(dir.File("cert.pem"), dir.File("key.pem"));
    ASSERT_TRUE(server->ok());
    // The handler reads token when a request arrives, so a test sets it before sending the Login
    // that should bring it.
    server->SetHandler([this](const testing::SeenRequest& r, httplib::Response& res) {
      res.set_content(DefaultReply(r.body, token), "application/octet-stream");
    });
    HttpConnection::UseServer(server->Url(), dir.File("cert.pem"));
    // The log of sent requests is static and outlives the world; without the reset it would still
    // list the requests of earlier tests.
    HttpConnection::ResetSentLog();
    gm().AddListener(&recorder);
  }
  void TearDown() override {
    // Opened first, because a handler still waiting at the gate would hold back its reply and the
    // server's shutdown until the gate's own 20 second limit.
    gate.Open();
    GameFixture::TearDown();  // the transport goes with the world
    HttpConnection::UseEmbeddedServer();
    HttpConnection::SetEmbeddedServerUrl("", "");
    HttpConnection::SetEmbeddedServerStarter(nullptr);
  }

  HttpConnection& net() { return HttpConnection::Get(); }

  // Wraps the payload in an envelope of the given type and hands it to the transport. A failed
  // ASSERT here leaves just this helper, so nothing is sent, but the calling test runs on.
  void Send(puff::Packet::Type type, const google::protobuf::Message& payload) {
    puff::Packet p;
    p.set_type(type);
    ASSERT_TRUE(PacketUtility::AppendValue(p, payload).ok());
    net().SendPacket(p);
  }
  void SendRanking(int page) {
    puff::Ranking r;
    r.set_type(puff::MADE_PUFF_TOT);
    r.set_page(page);
    Send(puff::Packet::Ranking, r);
  }

  // Waits in real time for the network, running no frame, until the condition holds (false after a
  // generous bound).
  bool WaitNetwork(const std::function<bool()>& condition) {
    // The bound is a steady clock deadline of 15 seconds, checked once per turn. As no frame runs,
    // finished replies and failures stay queued and can be counted.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      net().WaitForActivity(50);
    }
    return true;
  }
  // Runs frames, giving the network real time between them, until the condition holds.
  bool RunUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      // The wait comes before the frame, so a reply that completes during it can be dispatched by
      // the frame right after.
      net().WaitForActivity(20);
      Frames(1);
    }
    return true;
  }
  // True once no request is in flight. Replies and failures may still be queued then, so tests run
  // a frame or more before they look at the recorder.
  bool Settled() { return net().inFlight() == 0; }

  engine::testing::TempDir dir;
  std::unique_ptr<testing::HttpsTestServer> server;
  std::string token;
  testing::Gate gate;
  Recorder recorder;
};

TEST_F(HttpConnectionTest, RepliesCompletingInOneFrameAreDispatchedInCompletionOrder) {
  // The server holds the Init reply until the test lets it go, so Login completes first.
  server->SetHandler([this](const testing::SeenRequest& r, httplib::Response& res) {
    puff::Packet request;
    if (request.ParseFromString(r.body) && request.type() == puff::Packet::Init) gate.Wait();
    res.set_content(DefaultReply(r.body, ""), "application/octet-stream");
  });
  Send(puff::Packet::Init, puff::Init());
  puff::Login login;
  login.set_platformid("");
  Send(puff::Packet::Login, login);

  // One queued reply can only be Login's, as Init is still held at the gate. Opening the gate
  // after this point fixes the completion order as Login, then Init, the reverse of the sending
  // order.
  ASSERT_TRUE(WaitNetwork([&] { return net().queuedCount() == 1; }));
  gate.Open();
  ASSERT_TRUE(WaitNetwork([&] { return net().queuedCount() == 2; }));
  EXPECT_TRUE(recorder.heard.empty()) << "replies wait for the frame's dispatch step";

  Frames(1);
  ASSERT_EQ(recorder.Types(), (std::vector<std::string>{"LoginResult", "InitResult"}));
  // Equal frame numbers show that one dispatch step emptied the whole queue instead of taking one
  // reply per frame.
  EXPECT_EQ(recorder.heard[0].frame, recorder.heard[1].frame);
  EXPECT_EQ(net().queuedCount(), 0u);
  EXPECT_EQ(recorder.heard[0].packet.loginresult().player().id(), 77);
  EXPECT_EQ(recorder.heard[1].packet.initresult().common().latestandroidversion(), 1002003);
}

TEST_F(HttpConnectionTest, TwoRequestsOfOneKindReachEveryListenerTwice) {
  Recorder second;
  gm().AddListener(&second);
  SendRanking(1);
  SendRanking(2);
  ASSERT_TRUE(RunUntil([&] { return second.heard.size() >= 2 && Settled(); }));
  Frames(1);
  for (Recorder* r : {&recorder, &second}) {
    ASSERT_EQ(r->Types(), (std::vector<std::string>{"RankingResult", "RankingResult"}));
    std::vector<int64_t> totals;
    for (const auto& h : r->heard) totals.push_back(h.packet.rankingresult().totalcount());
    // The two requests are in flight together and may finish in either order, so the totals are
    // sorted before they are compared with 1 and 2.
    std::sort(totals.begin(), totals.end());
    EXPECT_EQ(totals, (std::vector<int64_t>{1, 2}));
  }
  // The second recorder is local to this test and must leave the listener list before it goes out
  // of scope.
  gm().RemoveListener(&second);
}

TEST_F(HttpConnectionTest, FailedRequestsAndBadRepliesDispatchNoReplyButTheirFailure) {
  ASSERT_TRUE(testing::MakeSelfSignedCertificate(dir.File("other.pem"), dir.File("other.key"), 2));
  testing::HttpsTestServer untrusted(dir.File("other.pem"), dir.File("other.key"));
  ASSERT_TRUE(untrusted.ok());
  const std::string refused = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/games/fernwick/";

  // One way for a request to fail: where it is sent, how the server answers, the text expected in
  // the log, and the reason the listeners are expected to get.
  struct Case {
    const char* what;
    std::string url;
    std::function<void(httplib::Response&)> reply;  // none: the default reply
    const char* logged;
    const char* reason;
  };
  // Bytes and status are captured by value, because the inner function runs later, when the server
  // handles the request, after this call has returned.
  auto body = [](std::string bytes, int status = 200) {
    return [bytes, status](httplib::Response& res) {
      res.status = status;
      res.set_content(bytes, "application/octet-stream");
    };
  };
  // Two cases fail before any HTTP exchange and give "no connection". The 500 case carries a valid
  // InitResult, so the status alone must cause the refusal. The last three arrive with status 200
  // and fail in decoding, giving "bad reply".
  const std::vector<Case> cases = {
      {"connection refused", refused, nullptr, "Init failed", "no connection"},
      {"server certificate not trusted", untrusted.Url(), nullptr, "Init failed", "no connection"},
      {"error status", server->Url(), body(DefaultReply(Bytes("08 E6 07 B2 3E 00"), ""), 500), "HTTP status 500",
       "refused"},
      {"body that is no envelope", server->Url(), body(Bytes("FF FF FF")), "reply to Init dropped", "bad reply"},
      {"unlisted envelope type", server->Url(), body(Bytes("08 CA 01")), "reply to Init dropped", "bad reply"},
      {"unlisted value in the payload", server->Url(), body(Bytes("08 65 AA 06 02 08 09")),
       "reply to Init dropped", "bad reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The trusted authority stays cert.pem in each case, so the server that presents other.pem
    // fails the certificate check although it is up and listening.
    HttpConnection::UseServer(c.url, dir.File("cert.pem"));
    auto reply = c.reply;
    server->SetHandler([reply](const testing::SeenRequest& r, httplib::Response& res) {
      if (reply) reply(res);
      else res.set_content(DefaultReply(r.body, ""), "application/octet-stream");
    });
    // Empties the captured log, so that a line from an earlier case cannot satisfy this case's
    // check.
    engine::Log::TakeCaptured();
    recorder.failures.clear();
    Send(puff::Packet::Init, puff::Init());
    // Waits without running a frame. With RunUntil the failure could already have been dispatched,
    // and the next check would prove nothing.
    ASSERT_TRUE(WaitNetwork([&] { return Settled(); }));
    EXPECT_TRUE(recorder.failures.empty()) << "failures wait for the frame's dispatch step";
    Frames(2);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(net().queuedCount(), 0u);
    EXPECT_EQ(net().queuedFailures(), 0u);
    EXPECT_TRUE(LogContains(c.logged));
    EXPECT_EQ(recorder.Failures(), std::vector<std::string>{std::string("Init: ") + c.reason});
  }
  EXPECT_TRUE(untrusted.Seen().empty()) << "no request reaches a server whose certificate fails";

  // The transport goes on serving after failures.
  HttpConnection::UseServer(server->Url(), dir.File("cert.pem"));
  server->SetHandler([](const testing::SeenRequest& r, httplib::Response& res) {
    res.set_content(DefaultReply(r.body, ""), "application/octet-stream");
  });
  recorder.failures.clear();
  Send(puff::Packet::Init, puff::Init());
  ASSERT_TRUE(RunUntil([&] { return !recorder.heard.empty(); }));
  EXPECT_EQ(recorder.Types(), std::vector<std::string>{"InitResult"});
  EXPECT_TRUE(recorder.failures.empty()) << "an answered request does not fail";
}

TEST_F(HttpConnectionTest, RequestsCarryTheContentTypeAndAfterLoginTheSessionToken) {
  token = "tok-5f3a";
  puff::Login login;
  login.set_platformid("");
  Send(puff::Packet::Init, puff::Init());
  // Each reply is awaited before the next request goes out. That fixes the order of the server's
  // records, lets the connection be used again, and has the session token stored before the
  // Ranking request needs it.
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() == 1; }));
  Send(puff::Packet::Login, login);
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() == 2; }));
  EXPECT_EQ(engine::Preferences::Get().GetString(HttpConnection::kSessionTokenKey), token);
  SendRanking(3);
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() == 3; }));
  // A second Login while a token is stored: it must go out without the Authorization header, as
  // seen[3] shows below.
  Send(puff::Packet::Login, login);
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() == 4; }));

  const auto seen = server->Seen();
  ASSERT_EQ(seen.size(), 4u);
  // Returns "(none)" for a header that is not there, so a missing header differs from an empty one
  // and shows up clearly in a failure message.
  auto header = [](const testing::SeenRequest& r, const std::string& name) {
    auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string("(none)") : it->second;
  };
  for (const auto& r : seen) {
    EXPECT_EQ(r.path, "/games/fernwick/");
    EXPECT_EQ(header(r, "Content-Type"), "application/octet-stream");
    for (const char* absent : {"Accept", "Expect", "Cookie", "User-Agent"}) EXPECT_EQ(header(r, absent), "(none)") << absent;
  }
  EXPECT_EQ(Hex(seen[0].body), "08 E6 07 B2 3E 00");
  EXPECT_EQ(Hex(seen[1].body), "08 64 A2 06 02 0A 00");
  EXPECT_EQ(header(seen[0], "Authorization"), "(none)");
  EXPECT_EQ(header(seen[1], "Authorization"), "(none)");
  EXPECT_EQ(header(seen[2], "Authorization"), "Bearer " + token);
  EXPECT_EQ(header(seen[3], "Authorization"), "(none)");
  // One after another, the requests share one connection.
  EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
  EXPECT_EQ(seen[1].remotePort, seen[2].remotePort);
  // The token is a secret of the session, so no captured log line may contain it.
  for (const std::string& line : engine::Log::TakeCaptured()) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(HttpConnectionTest, ALoginWithoutATokenEndsTheOldSession) {
  // A token left from an earlier session. The fixture's token is empty here, so the LoginResult
  // brings none, and the stored one must be deleted rather than kept for the Ranking that follows.
  engine::Preferences::Get().SetString(HttpConnection::kSessionTokenKey, "old");
  puff::Login login;
  login.set_platformid("p");
  Send(puff::Packet::Login, login);
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() == 1; }));
  EXPECT_FALSE(engine::Preferences::Get().HasKey(HttpConnection::kSessionTokenKey));
  SendRanking(1);
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() == 2; }));
  EXPECT_EQ(server->Seen().back().headers.count("Authorization"), 0u);
}

TEST_F(HttpConnectionTest, AFailingListenerDoesNotStopTheOthersOrTheQueue) {
  Recorder after;
  // This recorder was added in SetUp, ahead of the local one, and throws on each packet. Both
  // replies are queued before the single frame, so the test covers the other listener and the rest
  // of the queue at once.
  recorder.onPacket = [](const puff::Packet&) { throw std::runtime_error("listener broke"); };
  gm().AddListener(&after);
  SendRanking(1);
  SendRanking(2);
  ASSERT_TRUE(WaitNetwork([&] { return net().queuedCount() == 2; }));
  Frames(1);
  EXPECT_EQ(recorder.heard.size(), 2u);
  EXPECT_EQ(after.heard.size(), 2u);
  EXPECT_EQ(net().queuedCount(), 0u);
  EXPECT_TRUE(LogContains("listener broke"));
  gm().RemoveListener(&after);
}

TEST_F(HttpConnectionTest, TheSentRequestsAreRecordedInOrder) {
  puff::Login login;
  login.set_platformid("");
  login.set_deviceuid("dev-1");
  Send(puff::Packet::Init, puff::Init());
  Send(puff::Packet::Login, login);
  // Checked straight after sending, with no frame and no waiting: a request is recorded when it is
  // sent, not when it is answered.
  EXPECT_EQ(HttpConnection::SentTypeNames(), (std::vector<std::string>{"Init", "Login"}));
  auto last = HttpConnection::LastSent();
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(PacketUtility::ToText(*last), "type: Login login { platformID: \"\" deviceUID: \"dev-1\" }");
  ASSERT_TRUE(WaitNetwork([&] { return Settled(); }));
}

TEST_F(HttpConnectionTest, TheEmbeddedServerIsAskedForItsAddressWhenNeeded) {
  // Undoes the fixture's choice of server and clears the embedded address. With no starter set
  // either, the transport has nowhere to send the request.
  HttpConnection::UseEmbeddedServer();
  HttpConnection::SetEmbeddedServerUrl("", "");
  engine::Log::TakeCaptured();
  Send(puff::Packet::Init, puff::Init());
  EXPECT_EQ(net().inFlight(), 0u);
  EXPECT_TRUE(LogContains("no server address; Init dropped"));
  Frames(1);
  // The request was given up inside SendPacket, yet listeners hear of it in a frame, just like a
  // failure that comes from the network.
  EXPECT_EQ(recorder.Failures(), std::vector<std::string>{"Init: not sent"}) << "reported in the next dispatch step";
  recorder.failures.clear();

  int started = 0;
  const std::string url = server->Url(), ca = dir.File("cert.pem");
  // Stands in for starting the embedded server by handing out the fixture's server, and counts how
  // often it is asked. The second Init finds the address already known, so the count stays 1.
  HttpConnection::SetEmbeddedServerStarter([&]() -> engine::Result<ServerAddress> {
    ++started;
    return ServerAddress{url, ca};
  });
  Send(puff::Packet::Init, puff::Init());
  Send(puff::Packet::Init, puff::Init());
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() == 2; }));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(HttpConnection::CurrentAddress().url, url);

  // Clearing the address makes the next request ask the starter again; this one returns an error,
  // whose text must reach the log.
  HttpConnection::SetEmbeddedServerUrl("", "");
  HttpConnection::SetEmbeddedServerStarter([]() -> engine::Result<ServerAddress> {
    return engine::Error{"port taken"};
  });
  engine::Log::TakeCaptured();
  Send(puff::Packet::Init, puff::Init());
  EXPECT_TRUE(LogContains("the embedded server did not start: port taken"));
}

TEST_F(HttpConnectionTest, TheTransportSurvivesSceneChangesAndIsOneInstance) {
  world->RegisterScene("Other", [](engine::World& w) { w.CreateObject("thing"); });
  // Keeps the address of the transport so the test can show that loading another scene neither
  // destroys nor replaces it. The Ranking sent afterwards shows that it still works and still
  // reaches the listener.
  HttpConnection* first = &net();
  EXPECT_EQ(&net(), first);
  Frames(1);
  world->LoadScene("Other");
  Frames(2);
  EXPECT_EQ(HttpConnection::Instance(), first);
  SendRanking(4);
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() == 1; }));
}

TEST_F(HttpConnectionTest, AnEnvelopeThatCannotBeEncodedIsNotSent) {
  puff::Packet p;
  p.set_type(puff::Packet::LoginResult);
  auto* result = p.mutable_loginresult();
  // Reflection takes the enum as a plain number, which lets the test put in 42, a value the
  // envelope cannot be encoded with.
  result->GetReflection()->SetEnumValue(result, result->GetDescriptor()->FindFieldByName("status"), 42);
  engine::Log::TakeCaptured();
  net().SendPacket(p);
  EXPECT_EQ(net().inFlight(), 0u);
  // An envelope refused before sending is left out of the sent log, yet its failure is still
  // dispatched in the next frame.
  EXPECT_TRUE(HttpConnection::SentTypeNames().empty());
  EXPECT_TRUE(LogContains("LoginResult not sent"));
  Frames(1);
  EXPECT_EQ(recorder.Failures(), std::vector<std::string>{"LoginResult: not sent"});
}

// Session renewal against a server whose answers the test decides: Login is answered by
// `loginReply`, and any other request is refused with 401 unless it carries "Bearer tok-new".
class SessionRenewalTest : public HttpConnectionTest {
 protected:
  void SetUp() override {
    // Must come first: it creates the server whose handler is replaced below.
    HttpConnectionTest::SetUp();
    // The renewal's login is built from this device id and the stored platform id, so the tests
    // can recognise both values in the request the server saw.
    engine::Device::Get().uniqueId = "renewal-device";
    engine::Preferences::Get().SetString(HttpConnection::kPlatformIdKey, "G_p7");
    server->SetHandler([this](const testing::SeenRequest& r, httplib::Response& res) {
      puff::Packet request;
      if (!request.ParseFromString(r.body)) return;
      if (request.type() == puff::Packet::Login) {
        // The counter moves only while holdFirstLogin is set, since && skips the increment
        // otherwise. With it set, the first Login waits at the gate and later ones pass straight
        // through.
        if (holdFirstLogin && logins++ == 0) gate.Wait();
        loginReply(res);
        return;
      }
      auto auth = r.headers.find("Authorization");
      if (acceptNewToken && auth != r.headers.end() && auth->second == "Bearer tok-new") {
        res.set_content(DefaultReply(r.body, ""), "application/octet-stream");
      } else {
        res.status = 401;
      }
    });
  }
  void TearDown() override {
    // The device object is shared by the whole process, so the id is put back for the tests that
    // follow.
    engine::Device::Get().uniqueId = "headless-device";
    HttpConnectionTest::TearDown();
  }
  static std::string Header(const testing::SeenRequest& r, const std::string& name) {
    auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string("(none)") : it->second;
  }
  static puff::Packet Parsed(const testing::SeenRequest& r) {
    puff::Packet p;
    EXPECT_TRUE(p.ParseFromString(r.body));
    return p;
  }
  // (The status as a number: a system header defines STATUS as a macro.)
  static std::function<void(httplib::Response&)> LoginWith(int status, const std::string& token) {
    // An empty token leaves the field unset instead of sending an empty string, which gives the
    // case of a successful login without a token.
    return [status, token](httplib::Response& res) {
      puff::Packet reply;
      reply.set_type(puff::Packet::LoginResult);
      reply.mutable_loginresult()->set_status(static_cast<decltype(reply.loginresult().status())>(status));
      if (!token.empty()) reply.mutable_loginresult()->set_sessiontoken(token);
      res.set_content(reply.SerializeAsString(), "application/octet-stream");
    };
  }

  // The handler calls this for each Login. A test may replace it between requests, once nothing is
  // in flight.
  std::function<void(httplib::Response&)> loginReply = LoginWith(puff::SUCCESS, "tok-new");
  bool acceptNewToken = true;
  bool holdFirstLogin = false;
  std::atomic<int> logins{0};
};

TEST_F(SessionRenewalTest, ARefusedRequestIsSentAgainAfterOneSilentLogin) {
  SendRanking(5);
  ASSERT_TRUE(RunUntil([&] { return !recorder.heard.empty() && Settled(); }));
  // Two more frames, so that a LoginResult passed on by mistake would have time to show up in the
  // recorder.
  Frames(2);
  EXPECT_EQ(recorder.Types(), std::vector<std::string>{"RankingResult"}) << "the renewal's LoginResult is not dispatched";
  EXPECT_TRUE(recorder.failures.empty());
  EXPECT_EQ(recorder.heard[0].packet.rankingresult().totalcount(), 5);
  EXPECT_EQ(engine::Preferences::Get().GetString(HttpConnection::kSessionTokenKey), "tok-new");

  const auto seen = server->Seen();
  // The three are the refused Ranking, the renewal's Login and the Ranking sent again. The sent
  // log further down still names one Ranking, as the other two are the transport's own doing.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(Parsed(seen[0]).type(), puff::Packet::Ranking);
  EXPECT_EQ(Header(seen[0], "Authorization"), "(none)");
  const puff::Packet login = Parsed(seen[1]);
  ASSERT_EQ(login.type(), puff::Packet::Login);
  EXPECT_EQ(login.login().platformid(), "G_p7");
  EXPECT_EQ(login.login().deviceuid(), "renewal-device");
  EXPECT_EQ(login.login().clientos(), puff::ANDROID);
  EXPECT_EQ(Header(seen[1], "Authorization"), "(none)");
  EXPECT_EQ(Hex(seen[2].body), Hex(seen[0].body)) << "the same request again";
  EXPECT_EQ(Header(seen[2], "Authorization"), "Bearer tok-new");
  EXPECT_EQ(HttpConnection::SentTypeNames(), std::vector<std::string>{"Ranking"}) << "the game sent one request";
  for (const std::string& line : engine::Log::TakeCaptured()) EXPECT_EQ(line.find("tok-new"), std::string::npos) << line;
}

TEST_F(SessionRenewalTest, AServerThatAlwaysRefusesGetsOneLoginAndOneResendThenNothing) {
  // The login still succeeds and brings a token, but the server refuses that token too. A
  // transport that renewed on each 401 would go round without end here.
  acceptNewToken = false;
  SendRanking(1);
  ASSERT_TRUE(RunUntil([&] { return server->Seen().size() >= 3 && Settled(); }));
  // Gives a fourth request time to appear before the count is checked.
  Frames(5);
  EXPECT_EQ(net().inFlight(), 0u);
  EXPECT_EQ(server->Seen().size(), 3u) << "Ranking, Login, Ranking and no more";
  EXPECT_TRUE(recorder.heard.empty());
  EXPECT_EQ(recorder.Failures(), std::vector<std::string>{"Ranking: refused"}) << "the game's one request, once";
  EXPECT_TRUE(LogContains("Ranking refused again (HTTP 401) after a new login; dropped"));
}

TEST_F(SessionRenewalTest, RequestsRefusedTogetherShareOneLoginAndTheGamesOwnLoginIsStillDispatched) {
  // The renewal's login is held at the server while the game logs in by itself.
  holdFirstLogin = true;
  SendRanking(1);
  SendRanking(2);
  ASSERT_TRUE(WaitNetwork([&] { return logins.load() == 1; }));
  // Both refusals must have reached the transport before the game logs in: a refusal that came
  // after the game's own login would rightly be sent again with its new token at once.
  ASSERT_TRUE(WaitNetwork([&] { return LogContains("waiting for the session renewal in progress"); }));
  puff::Login login;
  login.set_platformid("G_p7");
  Send(puff::Packet::Login, login);
  // The renewal's login is still held at the gate, so a LoginResult heard now can only answer the
  // game's own Login.
  ASSERT_TRUE(RunUntil([&] { return !recorder.heard.empty(); }));
  EXPECT_EQ(recorder.Types(), std::vector<std::string>{"LoginResult"}) << "the login the game asked for";
  gate.Open();
  ASSERT_TRUE(RunUntil([&] { return recorder.heard.size() >= 3 && Settled(); }));
  Frames(2);
  EXPECT_EQ(recorder.Types(), (std::vector<std::string>{"LoginResult", "RankingResult", "RankingResult"}));
  // The count is exact because holdFirstLogin is set: one login for the two refusals together and
  // one from the game. A renewal for each refusal would make it 3.
  EXPECT_EQ(logins.load(), 2) << "one renewal login for both refused requests, and the game's own";
}

TEST_F(SessionRenewalTest, WhenTheRenewalFailsTheRefusedRequestIsDropped) {
  struct Case {
    const char* what;
    std::function<void(httplib::Response&)> loginReply;
    const char* logged;
    const char* reason;
  };
  // In each case the Login is answered but yields no usable token: an error status in the reply, a
  // missing token, an HTTP error, or bytes that do not decode. The reason given for the Ranking
  // follows from how the login failed.
  const std::vector<Case> cases = {
      {"the account is unknown", LoginWith(puff::NOT_FOUND, ""), "refused with status NOT_FOUND", "refused"},
      {"no token in the reply", LoginWith(puff::SUCCESS, ""), "brought no session token", "refused"},
      {"a server error", [](httplib::Response& res) { res.status = 500; }, "HTTP status 500", "refused"},
      {"a reply that does not decode",
       [](httplib::Response& res) { res.set_content(Bytes("FF FF FF"), "application/octet-stream"); },
       "its reply did not decode", "bad reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loginReply = c.loginReply;
    // The server's record grows over all the cases, so each one counts from where it began: the
    // first expects 2 requests in all, the second 4.
    const size_t before = server->Seen().size();
    engine::Log::TakeCaptured();
    recorder.failures.clear();
    SendRanking(1);
    ASSERT_TRUE(RunUntil([&] { return server->Seen().size() >= before + 2 && Settled(); }));
    Frames(3);
    EXPECT_EQ(server->Seen().size(), before + 2) << "the request and the login, no resend";
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_EQ(recorder.Failures(), std::vector<std::string>{std::string("Ranking: ") + c.reason})
        << "the refused request fails, the renewal's own login does not";
    const auto lines = engine::Log::TakeCaptured();
    bool found = false;
    // Both texts must stand in the same log line, which ties the cause to the failed renewal; two
    // separate searches could be met by unrelated lines.
    for (const auto& l : lines) found = found || (l.find("session was not renewed") != std::string::npos &&
                                                  l.find(c.logged) != std::string::npos);
    EXPECT_TRUE(found) << c.logged;
  }
}

TEST_F(SessionRenewalTest, WithoutAPlatformIdTheRefusalIsOnlyLogged) {
  // SetUp stored this id. Without it no login can be built, so the refused Ranking stays the
  // single request the server sees and fails as "refused".
  engine::Preferences::Get().DeleteKey(HttpConnection::kPlatformIdKey);
  SendRanking(1);
  ASSERT_TRUE(RunUntil([&] { return Settled(); }));
  Frames(3);
  EXPECT_EQ(server->Seen().size(), 1u);
  EXPECT_TRUE(recorder.heard.empty());
  EXPECT_TRUE(LogContains("no platform id is stored"));
  EXPECT_EQ(recorder.Failures(), std::vector<std::string>{"Ranking: refused"});
}

}  // namespace
}  // namespace fw
