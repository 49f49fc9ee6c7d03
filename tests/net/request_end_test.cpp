// Every request ends against servers that never answer: a TLS server that goes silent after the
// handshake, a port that never accepts, a port that refuses; and what the requests held is given
// back, also when a thousand of them stall at once or the game closes with them in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/server_stand_ins.h"
#include "engine/temp_dir.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"
#include "net/silent_listener.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

// The open file descriptors of this process.
size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

struct FailureRecorder : EventListener {
  std::vector<RequestFailure> failures;
  size_t replies = 0;
  void HandleEvent(const GameEvent& e) override {
    if (const RequestFailure* f = FailureOf(e)) failures.push_back(*f);
    if (PacketOf(e)) ++replies;
  }
  size_t Count(FailureReason reason) const {
    size_t n = 0;
    for (const RequestFailure& f : failures) n += f.reason == reason;
    return n;
  }
};

class RequestEndTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(dir.ok());
    auto started = app::SilentTlsServer::Start(dir.File("certs"));
    ASSERT_TRUE(started) << started.error();
    silent = std::move(*started);
    HttpConnection::ResetSentLog();
    gm().AddListener(&recorder);
  }
  void TearDown() override {
    GameFixture::TearDown();
    HttpConnection::SetTimeouts(RequestTimeouts{});
    HttpConnection::UseServer("", "");
    silent.reset();
  }

  HttpConnection& net() { return HttpConnection::Get(); }
  void SendInit() {
    puff::Packet p;
    p.set_type(puff::Packet::Init);
    ASSERT_TRUE(PacketUtility::AppendValue(p, puff::Init()).ok());
    net().SendPacket(p);
  }
  // Runs frames, giving the network real time between them, until the condition holds (false after
  // a generous bound).
  bool RunUntil(const std::function<bool()>& condition, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (HttpConnection* h = HttpConnection::Instance()) h->WaitForActivity(20);
      Frames(1);
    }
    return true;
  }
  // Waits until the silent server has seen every client close its connection.
  bool ServerDrained() {
    return RunUntil([&] { return silent->openConnections() == 0; }, 15);
  }

  engine::testing::TempDir dir;
  std::unique_ptr<app::SilentTlsServer> silent;
  FailureRecorder recorder;
};

TEST_F(RequestEndTest, EachKindOfDeadServerEndsTheRequestWithItsReason) {
  testing::SilentListener neverAccepts;
  ASSERT_TRUE(neverAccepts.ok());
  auto refusing = app::ClosedPort::Open();
  ASSERT_TRUE(refusing) << refusing.error();
  struct Case {
    const char* what;
    std::string url;
    RequestTimeouts timeouts;  // the one that must end the request is short, the other never comes
    FailureReason reason;
  };
  const Case cases[] = {
      {"silent after the handshake: the whole-request time-out", silent->Url(), {600, 0.5}, FailureReason::TimedOut},
      {"no handshake ever: the connect time-out", neverAccepts.Url(), {0.5, 600}, FailureReason::TimedOut},
      {"connection refused", (*refusing)->Url(), {600, 600}, FailureReason::NoConnection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpConnection::UseServer(c.url, silent->caFile());
    HttpConnection::SetTimeouts(c.timeouts);
    recorder.failures.clear();
    SendInit();
    ASSERT_TRUE(RunUntil([&] { return !recorder.failures.empty(); }));
    Frames(2);
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0].type, puff::Packet::Init);
    EXPECT_EQ(FailureReasonName(recorder.failures[0].reason), std::string(FailureReasonName(c.reason)))
        << recorder.failures[0].detail;
    EXPECT_EQ(net().inFlight(), 0u);
  }
  EXPECT_GE(silent->handshakes(), 1u) << "the silent server completed the handshake before it went quiet";
  EXPECT_EQ(recorder.replies, 0u);
  EXPECT_EQ(HttpConnection::SentTypeNames(), (std::vector<std::string>{"Init", "Init", "Init"}))
      << "nothing was sent again by itself";
}

TEST_F(RequestEndTest, AThousandStalledRequestsGiveBackEveryDescriptor) {
  HttpConnection::UseServer(silent->Url(), silent->caFile());
  HttpConnection::SetTimeouts({10, 4});
  // One request first, so that what the transport keeps for good (its own wake-up pipe, the
  // libraries' first-use state) is part of the count before.
  SendInit();
  ASSERT_TRUE(RunUntil([&] { return recorder.failures.size() == 1; }));
  ASSERT_TRUE(ServerDrained());
  const size_t before = OpenDescriptors();

  constexpr size_t kRequests = 1000;
  for (size_t i = 0; i < kRequests; ++i) SendInit();
  EXPECT_EQ(net().inFlight(), kRequests);
  // The most descriptors held at once while the requests stall: on a slow machine they connect
  // over several frames, so the count is watched rather than read once.
  size_t peak = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        peak = std::max(peak, OpenDescriptors());
        return recorder.failures.size() == kRequests + 1;
      },
      120));
  EXPECT_GT(peak, before + kRequests / 2) << "the stalled requests held their connections";
  Frames(2);
  EXPECT_EQ(net().inFlight(), 0u);
  EXPECT_EQ(recorder.Count(FailureReason::TimedOut), kRequests + 1);
  EXPECT_EQ(recorder.replies, 0u);
  ASSERT_TRUE(ServerDrained());
  // (Given a moment, in case a thread of the libraries is still closing what it held.)
  RunUntil([&] { return OpenDescriptors() == before; }, 5);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(RequestEndTest, ClosingTheGameWithRequestsInFlightGivesBackEveryDescriptor) {
  HttpConnection::UseServer(silent->Url(), silent->caFile());
  HttpConnection::SetTimeouts({600, 600});
  const size_t before = OpenDescriptors();
  for (int i = 0; i < 200; ++i) SendInit();
  ASSERT_TRUE(RunUntil([&] { return silent->handshakes() >= 200; }));
  EXPECT_GT(OpenDescriptors(), before + 200);
  world.reset();  // the game closes: the transport goes with its world
  EXPECT_EQ(HttpConnection::Instance(), nullptr);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (silent->openConnections() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(silent->openConnections(), 0u);
  const auto settle = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (OpenDescriptors() != before && std::chrono::steady_clock::now() < settle)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_TRUE(recorder.failures.empty()) << "nobody is told when the game closes";
}

}  // namespace
}  // namespace fw
