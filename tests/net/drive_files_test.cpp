/*
 * Checks the requests that the drive client builds and how it reads the answers, without a
 * network. Each test hands the client a FakeDrive's sender, which records the request and holds
 * its callback. The request tests inspect what was recorded, taking multipart bodies apart with
 * BoundaryOf and Parts, while the answer tests call Answer to supply a status, body and transport
 * error and look at what the client reports. The FakeDrive must outlive the client, as the sender
 * points back to it.
 */
#include "net/drive_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace fw {
namespace {

using nlohmann::json;

// A sender that keeps each request and answers it when the test says so.
struct FakeDrive {
  std::vector<RestRequest> sent;
  // Callbacks not yet answered, oldest first; Answer takes from the front, so answers go out in
  // the order of the requests.
  std::vector<std::function<void(const RestResponse&)>> pending;
  RestSender Sender() {
    // Nothing is answered here, so a report that comes without a call to Answer was made by the
    // client itself.
    return [this](RestRequest r, std::function<void(const RestResponse&)> done) {
      sent.push_back(std::move(r));
      pending.push_back(std::move(done));
    };
  }
  void Answer(long status, std::string body, std::string error = "") {
    ASSERT_FALSE(pending.empty());
    // The callback is taken out of the list before it runs, so it may send another request, which
    // adds to the same list.
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    done(RestResponse{status, std::move(body), std::move(error)});
  }
};

// Names are compared exactly, case included, and the first match wins. A missing header gives the
// same empty text as an empty one, which the tests use to mean that no header is expected.
std::string Header(const RestRequest& r, const std::string& name) {
  for (const auto& [key, value] : r.headers)
    if (key == name) return value;
  return "";
}

// The parts of a multipart/related body, each as (its headers, its content); empty when the body
// does not have the shape the drive reads.
std::vector<std::pair<std::string, std::string>> Parts(const std::string& body, const std::string& boundary) {
  std::vector<std::pair<std::string, std::string>> parts;
  // For the boundary B, a part opens with "--B" and a line break and the body closes with "--B--"
  // and a line break. The line break in the opening text keeps the closing line from being taken
  // for another part.
  const std::string open = "--" + boundary + "\r\n";
  const std::string close = "--" + boundary + "--\r\n";
  size_t at = 0;
  while (body.compare(at, open.size(), open) == 0) {
    at += open.size();
    const size_t headersEnd = body.find("\r\n\r\n", at);
    if (headersEnd == std::string::npos) return {};
    // The content ends at the first line break followed by the boundary, whatever it held before
    // that. Content that contained the boundary itself would be cut short here, so the client has
    // to choose one that does not occur in it.
    const size_t next = body.find("\r\n--" + boundary, headersEnd + 4);
    if (next == std::string::npos) return {};
    parts.emplace_back(body.substr(at, headersEnd - at), body.substr(headersEnd + 4, next - headersEnd - 4));
    // Skips the two characters of the line break, which belong to the delimiter and not to the
    // content, and lands on the dashes that the loop compares next.
    at = next + 2;
  }
  // The whole rest must equal the closing line, so a body that is cut off or has bytes after its
  // end counts as malformed.
  if (body.compare(at, std::string::npos, close) != 0) return {};
  return parts;
}

// Empty for any other content type, so a caller can tell from it whether the request was
// multipart.
std::string BoundaryOf(const RestRequest& r) {
  const std::string type = Header(r, "Content-Type");
  const std::string prefix = "multipart/related; boundary=";
  return type.rfind(prefix, 0) == 0 ? type.substr(prefix.size()) : "";
}

TEST(DriveFilesRequestTest, EachCallSendsTheDrivesRequest) {
  struct Case {
    const char* what;
    std::function<void(DriveFiles&)> call;
    const char* method;
    const char* url;
    const char* contentType;  // "multipart" for a multipart body
  };
  // The quoted name passes through two escapes: first a backslash goes before each quote and
  // backslash for the query language, then the text is percent-encoded. So it's becomes it\'s and
  // then it%5C's, and the ampersand and equals sign become %26 and %3D, which keeps them from
  // starting a new URL parameter. An update switches from a plain media upload to multipart once
  // there are properties to send.
  const std::vector<Case> cases = {
      {"list", [](DriveFiles& d) { d.List("fernwick_player.dat", [](bool, auto, auto) {}); }, "GET",
       "https://api.test/drive/v3/files?spaces=appDataFolder&q=name%20%3D%20'fernwick_player.dat'"
       "&fields=files(id,name,appProperties)",
       ""},
      {"list of a name with a quote, a backslash and an ampersand",
       [](DriveFiles& d) { d.List("it's a\\b&c=d", [](bool, auto, auto) {}); }, "GET",
       "https://api.test/drive/v3/files?spaces=appDataFolder&q=name%20%3D%20'it%5C's%20a%5C%5Cb%26c%3Dd'"
       "&fields=files(id,name,appProperties)",
       ""},
      {"create", [](DriveFiles& d) { d.Create("fernwick_player.dat", "abc", {}, [](bool, auto, auto) {}); }, "POST",
       "https://up.test/upload/drive/v3/files?uploadType=multipart", "multipart"},
      {"update of the content", [](DriveFiles& d) { d.Update("A1_b-2", "abc", {}, [](bool, auto, auto) {}); },
       "PATCH", "https://up.test/upload/drive/v3/files/A1_b-2?uploadType=media", "application/octet-stream"},
      {"update with properties",
       [](DriveFiles& d) { d.Update("A1_b-2", "abc", {{"k", "v"}}, [](bool, auto, auto) {}); }, "PATCH",
       "https://up.test/upload/drive/v3/files/A1_b-2?uploadType=multipart", "multipart"},
      {"download", [](DriveFiles& d) { d.Download("A1_b-2", [](bool, auto, auto) {}); }, "GET",
       "https://api.test/drive/v3/files/A1_b-2?alt=media", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDrive fake;
    // Trailing slashes of the bases are not doubled.
    DriveFiles drive("https://api.test/", "https://up.test", fake.Sender());
    c.call(drive);
    // The callbacks are empty because no answer is given; the request is complete as soon as the
    // call returns.
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0].method, c.method);
    EXPECT_EQ(fake.sent[0].url, c.url);
    if (std::string(c.contentType) == "multipart") {
      EXPECT_NE(BoundaryOf(fake.sent[0]), "");
    } else {
      EXPECT_EQ(Header(fake.sent[0], "Content-Type"), c.contentType);
    }
    if (std::string(c.method) == "GET") { EXPECT_EQ(fake.sent[0].body, ""); }
    if (std::string(c.contentType) == "application/octet-stream") { EXPECT_EQ(fake.sent[0].body, "abc"); }
  }
}

