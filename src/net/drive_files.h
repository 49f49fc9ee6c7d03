#pragma once
// DriveFiles: the few calls of the cloud drive's files resource (REST v3) that the game needs, all
// in the application-data folder, which only the game can see:
//
//   List      GET   {api}/drive/v3/files?spaces=appDataFolder&q=name = '<name>'&fields=files(id,name,appProperties)
//   Create    POST  {upload}/upload/drive/v3/files?uploadType=multipart   (metadata part, content part)
//   Update    PATCH {upload}/upload/drive/v3/files/{id}?uploadType=media  (the content alone), or
//             ?uploadType=multipart with a metadata part when app properties are given
//   Download  GET   {api}/drive/v3/files/{id}?alt=media
//
// Requests go through a sender (the signed-in cloud account unless a test gives its own) and each
// answer comes back through `done` once, on the game thread. An answer counts as success only with
// a 2xx status and, where a file is expected, a body that reads as a file resource with an id;
// everything else is a failure whose `why` says what came back ("HTTP 403: ...", "transport: ...",
// "the answer is not a file list"). A file id is outside input: an id with characters other than
// A-Z, a-z, 0-9, '_' and '-' is refused before any request is made, and so is a name or app
// property that is not valid UTF-8 (JSON cannot carry it); `done` then reports the failure at
// once, inside the call.
//
// A DriveFiles may be destroyed while its requests are in flight; their `done` still runs.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "net/cloud_account.h"

namespace fw {

struct DriveFile {
  std::string id, name;
  std::map<std::string, std::string> appProperties;
};

// Hands one request over and reports its answer later.
using RestSender = std::function<void(RestRequest, std::function<void(const RestResponse&)>)>;

class DriveFiles {
 public:
  using Properties = std::map<std::string, std::string>;
  using ListDone = std::function<void(bool ok, std::vector<DriveFile> files, std::string why)>;
  using FileDone = std::function<void(bool ok, DriveFile file, std::string why)>;
  using BytesDone = std::function<void(bool ok, std::string bytes, std::string why)>;

  // `apiBase` is the address before "/drive/v3/files", `uploadBase` the one before
  // "/upload/drive/v3/files" (a trailing '/' is dropped). Sends through the cloud account.
  DriveFiles(std::string apiBase, std::string uploadBase);
  DriveFiles(std::string apiBase, std::string uploadBase, RestSender send);

  // The files of the application-data folder named `name`, in the drive's order.
  void List(const std::string& name, ListDone done);
  // A new file `name` in the application-data folder with the content `bytes`.
  void Create(const std::string& name, const std::string& bytes, const Properties& appProperties, FileDone done);
  // Replaces the content of the file `fileId` (and sets the given app properties).
  void Update(const std::string& fileId, const std::string& bytes, const Properties& appProperties, FileDone done);
  // The content of the file `fileId`.
  void Download(const std::string& fileId, BytesDone done);

  // Whether `id` may stand in a request's path.
  static bool IsSafeFileId(const std::string& id);
  // `text` as a string of the drive's query language, quotes included: 'it\'s'.
  static std::string QueryString(const std::string& text);
  // Percent-encoding of a query parameter's value: all but A-Z a-z 0-9 - . _ ~ and the quote.
  static std::string EncodeQueryValue(const std::string& text);
  // A multipart/related body of a JSON metadata part and an octet-stream content part, with a
  // boundary that does not occur in either; `boundary` receives it.
  static std::string MultipartBody(const std::string& metadataJson, const std::string& content, std::string& boundary);

 private:
  std::string api_, upload_;
  RestSender send_;
};

}  // namespace fw
