#pragma once
// A stand-in of the cloud drive's files endpoints and of the account's token and user-info
// endpoints, on 127.0.0.1 over TLS, for the driver and the tests. It keeps the files of one application-data
// folder in memory and checks every request it gets against what the drive expects of it: the
// method, the path, the query parameters, the Bearer token it issued, the content type and, for
// an upload, the multipart body (a JSON metadata part with the name, the parent "appDataFolder"
// and the MIME type, then the content). A request that breaks a rule is answered 400 and the
// broken rule is kept (`Problems`), so a test sees exactly what was wrong.
//
// Each step can be told how to answer: as the drive would (`Ok`), with 401, 403, 404 or 500, not
// at all until the stand-in stops (`Stall`), or with a body that is no answer of the drive
// (`Garbage`; for a download, bytes that are no backup).
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace fw::app {

class DriveStandIn {
 public:
  enum class Step { Token, List, Create, Update, Download };
  enum class Answer { Ok, Unauthorized, Forbidden, NotFound, ServerError, Stall, Garbage };
  // "token", "list", ... and "ok", "401", "403", "404", "500", "stall", "garbage"; false for
  // another word.
  static bool ParseStep(const std::string& word, Step& step);
  static bool ParseAnswer(const std::string& word, Answer& answer);

  struct File {
    std::string id, name, mimeType, content;
    std::map<std::string, std::string> appProperties;
  };

  // Listens on a free port of 127.0.0.1 with a certificate authority and server certificate kept
  // in `certDir` (made there when missing).
  static engine::Result<std::unique_ptr<DriveStandIn>> Start(const std::string& certDir);
  // Wakes the stalled requests, closes every connection and stops.
  ~DriveStandIn();
  DriveStandIn(const DriveStandIn&) = delete;
  DriveStandIn& operator=(const DriveStandIn&) = delete;

  // "https://127.0.0.1:PORT": the base of the files and upload addresses.
  std::string Url() const;
  // The account's token and user-info endpoints (the subject is "stand-in-subject").
  std::string TokenUrl() const { return Url() + "/token"; }
  std::string UserInfoUrl() const { return Url() + "/userinfo"; }
  const std::string& caFile() const { return caFile_; }

  void SetAnswer(Step step, Answer answer);
  // Adds a file of the application-data folder; returns its id.
  std::string Put(const std::string& name, const std::string& content);
  std::vector<File> Files() const;
  // Empties the folder.
  void Clear();
  // Each request to the files endpoints as "METHOD PATH", in the order they came (the query is
  // left out; the account's token and user-info requests are not counted).
  std::vector<std::string> Requests() const;
  // The rules broken by requests, one text each.
  std::vector<std::string> Problems() const;

 private:
  struct Connection;
  struct Reply {
    int status = 200;
    std::string contentType = "application/json; charset=UTF-8";
    std::string body;
  };
  struct Request {
    std::string method, target, path, authorization, contentType, body;
    std::map<std::string, std::string> query;
  };

  DriveStandIn() = default;
  void Accept();
  void Serve(std::shared_ptr<Connection> connection);
  // The reply to one request; `stall` is set when it must not be answered.
  Reply Handle(const Request& request, bool& stall);
  Reply Token(const Request& request);
  Reply UserInfo(const Request& request);
  Reply List(const Request& request);
  Reply Create(const Request& request);
  Reply Update(const Request& request, const std::string& id);
  Reply Download(const Request& request, const std::string& id);
  // A 400 that keeps `problem`.
  Reply Refuse(const std::string& problem);
  static std::string FileJson(const File& file);
  // The metadata and content of a multipart/related upload; false (and `problem`) when it is not one.
  static bool ReadMultipart(const Request& request, std::string& metadata, std::string& content,
                            std::string& problem);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string caFile_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<Step, Answer> answers_;
  std::vector<File> files_;
  int nextId_ = 1;
  int nextToken_ = 1;
  std::vector<std::string> tokens_;  // access tokens issued
  std::vector<std::string> requests_;
  std::vector<std::string> problems_;
  std::thread acceptor_;
  std::vector<std::shared_ptr<Connection>> connections_;
};

}  // namespace fw::app