TEST(DriveFilesRequestTest, CreateSendsMetadataAndContentAsTwoParts) {
  // Content that holds line breaks, NUL bytes and text that looks like a boundary.
  const std::string content = std::string("--fernwick_\r\n\0\x01\xff", 16) + "--fernwick_abc--\r\n";
  // The content's first piece is built with its length, 16, because a NUL byte would otherwise end
  // it. The pass without properties shows that the field is left out, not sent empty.
  for (const DriveFiles::Properties& props : {DriveFiles::Properties{}, DriveFiles::Properties{{"device", "x"}}}) {
    FakeDrive fake;
    DriveFiles drive("https://api.test", "https://up.test", fake.Sender());
    drive.Create("fernwick_player.dat", content, props, [](bool, auto, auto) {});
    ASSERT_EQ(fake.sent.size(), 1u);
    const std::string boundary = BoundaryOf(fake.sent[0]);
    ASSERT_FALSE(boundary.empty());
    // The content imitates the boundary's style on purpose, so this holds only when the boundary
    // as a whole differs from it.
    EXPECT_EQ(content.find(boundary), std::string::npos);
    const auto parts = Parts(fake.sent[0].body, boundary);
    ASSERT_EQ(parts.size(), 2u) << fake.sent[0].body;
    EXPECT_NE(parts[0].first.find("Content-Type: application/json"), std::string::npos);
    // The last argument turns exceptions off: bad JSON gives a discarded value and so a failed
    // comparison, not an aborted test.
    const json metadata = json::parse(parts[0].second, nullptr, false);
    EXPECT_EQ(metadata["name"], "fernwick_player.dat");
    // Puts the file into the application's own data folder, the same space that List searches; a
    // file created elsewhere would not be found again.
    EXPECT_EQ(metadata["parents"], json::array({"appDataFolder"}));
    EXPECT_EQ(metadata["mimeType"], "application/octet-stream");
    if (props.empty()) {
      EXPECT_FALSE(metadata.contains("appProperties"));
    } else {
      EXPECT_EQ(metadata["appProperties"], json({{"device", "x"}}));
    }
    EXPECT_EQ(parts[1].first, "Content-Type: application/octet-stream");
    EXPECT_EQ(parts[1].second, content);
  }
}

