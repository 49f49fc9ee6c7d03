#include "net/cloud_account.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "base/file_util.h"
#include "base/log.h"
#include "engine/device.h"
#include "engine/temp_dir.h"
#include "net/http_connection.h"
#include "net/oauth_loopback.h"
#include "net/oauth_stand_in.h"
#include "support/game_fixture.h"

namespace fw {
namespace {

using testing::OAuthStandIn;

TEST(OAuthPieces, ChallengeOfAKnownVerifier) {
  // The expected challenge was computed apart from this code (SHA-256, then unpadded base64url).
  EXPECT_EQ(PkceChallenge("dBjftJeZ4CVP-mJ92IJlf4bKSXLLpOZYjPE2l3vZr1I"), "fWc44PeRFB0v7_q-RiYr4lSR2aXIApwZaxEnZQMSg6U");
}

TEST(OAuthPieces, RandomVerifiersAreUnreservedAndDiffer) {
  auto a = RandomUrlSafeText(32), b = RandomUrlSafeText(32);
  ASSERT_TRUE(a.ok() && b.ok());
  // 32 random bytes are 256 bits; at 6 bits a character, without padding, that takes 43
  // characters.
  EXPECT_EQ(a->size(), 43u);
  EXPECT_EQ(a->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
  EXPECT_NE(*a, *b);
}

TEST(OAuthPieces, FormRoundTripAndBase64Tails) {
  const std::vector<std::pair<std::string, std::string>> fields = {{"scope", "openid a/b c"}, {"s", "x&y=z%+~"}};
  const auto parsed = ParseForm(FormEncode(fields));
  EXPECT_EQ(parsed.at("scope"), "openid a/b c");
  EXPECT_EQ(parsed.at("s"), "x&y=z%+~");
  // A plus sign reads as a space, an escape with bad hex digits stays as written, and a field
  // without an equals sign does not upset the others.
  EXPECT_EQ(ParseForm("a=1+2&b=%41%zz&c").at("a"), "1 2");
  EXPECT_EQ(ParseForm("a=1+2&b=%41%zz&c").at("b"), "A%zz");
  // The tails cover one, two and no bytes left over. The last case needs the URL alphabet: ff fe
  // splits into the 6-bit values 63, 63 and 56, which give "__4", where plain base64 would write
  // slashes.
  for (auto [in, out] : {std::pair{"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xff\xfe", "__4"}})
    EXPECT_EQ(Base64Url(in), out) << in;
}

TEST(OAuthPieces, OnlyHttpsOrTheLoopbackAddressIsRequested) {
  const std::pair<const char*, bool> cases[] = {
      {"https://oauth2.googleapis.com/token", true}, {"http://127.0.0.1:8080/token", true},
      {"http://127.0.0.1/x", true},                  {"http://127.0.0.1.example.org/token", false},
      {"http://localhost:80/token", false},          {"http://oauth2.googleapis.com/token", false},
      {"ftp://127.0.0.1/x", false},                  {"https://", false}};
  for (auto [url, allowed] : cases) EXPECT_EQ(RestClient::AddressAllowed(url), allowed) << url;
}

class CloudAccountTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(testing::MakeSelfSignedCertificate(dir.File("cert.pem"), dir.File("key.pem"), 7));
    stand = std::make_unique<OAuthStandIn>(dir.File("cert.pem"), dir.File("key.pem"));
    Configure("");
  }
  void TearDown() override {
    CloudAccount::Configure({}, "");
    CloudAccount::SetSignInTimeoutSeconds(300);
    HttpConnection::SetTimeouts({});
    stand.reset();
    GameFixture::TearDown();
  }
  void Configure(const std::string& secret) {
    stand->expectedSecret = secret;
    CloudAccount::Configure({OAuthStandIn::kClientId, secret, stand->Url("/auth"), stand->Url("/token"),
                             stand->Url("/userinfo"), dir.File("cert.pem")},
                            dir.path());
  }
  CloudAccount& account() { return CloudAccount::Get(); }
  // Runs frames, giving the network real time between them, until the condition holds.
  bool RunUntil(const std::function<bool()>& condition) {
    // The condition is tested before the first frame, so one that already holds costs nothing.
    // After 15 seconds the result is false, which callers turn into a failed assertion instead of
    // a hanging test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      account().WaitForActivity(20);
      Frames(1);
    }
    return true;
  }
  // Sends a GET of the stand-in's resource; the answer lands in `answer`.
  void SendThing(std::optional<RestResponse>& answer) {
    // The header holds a wrong token on purpose: a request that succeeds shows that the account
    // put its own in place. The callback keeps a reference, so the answer must outlive the
    // request.
    account().Send({"GET", stand->Url("/api/thing"), {{"Authorization", "Bearer caller's own"}}, ""},
                   [&answer](const RestResponse& r) { answer = r; });
  }
  // Plays the browser: requests the path of the loopback address (with the query), on another
  // thread (the game answers in its frames), and gives the status of the page it got.
  std::thread Browse(const std::string& target, int& status) {
    const std::string redirect = ParseForm(account().authorizationUrl().substr(account().authorizationUrl().find('?') + 1)).at("redirect_uri");
    const int port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
    // The port and target are copied into the thread, but the status is a reference: the caller's
    // variable must live until the join. A status of -1 means that no answer came at all.
    return std::thread([port, target, &status] {
      httplib::Client browser("127.0.0.1", port);
      browser.set_read_timeout(10, 0);
      auto res = browser.Get(target);
      status = res ? res->status : -1;
    });
  }
  std::map<std::string, std::string> AuthQuery() {
    const std::string& url = account().authorizationUrl();
    return ParseForm(url.substr(url.find('?') + 1));
  }
  // No log line holds a token, the code or the secret.
  void ExpectNoSecretLogged(const std::vector<std::string>& lines, const std::string& secret) {
    std::vector<std::string> secrets = stand->Issued();
    secrets.push_back(stand->refreshToken);
    secrets.push_back(OAuthStandIn::kCode);
    // An empty text is found in every line, so an empty secret would fail the check on any log.
    if (!secret.empty()) secrets.push_back(secret);
    for (const std::string& line : lines)
      for (const std::string& s : secrets) EXPECT_EQ(line.find(s), std::string::npos) << line;
  }

