#include "app/drive_stand_in.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/temp_dir.h"
#include "net/drive_files.h"
#include "net/rest_client.h"
#include "player/local_records.h"

namespace fw::app {
namespace {

// Leaves out the Content-Type header when none is given, and never adds the Authorization header.
// Callers add that themselves, so a test can also send a request with a missing or forged token.
RestRequest Req(std::string method, std::string url, std::string contentType = "", std::string body = "") {
  RestRequest r;
  r.method = std::move(method);
  r.url = std::move(url);
  if (!contentType.empty()) r.headers.emplace_back("Content-Type", std::move(contentType));
  r.body = std::move(body);
  return r;
}

// The drive layer over real HTTPS against the stand-in, with a token the stand-in issued.
class DriveStandInTest : public ::testing::Test {
 protected:
  // The order matters: the server needs the folder for its certificates, and Exchange needs the
  // running server for its CA file. Each ASSERT stops the setup before a failed step is used by
  // the next one.
  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    auto started = DriveStandIn::Start(dir.path() + "/certs");
    ASSERT_TRUE(started.ok()) << started.error();
    stand = std::move(*started);
    RestResponse token = Exchange(Req("POST", stand->TokenUrl(), "application/x-www-form-urlencoded",
                                      "grant_type=refresh_token&refresh_token=r1&client_id=c"));
    ASSERT_EQ(token.status, 200) << token.body;
    const size_t at = token.body.find("stand-in-access-");
    ASSERT_NE(at, std::string::npos);
    bearer = "Bearer " + token.body.substr(at, token.body.find('"', at) - at);
  }

  // One request through the game's REST client, waited for.
  RestResponse Exchange(RestRequest request) {
    // The callback fills this while WaitForActivity lets the client work. The loop gives up after
    // 2000 waits; the result then has status 0, which matches no status the tests expect, so a
    // lost answer fails the test instead of hanging it.
    std::optional<RestResponse> answer;
    client.Start(std::move(request), stand->caFile(), [&](const RestResponse& r) { answer = r; });
    for (int i = 0; i < 2000 && !answer; ++i) client.WaitForActivity(10);
    return answer.value_or(RestResponse{0, "", "no answer"});
  }
  // Sends synchronously: done is called before the sender returns, which is why the tests can
  // check results right after a drive call. The lambda holds this and reads bearer at each call,
  // so it must not outlive the fixture.
  RestSender Sender() {
    return [this](RestRequest r, std::function<void(const RestResponse&)> done) {
      r.headers.emplace_back("Authorization", bearer);
      done(Exchange(std::move(r)));
    };
  }

