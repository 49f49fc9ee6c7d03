// The scenario driver's server-link commands: `server`, `timeouts`, `network`, `get sent`,
// `get sent.last`.
#include <gtest/gtest.h>

#include <sstream>

#include "app/driver.h"
#include "engine/device.h"
#include "engine/resources.h"
#include "engine/temp_dir.h"
#include "net/http_connection.h"
#include "net/packet_utility.h"

namespace fw::app {
namespace {

// Gives each test a fresh driver and runs short scripts through it. The commands change
// process-wide state, namely the connection's address and timeouts and the device's reachability,
// so TearDown puts these back; otherwise one test's settings would reach the next.
class DriverNetCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Resources::Get().ClearTextOverrides();
    ASSERT_TRUE(dir.ok());
    GameOptions o;
    o.shippedDataDir = FW_SOURCE_DATA_DIR;
    o.dataDir = dir.File("data");
    driver = std::make_unique<ScenarioDriver>(o);
    // Relative file names in a script are looked up from this folder, which is how certs/ca.pem
    // becomes a path inside the temporary directory.
    driver->SetScriptFolder(dir.path());
  }
  void TearDown() override {
    driver.reset();
    HttpConnection::SetTimeouts(RequestTimeouts{});
    HttpConnection::UseEmbeddedServer();
    engine::Device::Get().networkReachable = true;
  }
  // Runs the script in the test's one driver, so state from an earlier call carries over, while
  // out and err hold the latest call's text alone. The result is 0 when the script passes; the
  // tests expect 2 for wrong arguments.
  int Run(const std::string& script) {
    std::istringstream in(script);
    out.str("");
    err.str("");
    return driver->Run(in, out, err);
  }

  engine::testing::TempDir dir;
  std::unique_ptr<ScenarioDriver> driver;
  std::ostringstream out, err;
};

TEST_F(DriverNetCommandsTest, ServerChoosesTheAddressAndTheTrustedAuthority) {
  ASSERT_EQ(Run("server https://example.test:18082/games/fernwick/ certs/ca.pem\n"), 0) << err.str();
  EXPECT_EQ(HttpConnection::CurrentAddress().url, "https://example.test:18082/games/fernwick/");
  EXPECT_EQ(HttpConnection::CurrentAddress().caFile, dir.File("certs/ca.pem"));  // from the script's folder

  // Gives the embedded server an address by hand, so the command has one to select without a
  // server being started. TearDown does not clear it, hence the reset to empty strings below.
  HttpConnection::SetEmbeddedServerUrl("https://127.0.0.1:5555/games/fernwick/", "/x/ca.pem");
  ASSERT_EQ(Run("server embedded\n"), 0) << err.str();
  EXPECT_EQ(HttpConnection::CurrentAddress().url, "https://127.0.0.1:5555/games/fernwick/");
  HttpConnection::SetEmbeddedServerUrl("", "");

  EXPECT_EQ(Run("server\n"), 2);
  EXPECT_EQ(Run("server a b c\n"), 2);
}

TEST_F(DriverNetCommandsTest, TheStandInsAreStartedOnceAndTheirAddressesUsed) {
  ASSERT_EQ(Run("server silent\n"), 0) << err.str();
  const ServerAddress silent = HttpConnection::CurrentAddress();
  EXPECT_EQ(silent.url.rfind("https://127.0.0.1:", 0), 0u) << silent.url;
  EXPECT_FALSE(silent.caFile.empty());
  ASSERT_EQ(Run("server closed\n"), 0) << err.str();
  const ServerAddress closed = HttpConnection::CurrentAddress();
  EXPECT_NE(closed.url, silent.url);
  EXPECT_EQ(Run("server silent\n"), 0);
  EXPECT_EQ(HttpConnection::CurrentAddress().url, silent.url) << "the same server again";
  EXPECT_EQ(Run("server closed\n"), 0);
  EXPECT_EQ(HttpConnection::CurrentAddress().url, closed.url);
  EXPECT_EQ(Run("server silent now\n"), 2);
}

TEST_F(DriverNetCommandsTest, TimeoutsSetBothAndKeepThemOverARestart) {
  ASSERT_EQ(Run("timeouts 1.5 4\n"), 0) << err.str();
  EXPECT_EQ(HttpConnection::Timeouts().connectSeconds, 1.5);
  EXPECT_EQ(HttpConnection::Timeouts().totalSeconds, 4);
  ASSERT_EQ(Run("restart\n"), 0) << err.str();
  EXPECT_EQ(HttpConnection::Timeouts().totalSeconds, 4);
  // The cases are no number, one number, a zero, a negative and words. In the fourth the first
  // number is good, so a command that stored it before checking the second would turn 1.5 into 2
  // and fail below.
  for (const char* bad : {"timeouts\n", "timeouts 3\n", "timeouts 0 4\n", "timeouts 2 -1\n", "timeouts a b\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Run(bad), 2);
    EXPECT_NE(err.str().find("timeouts needs two numbers of seconds above 0"), std::string::npos);
    EXPECT_EQ(HttpConnection::Timeouts().connectSeconds, 1.5) << "a refused command changes nothing";
  }
}

TEST_F(DriverNetCommandsTest, NetworkSwitchesTheDeviceReachability) {
  ASSERT_EQ(Run("network off\n"), 0);
  EXPECT_FALSE(engine::Device::Get().networkReachable);
  ASSERT_EQ(Run("network on\n"), 0);
  EXPECT_TRUE(engine::Device::Get().networkReachable);
  EXPECT_EQ(Run("network maybe\n"), 2);
  EXPECT_NE(err.str().find("network needs on or off"), std::string::npos);
}

TEST_F(DriverNetCommandsTest, SentListsTheRequestTypesAndTheLastRequest) {
  // With nothing sent yet both queries print an empty line, so the output is two line breaks;
  // start itself adds neither text nor a request.
  ASSERT_EQ(Run("start\nget sent\nget sent.last\n"), 0) << err.str();
  EXPECT_EQ(out.str(), "\n\n");

  // Requests to a port where nothing listens: they count as sent all the same.
  ASSERT_EQ(Run("server https://127.0.0.1:9/games/fernwick/\n"), 0);
  puff::Packet init;
  init.set_type(puff::Packet::Init);
  ASSERT_TRUE(PacketUtility::AppendValue(init, puff::Init()).ok());
  HttpConnection::Get().SendPacket(init);
  puff::Packet ranking;
  ranking.set_type(puff::Packet::Ranking);
  ranking.mutable_ranking()->set_type(puff::MADE_PUFF_ME);
  ranking.mutable_ranking()->set_playerid(12);
  HttpConnection::Get().SendPacket(ranking);

  // The list names both requests in sending order, while sent.last shows just the later one as
  // text. An expect that holds prints nothing.
  ASSERT_EQ(Run("get sent\nget sent.last\nexpect sent == Init,Ranking\n"), 0) << out.str();
  EXPECT_EQ(out.str(), "Init,Ranking\ntype: Ranking ranking { type: MADE_PUFF_ME playerID: 12 }\n");
}

}  // namespace
}  // namespace fw::app
