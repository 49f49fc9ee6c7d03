#pragma once
// A stand-in of the cloud services the player's account reaches, on 127.0.0.1 over plain HTTP
// (which the game's REST client allows for this address only), for the driver and the tests:
//   POST /token                                          an access token for any refresh token
//   GET  /userinfo                                       {"sub": subject}
//   POST /games/v1/leaderboards/{id}/scores?score=N      the score recorded, a score response
//   GET  /drive/v3/files?...q=name = '...'               the files of that name, oldest first
//   POST /upload/drive/v3/files?uploadType=multipart     a new file from the metadata and content parts
//   PATCH /upload/drive/v3/files/{id}?uploadType=...     the file's content (and app properties) replaced
//   GET  /drive/v3/files/{id}?alt=media                  the file's content
// Each request is recorded. A request whose path starts with a prefix given to Fail is answered
// as told instead: an HTTP status with a short JSON error, a body that is no JSON ("garbage"), or
// no answer until the stand-in stops ("stall"). One request per connection.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace fw::app {

class CloudStandIn {
 public:
  struct Request {
    std::string method, path, query;  // query: the raw text after '?', percent-encoded as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };
  struct File {
    std::string id, name, content;
    std::map<std::string, std::string> appProperties;
  };
  // How a request is answered: `status` 0 stalls, -1 answers garbage with 200.
  struct Failure {
    std::string pathPrefix;
    int status = 0;
  };

  static engine::Result<std::unique_ptr<CloudStandIn>> Start();
  ~CloudStandIn();
  CloudStandIn(const CloudStandIn&) = delete;
  CloudStandIn& operator=(const CloudStandIn&) = delete;

  // "http://127.0.0.1:PORT" (the base of every path above).
  std::string Url() const;
  // From now on requests under `pathPrefix` are answered with `status` (0: stalled, -1: garbage).
  void Fail(const std::string& pathPrefix, int status);
  // Every request answered as the service would again.
  void Heal();
  // The subject the user info names.
  void SetSubject(const std::string& subject);
  // A file put straight into the application-data folder.
  void AddFile(const File& file);

  std::vector<Request> requests() const;
  std::vector<Request> TakeRequests();
  std::vector<File> files() const;
  // The scores recorded, "LEADERBOARD SCORE" each, oldest first.
  std::vector<std::string> scores() const;

 private:
  CloudStandIn() = default;
  void Serve();
  // The answer to one request: status, content type and body; false: stall.
  bool Answer(const Request& r, int& status, std::string& type, std::string& body);

  int listenFd_ = -1;
  int wakeFd_ = -1;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex m_;
  std::vector<Request> requests_;
  std::vector<Failure> failures_;
  std::vector<File> files_;
  std::vector<std::string> scores_;
  std::string subject_ = "standin-subject";
  int64_t nextId_ = 1;
};

}  // namespace fw::app