  engine::testing::TempDir dir;
  std::unique_ptr<OAuthStandIn> stand;
};

TEST_F(CloudAccountTest, BrowserSignInExchangesTheCodeWithTheVerifierOfItsChallenge) {
  // Both kinds of client take the same path. The sign-out at the top makes the second pass start
  // without the account the first one left.
  for (const std::string secret : {"", "stand-in-secret-d4"}) {
    SCOPED_TRACE("client secret '" + secret + "'");
    account().SignOut();
    Configure(secret);
    engine::Log::TakeCaptured();
    std::optional<std::pair<bool, std::string>> result;
    account().SignIn([&](bool ok, const std::string& why) { result.emplace(ok, why); });
    EXPECT_EQ(engine::Device::Get().lastOpenedUrl, account().authorizationUrl());
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(account().authorizationUrl().rfind(stand->Url("/auth") + "?", 0), 0u);
    auto q = AuthQuery();
    EXPECT_EQ(q["client_id"], OAuthStandIn::kClientId);
    EXPECT_EQ(q["response_type"], "code");
    EXPECT_EQ(q["code_challenge_method"], "S256");
    EXPECT_EQ(q["scope"], CloudAccount::kScopes);
    EXPECT_EQ(q["redirect_uri"].rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_GE(q["state"].size(), 16u);
    stand->expectedChallenge = q["code_challenge"];

    int page = 0;
    std::thread browser = Browse(std::string("/?code=") + OAuthStandIn::kCode + "&state=" + q["state"], page);
    // Frames must run before the join: the game answers the browser in its frames, so joining
    // first would block this thread until the browser's read timed out.
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    browser.join();
    EXPECT_EQ(page, 200);
    EXPECT_TRUE(result->first) << result->second;
    EXPECT_TRUE(account().IsSignedIn());
    // The subject comes from a further request to the user-info address, so it may still be empty
    // when the sign-in reports success.
    ASSERT_TRUE(RunUntil([&] { return !account().Subject().empty(); }));
    EXPECT_EQ(account().Subject(), OAuthStandIn::kSubject);
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems.
    EXPECT_EQ(stand->Problems(), std::vector<std::string>{});

    // The refresh token is kept for the next start, in a file of the user's alone.
    const std::string file = CloudAccount::TokenFilePath(dir.path());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Configuring again with the same directory acts as a restart. No frame runs before the
    // checks, so both the sign-in and the subject must come from what was stored.
    CloudAccount::Configure(CloudAccount::endpoints(), dir.path());
    EXPECT_TRUE(account().IsSignedIn());
    EXPECT_EQ(account().Subject(), OAuthStandIn::kSubject);
    ExpectNoSecretLogged(engine::Log::TakeCaptured(), secret);
  }
}

TEST_F(CloudAccountTest, BrowserAnswersThatDoNotSignInAreRefused) {
  // The first two answers carry a code but a wrong or absent state, and the state is what gets
  // reported. The other two have the right state, so they reach the checks for an error and for a
  // missing code.
  const std::pair<const char*, const char*> cases[] = {
      {"code=stand-in-code-7f3a&state=not-the-state", "state does not match"},
      {"code=stand-in-code-7f3a", "state does not match"},
      {"error=access_denied&state={state}", "not granted (access_denied)"},
      {"state={state}", "no authorisation code"},
  };
  for (auto [query, why] : cases) {
    SCOPED_TRACE(query);
    std::optional<std::pair<bool, std::string>> result;
    account().SignIn([&](bool ok, const std::string& w) { result.emplace(ok, w); });
    std::string q = query;
    // The state belongs to the sign-in just started, so it can be filled in only now; 7 is the
    // length of the placeholder.
    if (auto at = q.find("{state}"); at != std::string::npos) q.replace(at, 7, AuthQuery()["state"]);
    int page = 0;
    std::thread browser = Browse("/?" + q, page);
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    browser.join();
    EXPECT_EQ(page, 400);
    EXPECT_FALSE(result->first);
    EXPECT_NE(result->second.find(why), std::string::npos) << result->second;
    EXPECT_FALSE(account().IsSignedIn());
    EXPECT_TRUE(LogContains("sign-in refused"));
  }
  // Counted over all four cases: a refused answer must never lead to a token exchange or leave a
  // file behind.
  EXPECT_EQ(stand->tokenRequests(), 0);
  EXPECT_FALSE(engine::FileExists(CloudAccount::TokenFilePath(dir.path())));
}

TEST_F(CloudAccountTest, OtherPathsLeaveTheListenerWaitingUntilItsTimeOut) {
  // Half a second keeps the test short, as it has to wait for the sign-in to run out.
  CloudAccount::SetSignInTimeoutSeconds(0.5);
  std::optional<std::pair<bool, std::string>> result;
  account().SignIn([&](bool ok, const std::string& w) { result.emplace(ok, w); });
  const std::string state = AuthQuery()["state"];
  int icon = 0;
  // The code and state would both do for a sign-in, so the path alone is the reason for the 404.
  // Browsers ask for such an icon unbidden, and that must not use up the listener.
  std::thread browser = Browse("/favicon.ico?code=stand-in-code-7f3a&state=" + state, icon);
  ASSERT_TRUE(RunUntil([&] { return icon != 0 || result.has_value(); }));
  browser.join();
  EXPECT_EQ(icon, 404);
  ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(result->first);
  EXPECT_NE(result->second.find("did not come back in time"), std::string::npos) << result->second;
  EXPECT_EQ(stand->tokenRequests(), 0);
}

TEST_F(CloudAccountTest, AnExpiredAccessTokenIsRefreshedBeforeTheNextRequest) {
  // Lifetime of the tokens handed out -> token requests for two requests one after the other.
  const std::pair<int, int> cases[] = {{3600, 1}, {30, 2}};
  for (auto [lifetime, refreshes] : cases) {
    SCOPED_TRACE(lifetime);
    const int before = stand->tokenRequests();
    stand->expiresIn = lifetime;
    // Without a user-info address: the subject's own request would take a token too.
    CloudAccount::Configure({OAuthStandIn::kClientId, "", "", stand->Url("/token"), "", dir.File("cert.pem")},
                            dir.path());
    // Signs in without a browser. The token of an earlier case must not be carried over here: one
    // good for 3600 seconds would still serve, and the second case would count too few token
    // requests.
    account().UseRefreshToken(stand->refreshToken);
    for (int i = 0; i < 2; ++i) {
      std::optional<RestResponse> answer;
      SendThing(answer);
      ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }));
      EXPECT_TRUE(answer->ok()) << answer->status << " " << answer->error;
      EXPECT_EQ(answer->body, "thing-body");
      // Each request carried the newest token, not the caller's own header.
      EXPECT_EQ(stand->ApiTokens().back(), stand->Issued().back());
    }
    EXPECT_EQ(stand->tokenRequests() - before, refreshes);
  }
  EXPECT_EQ(stand->Problems(), std::vector<std::string>{});
  ExpectNoSecretLogged(engine::Log::TakeCaptured(), "");
}