TEST(DriveFilesRequestTest, UpdateWithPropertiesSendsThemAsMetadata) {
  FakeDrive fake;
  DriveFiles drive("https://api.test", "https://up.test", fake.Sender());
  drive.Update("id1", "bytes", {{"a", "1"}, {"b", "2"}}, [](bool, auto, auto) {});
  ASSERT_EQ(fake.sent.size(), 1u);
  const auto parts = Parts(fake.sent[0].body, BoundaryOf(fake.sent[0]));
  ASSERT_EQ(parts.size(), 2u);
  // The comparison covers the whole object, so an update must send no name or parent that could
  // rename or move the file.
  EXPECT_EQ(json::parse(parts[0].second, nullptr, false), json({{"appProperties", {{"a", "1"}, {"b", "2"}}}}));
  EXPECT_EQ(parts[1].second, "bytes");
}

TEST(DriveFilesRequestTest, IdsThatAreNoDriveIdsAreRefusedWithoutARequest) {
  // An id becomes a part of the URL's path, so a slash, question mark, hash or percent sign would
  // change which address is asked. An empty id would leave no file in the path at all.
  for (const char* id : {"", "../x", "a/b", "a?alt=media", "a b", "%2e%2e", "a\nb", "id#frag", "é"}) {
    SCOPED_TRACE(id);
    FakeDrive fake;
    DriveFiles drive("https://api.test", "https://up.test", fake.Sender());
    int reports = 0;
    drive.Update(id, "x", {}, [&](bool ok, DriveFile, std::string why) {
      ++reports;
      EXPECT_FALSE(ok);
      EXPECT_NE(why, "");
    });
    drive.Download(id, [&](bool ok, std::string, std::string) {
      ++reports;
      EXPECT_FALSE(ok);
    });
    // No answer was given, so both reports came from inside the calls. Callers must be ready for a
    // callback that runs before Update or Download returns.
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(fake.sent.empty());
  }
}

TEST(DriveFilesRequestTest, TextsThatAreNotUtf8AreRefusedWithoutARequest) {
  // In UTF-8 the byte e9 opens a sequence of three bytes, and here the text ends right after it.
  const std::string bad = "caf\xe9";  // Latin-1, not UTF-8
  FakeDrive fake;
  DriveFiles drive("https://api.test", "https://up.test", fake.Sender());
  std::vector<std::string> whys;
  auto done = [&](bool ok, DriveFile, std::string why) {
    EXPECT_FALSE(ok);
    whys.push_back(why);
  };
  // The four calls put the bad text into each place that ends up in the JSON metadata: the name, a
  // property's value, a property's key and an update's property. JSON text has to be UTF-8, and
  // the JSON library throws by default when asked to write anything else.
  drive.Create(bad, "x", {}, done);
  drive.Create("f", "x", {{"k", bad}}, done);
  drive.Create("f", "x", {{bad, "v"}}, done);
  drive.Update("id1", "x", {{"k", bad}}, done);
  EXPECT_EQ(whys.size(), 4u);
  for (const std::string& why : whys) EXPECT_NE(why.find("UTF-8"), std::string::npos) << why;
  EXPECT_TRUE(fake.sent.empty());
  // The content itself is bytes, not text: it goes as it is.
  drive.Create("caf\xc3\xa9", bad, {}, [](bool, DriveFile, std::string) {});
  ASSERT_EQ(fake.sent.size(), 1u);
  EXPECT_NE(fake.sent[0].body.find("\"name\":\"caf\xc3\xa9\""), std::string::npos);
}

