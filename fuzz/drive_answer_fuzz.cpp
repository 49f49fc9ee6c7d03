// Fuzzes the drive layer's reading of the drive's answers and its building of requests. The first
// byte picks the answer's status, the rest is its body (and, for the requests, a file name, an id
// and the content): a success reports files with ids only, a failure reports why, and every id
// that reaches a request's path is a drive id.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "net/drive_files.h"

using fw::fuzz::Require;

namespace {

bool AllowedInQuery(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '\'' || c == '%';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fw::fuzz::ForgetLogAfterInput forgetLog;
  if (size == 0) return 0;
  static const long statuses[] = {200, 201, 204, 400, 401, 403, 404, 500};
  const long status = statuses[data[0] % 8];
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<fw::RestRequest> sent;
  fw::DriveFiles drive("https://api.test", "https://up.test",
                       [&](fw::RestRequest r, std::function<void(const fw::RestResponse&)> done) {
                         sent.push_back(r);
                         done(fw::RestResponse{status, body, ""});
                       });
  drive.List("fernwick_player.dat", [&](bool ok, std::vector<fw::DriveFile> files, std::string why) {
    Require(ok == why.empty(), "a listing reports why exactly when it fails");
    Require(ok || files.empty(), "a failed listing has no files");
    Require(!ok || status / 100 == 2, "a listing succeeds with a success status only");
  });
  auto fileDone = [&](bool ok, fw::DriveFile file, std::string why) {
    Require(ok == why.empty(), "an upload reports why exactly when it fails");
    Require(!ok || (!file.id.empty() && status / 100 == 2), "a taken upload has a file id and a success status");
  };
  drive.Create("fernwick_player.dat", body, {{"k", body}}, fileDone);
  drive.Update(body, body, {}, fileDone);
  drive.Download(body, [&](bool ok, std::string, std::string why) {
    Require(ok == why.empty(), "a download reports why exactly when it fails");
  });
  for (const fw::RestRequest& r : sent) {
    const std::string_view url(r.url);
    const size_t files = url.find("/files/");
    if (files == std::string_view::npos) continue;
    const std::string_view id = url.substr(files + 7, url.find('?') - files - 7);
    Require(fw::DriveFiles::IsSafeFileId(std::string(id)), "only drive ids reach a request's path");
  }

  // The name as a query value: only unreserved characters, the quote and escapes.
  const std::string q = fw::DriveFiles::EncodeQueryValue(fw::DriveFiles::QueryString(body));
  for (char c : q) Require(AllowedInQuery(c), "a query value has no character that ends or splits it");
  return 0;
}