TEST_F(CloudAccountTest, ARequestRefusedWith401IsRefreshedAndSentOnceMore) {
  struct Case {
    OAuthStandIn::ApiMode mode;
    long status;
  };
  // RejectOnce goes 401, refresh, resend, 200. RejectAlways gets a second 401, which is handed to
  // the caller instead of starting another round, so a server that always refuses cannot cause an
  // endless loop.
  for (Case c : {Case{OAuthStandIn::ApiMode::RejectOnce, 200}, Case{OAuthStandIn::ApiMode::RejectAlways, 401}}) {
    SCOPED_TRACE(c.status);
    account().UseRefreshToken(stand->refreshToken);
    stand->apiMode = c.mode;
    const int tokens = stand->tokenRequests(), calls = stand->apiRequests();
    std::optional<RestResponse> answer;
    SendThing(answer);
    ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(stand->apiRequests() - calls, 2) << "one resend, no more";
    EXPECT_EQ(stand->tokenRequests() - tokens, 2) << "the first token, and one after the 401";
    const auto sent = stand->ApiTokens();
    EXPECT_NE(sent[sent.size() - 2], sent.back()) << "the resend carries the new token";
    // Fresh stand-in counters for the second case: the first request of RejectOnce is refused.
    stand = std::make_unique<OAuthStandIn>(dir.File("cert.pem"), dir.File("key.pem"));
    Configure("");
  }
}