  // Members are destroyed in reverse order: the client goes before the server it talks to, and the
  // folder with the certificates goes last.
  engine::testing::TempDir dir;
  std::unique_ptr<DriveStandIn> stand;
  RestClient client;
  std::string bearer;
};

// One file goes through its whole life here: created, updated twice, listed and downloaded, with
// each step using the id from the first.
TEST_F(DriveStandInTest, TheDriveLayersRequestsKeepEveryRule) {
  DriveFiles drive(stand->Url(), stand->Url(), Sender());
  // Content with line breaks and NUL bytes, as a real backup has.
  const std::string content = Encode(FernwickPlayerData{});
  DriveFile created;
  drive.Create("fernwick_player.dat", content, {{"device", "desk"}}, [&](bool ok, DriveFile f, std::string why) {
    EXPECT_TRUE(ok) << why;
    created = f;
  });
  // The later calls build on this id, so an empty one ends the test here.
  ASSERT_FALSE(created.id.empty());
  EXPECT_EQ(created.appProperties.at("device"), "desk");
  bool updated = false;
  drive.Update(created.id, "second", {}, [&](bool ok, DriveFile, std::string why) {
    EXPECT_TRUE(ok) << why;
    updated = ok;
  });
  // The flag stays true only if the earlier update also succeeded. The properties are looked at
  // only after ok, since at() throws when the key is missing.
  drive.Update(created.id, "third", {{"device", "laptop"}}, [&](bool ok, DriveFile f, std::string) {
    updated = updated && ok && f.appProperties.at("device") == "laptop";
  });
  EXPECT_TRUE(updated);
  // A quote in a name is escaped as the query language wants and finds exactly that name.
  stand->Put("it's\\odd.dat", "x");
  // The last row asks for "it", the beginning of a stored name, and expects 0 files: the query
  // compares whole names.
  for (const auto& [name, count] : std::vector<std::pair<std::string, size_t>>{
           {"fernwick_player.dat", 1}, {"it's\\odd.dat", 1}, {"it", 0}}) {
    // Stays empty if the callback never runs, which differs from a list of 0 files, so the last
    // row cannot pass by accident.
    std::optional<size_t> found;
    drive.List(name, [&](bool ok, std::vector<DriveFile> files, std::string why) {
      EXPECT_TRUE(ok) << why;
      found = files.size();
    });
    EXPECT_EQ(found, count) << name;
  }
  std::string downloaded;
  drive.Download(created.id, [&](bool ok, std::string bytes, std::string) {
    if (ok) downloaded = bytes;
  });
  EXPECT_EQ(downloaded, "third");
  // Checked last so that it covers the requests of all the steps above.
  EXPECT_EQ(stand->Problems(), std::vector<std::string>{});
}

TEST_F(DriveStandInTest, RequestsThatBreakARuleAreRefusedAndNamed) {
  const std::string base = stand->Url();
  const std::string multipart = "multipart/related; boundary=b1";
  // Builds a well-formed two-part body, metadata first and content second, so that a case can
  // spoil just one of them.
  auto body = [](const std::string& metadata, const std::string& content) {
    return "--b1\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" + metadata +
           "\r\n--b1\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--b1--\r\n";
  };
  const std::string good = R"({"name":"f","parents":["appDataFolder"],"mimeType":"application/octet-stream"})";
  struct Case {
    const char* what;
    RestRequest request;
    const char* problem;
  };
  // Ends in the encoded form of "name = "; each case appends the quoted name. With 'it's' the
  // quote inside closes the name after "it" and leaves text over.
  const std::string list = base + "/drive/v3/files?spaces=appDataFolder&q=name%20%3D%20";
  const std::string create = base + "/upload/drive/v3/files?uploadType=multipart";
  const std::string update = base + "/upload/drive/v3/files/f1?uploadType=media";
  const std::string octets = "application/octet-stream";
  const std::vector<Case> cases = {
      {"list outside the folder",
       Req("GET", base + "/drive/v3/files?q=name%20%3D%20'f'&fields=files(id,name,appProperties)"), "list: query"},
      {"list with an unescaped quote", Req("GET", list + "'it's'&fields=files(id,name,appProperties)"),
       "list: q is not a name query"},
      {"list without the fields", Req("GET", list + "'f'"), "list: query"},
      {"create without parents",
       Req("POST", create, multipart, body(R"({"name":"f","mimeType":"application/octet-stream"})", "x")),
       "create: the parents"},
      {"create with another type",
       Req("POST", create, multipart, body(R"({"name":"f","parents":["appDataFolder"],"mimeType":"text/plain"})", "x")),
       "create: the MIME type"},
      {"create whose content holds the boundary", Req("POST", create, multipart, body(good, "a\r\n--b1 b")),
       "create: the content holds the boundary"},
      {"create with the parts swapped", Req("POST", create, multipart,
                                            "--b1\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n--b1\r\n"
                                            "Content-Type: application/json; charset=UTF-8\r\n\r\n" + good + "\r\n--b1--\r\n"),
       "create: the first part is no JSON part"},
      {"create as a media upload", Req("POST", base + "/upload/drive/v3/files?uploadType=media", octets, "x"),
       "create: query"},
      {"update with another type", Req("PATCH", update, "text/plain", "x"), "update: content type"},
      {"update with PUT", Req("PUT", update, octets, "x"), "update: method PUT"},
      {"download without alt=media", Req("GET", base + "/drive/v3/files/f1"), "download: query"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestRequest r = c.request;
    // With a valid token the refusal can only come from the broken rule: 400, not 401.
    r.headers.emplace_back("Authorization", bearer);
    EXPECT_EQ(Exchange(r).status, 400);
    ASSERT_FALSE(stand->Problems().empty());
    EXPECT_NE(stand->Problems().back().find(c.problem), std::string::npos) << stand->Problems().back();
  }
  // Without the token the stand-in issued: 401, as the drive answers.
  EXPECT_EQ(Exchange(Req("GET", base + "/drive/v3/files/f1?alt=media")).status, 401);
  RestRequest forged = Req("GET", base + "/drive/v3/files/f1?alt=media");
  forged.headers.emplace_back("Authorization", "Bearer forged");
  EXPECT_EQ(Exchange(forged).status, 401);
  // None of the refused creates may have left a file behind.
  EXPECT_TRUE(stand->Files().empty());
}

TEST_F(DriveStandInTest, EachStepAnswersAsItIsTold) {
  const std::string list =
      stand->Url() + "/drive/v3/files?spaces=appDataFolder&q=name%20%3D%20'f'&fields=files(id,name,appProperties)";
  for (const auto& [word, status] : std::vector<std::pair<std::string, long>>{
           {"401", 401}, {"403", 403}, {"404", 404}, {"500", 500}, {"garbage", 200}, {"ok", 200}}) {
    DriveStandIn::Answer answer;
    ASSERT_TRUE(DriveStandIn::ParseAnswer(word, answer));
    // Replaces the answer for the List step in each round; the server itself keeps running.
    stand->SetAnswer(DriveStandIn::Step::List, answer);
    RestRequest request = Req("GET", list);
    request.headers.emplace_back("Authorization", bearer);
    const RestResponse r = Exchange(request);
    EXPECT_EQ(r.status, status) << word;
    // The status alone cannot tell "garbage" from "ok", as both give 200. Only the real answer has
    // a "files" key in its body.
    EXPECT_EQ(r.body.find("\"files\"") != std::string::npos, word == "ok") << word << ": " << r.body;
  }
}

}  // namespace
}  // namespace fw::app