TEST(DriveFilesAnswerTest, ListReadsTheFilesOrReportsWhy) {
  struct Case {
    long status;
    std::string body, error;
    // No value and an empty list are different: the second is a successful search that found
    // nothing.
    std::optional<std::vector<std::string>> ids;  // empty: a failure
    const char* why;                               // part of the failure's text
  };
  // A list keeps the server's order, b before a, and an answer without a files field counts as
  // empty. One bad entry refuses the whole list, so a caller never sees part of it. An error
  // message is added when the body has one in the expected place; otherwise the status stands
  // alone. Status 0 means that no HTTP answer came, so the transport's error is reported.
  const std::vector<Case> cases = {
      {200, R"({"files":[{"id":"b","name":"fernwick_player.dat"},{"id":"a","name":"fernwick_player.dat"}]})", "",
       std::vector<std::string>{"b", "a"}, ""},
      {200, R"({"files":[]})", "", std::vector<std::string>{}, ""},
      {200, R"({})", "", std::vector<std::string>{}, ""},
      {401, R"({"error":{"code":401,"message":"Invalid Credentials"}})", "", std::nullopt, "HTTP 401: Invalid Credentials"},
      {403, "", "", std::nullopt, "HTTP 403"},
      {404, "<html>", "", std::nullopt, "HTTP 404"},
      {500, R"({"error":"flat"})", "", std::nullopt, "HTTP 500"},
      {200, "garbage{", "", std::nullopt, "not a file list"},
      {200, R"({"files":{"id":"a"}})", "", std::nullopt, "not a file list"},
      {200, R"({"files":[{"name":"no id"}]})", "", std::nullopt, "not a file list"},
      {200, R"({"files":[{"id":7}]})", "", std::nullopt, "not a file list"},
      {200, R"({"files":[{"id":"a","appProperties":{"n":1}}]})", "", std::nullopt, "not a file list"},
      {0, "", "timed out", std::nullopt, "transport: timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + " " + std::to_string(c.status));
    FakeDrive fake;
    DriveFiles drive("https://api.test", "https://up.test", fake.Sender());
    std::optional<std::vector<std::string>> ids;
    // This start value contains none of the expected reasons, so a failure that is never reported
    // does not pass.
    std::string why = "not reported";
    drive.List("fernwick_player.dat", [&](bool ok, std::vector<DriveFile> files, std::string w) {
      why = w;
      if (!ok) return;
      // Creates the list even when there are no files, so that an empty success stays apart from a
      // failure.
      ids.emplace();
      for (const DriveFile& f : files) ids->push_back(f.id);
    });
    fake.Answer(c.status, c.body, c.error);
    EXPECT_EQ(ids, c.ids);
    // For the successes the expected text is empty and is found in anything, so there the
    // comparison of the ids alone decides.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(DriveFilesAnswerTest, CreateAndUpdateSucceedOnlyWithAFileResource) {
  struct Case {
    long status;
    std::string body;
    bool ok;
  };
  // Success takes both a 2xx status and a body with an id. A 200 without an id fails, since the
  // caller could not address the file later, and a 401 fails although its body looks like a file.
  const std::vector<Case> cases = {
      {200, R"({"id":"new1","name":"fernwick_player.dat","appProperties":{"k":"v"}})", true},
      {201, R"({"id":"new1"})", true},
      {200, "", false},
      {200, R"({"name":"no id"})", false},
      {401, R"({"id":"new1"})", false},
      {403, R"({"error":{"message":"The user's Drive storage quota has been exceeded."}})", false},
      {500, "", false},
  };
  for (bool update : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE((update ? "update " : "create ") + std::to_string(c.status) + " " + c.body);
      FakeDrive fake;
      DriveFiles drive("https://api.test", "https://up.test", fake.Sender());
      std::optional<bool> reported;
      DriveFile file;
      auto done = [&](bool ok, DriveFile f, std::string why) {
        reported = ok;
        file = f;
        // A reason is given exactly when the call failed, so it is never empty on a failure nor
        // left over on a success.
        EXPECT_EQ(why.empty(), ok) << why;
      };
      if (update) drive.Update("new1", "x", {}, done);
      else drive.Create("fernwick_player.dat", "x", {}, done);
      fake.Answer(c.status, c.body);
      // An optional without a value equals neither true nor false, so a callback that never ran
      // fails here even where a failure is expected.
      EXPECT_EQ(reported, c.ok);
      if (c.ok) { EXPECT_EQ(file.id, "new1"); }
      // Of the successful cases only the one with status 200 has properties in its body.
      if (c.ok && c.status == 200) { EXPECT_EQ(file.appProperties, (DriveFiles::Properties{{"k", "v"}})); }
    }
  }
}

TEST(DriveFilesAnswerTest, DownloadGivesTheBytesOfASuccessOnly) {
  for (const auto& [status, error, ok] : std::vector<std::tuple<long, std::string, bool>>{
           {200, "", true}, {404, "", false}, {500, "", false}, {0, "connection refused", false}}) {
    FakeDrive fake;
    DriveFiles drive("https://api.test", "https://up.test", fake.Sender());
    std::optional<std::string> bytes;
    drive.Download("f1", [&](bool good, std::string b, std::string) {
      if (good) bytes = b;
    });
    // Every case gets the same bytes, so the failures show that an error's body is not passed on
    // as the file's content. The length of 7 is needed because the first byte is NUL, which would
    // otherwise make the text empty.
    fake.Answer(status, std::string("\0\x01 body", 7), error);
    EXPECT_EQ(bytes.has_value(), ok) << status;
    if (ok) { EXPECT_EQ(*bytes, std::string("\0\x01 body", 7)); }
  }
}

}  // namespace
}  // namespace fw