TEST_F(CloudAccountTest, ARefreshThatFailsFailsTheRequestAndOnlyAnInvalidGrantSignsOut) {
  using M = OAuthStandIn::TokenMode;
  struct Case {
    M mode;
    const char* error;
    bool stillSignedIn;
  };
  // An invalid grant means the refresh token itself is no longer accepted, so keeping it is
  // pointless. The other answers may come from a passing fault or a wrong setting, so the account
  // and its file stay for a later try.
  const Case cases[] = {{M::InvalidGrant, "signed out", false},
                        {M::BadRequest, "HTTP status 400 (invalid_request)", true},
                        {M::Unauthorized, "HTTP status 401 (invalid_client)", true},
                        {M::ServerError, "HTTP status 500", true},
                        {M::Garbage, "holds no access token", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Signs in anew for each case, since the invalid grant before it has removed both the account
    // and the file.
    account().UseRefreshToken(stand->refreshToken);
    stand->tokenMode = c.mode;
    const int calls = stand->apiRequests();
    std::optional<RestResponse> answer;
    SendThing(answer);
    ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->ok());
    EXPECT_NE(answer->error.find(c.error), std::string::npos) << answer->error;
    EXPECT_EQ(stand->apiRequests(), calls) << "nothing is sent without a token";
    EXPECT_EQ(account().IsSignedIn(), c.stillSignedIn);
    EXPECT_EQ(engine::FileExists(CloudAccount::TokenFilePath(dir.path())), c.stillSignedIn);
  }
  ExpectNoSecretLogged(engine::Log::TakeCaptured(), "");
}

TEST_F(CloudAccountTest, AStalledTokenEndpointDoesNotHoldTheFrames) {
  // Short limits let the held request fail well within the 15 seconds that RunUntil allows.
  HttpConnection::SetTimeouts({1, 2});
  account().UseRefreshToken(stand->refreshToken);
  stand->tokenMode = OAuthStandIn::TokenMode::Stall;
  std::optional<RestResponse> answer;
  SendThing(answer);
  ASSERT_TRUE(RunUntil([&] { return stand->tokenRequests() == 1; }));
  // The token request is held by the stand-in; frames go on meanwhile and the answer waits.
  const int64_t frame = world->frameCount();
  Frames(30);
  EXPECT_EQ(world->frameCount(), frame + 30);
  EXPECT_FALSE(answer.has_value());
  ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }));
  EXPECT_FALSE(answer->ok());
  EXPECT_NE(answer->error.find("refreshed"), std::string::npos) << answer->error;
  EXPECT_TRUE(account().IsSignedIn()) << "a time-out is no reason to forget the account";
}

TEST_F(CloudAccountTest, CallbacksRunInALaterFrameAndSignOutForgetsTheFile) {
  std::optional<RestResponse> answer;
  SendThing(answer);
  EXPECT_FALSE(answer.has_value()) << "never inside Send";
  // One frame is enough, as this failure needs no network. Since even an immediate failure is put
  // off, a caller can finish its own work after Send before the callback runs.
  Frames(1);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->error, "not signed in");

  account().UseRefreshToken(stand->refreshToken);
  ASSERT_TRUE(engine::FileExists(CloudAccount::TokenFilePath(dir.path())));
  account().SignOut();
  EXPECT_FALSE(account().IsSignedIn());
  EXPECT_FALSE(engine::FileExists(CloudAccount::TokenFilePath(dir.path())));
  // Reading the directory again shows that the sign-out holds across a restart and not just in
  // memory.
  CloudAccount::Configure(CloudAccount::endpoints(), dir.path());
  EXPECT_FALSE(account().IsSignedIn());
}

TEST_F(CloudAccountTest, PlainHttpToAnotherHostIsNeverSent) {
  account().UseRefreshToken(stand->refreshToken);
  // The account stays signed in through the stored file, so the request gets as far as needing a
  // token. The token address is then refused, and the caller hears of it although the resource's
  // own address was acceptable.
  CloudAccount::Configure({OAuthStandIn::kClientId, "", "", "http://oauth.example.org/token", "", ""}, dir.path());
  std::optional<RestResponse> answer;
  account().Send({"GET", stand->Url("/api/thing"), {}, ""}, [&](const RestResponse& r) { answer = r; });
  ASSERT_TRUE(RunUntil([&] { return answer.has_value(); }));
  EXPECT_NE(answer->error.find("only https"), std::string::npos) << answer->error;
  EXPECT_EQ(stand->tokenRequests(), 0);
}

}  // namespace
}  // namespace fw
