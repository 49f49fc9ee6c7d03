#pragma once
// RestClient: the HTTPS requests of the cloud account and the services behind it (tokens, user
// info, files, leaderboards). libcurl's multi interface does the work, as in the game's transport:
// Start returns at once, Poll (once per frame) collects what has ended and runs each request's
// callback there, so a callback never runs inside Start and the frame loop never waits on the
// network.
//
// Every request ends: the transport's connect and whole-request time-outs apply. Certificates are
// always verified, against the system's authorities or the authority file given (the `ca_file`
// setting). Addresses must be https; plain http is accepted only for 127.0.0.1, where nothing
// leaves the machine. Only the method and the address without its query are logged: queries,
// headers and bodies may carry secrets.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fw {

struct RestRequest {
  std::string method;  // GET, POST, PATCH, PUT, DELETE
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct RestResponse {
  long status = 0;
  std::string body;
  std::string error;  // error: transport failure, empty otherwise
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

class RestClient {
 public:
  using Done = std::function<void(const RestResponse&)>;

  RestClient();
  ~RestClient();
  RestClient(const RestClient&) = delete;
  RestClient& operator=(const RestClient&) = delete;

  // Starts the request; `done` runs in a later Poll with the answer, or with `error` set when the
  // request could not be made (a refused address, no connection, a time-out, a reply too large).
  void Start(RestRequest request, const std::string& caFile, Done done);
  // Collects the requests that have ended and runs their callbacks (never blocks).
  void Poll();
  // Waits in real time, at most maxMilliseconds, for a request in flight to make progress, then
  // polls. Returns at once when nothing is in flight (for the driver and tests).
  void WaitForActivity(int maxMilliseconds);
  // Requests started and not yet answered (callbacks waiting for Poll included).
  size_t inFlight() const { return requests_.size() + ready_.size(); }
  // Drops every request without running its callback.
  void Cancel();

  // Whether the address may be requested: https, or http to 127.0.0.1.
  static bool AddressAllowed(const std::string& url);
  // The address without its query and fragment, for the log.
  static std::string LoggedAddress(const std::string& url);

 private:
  struct Request;
  static size_t WriteReply(char* data, size_t size, size_t count, void* user);

  void* multi_ = nullptr;  // CURLM*
  std::unordered_map<void*, std::unique_ptr<Request>> requests_;
  // Answers whose callbacks run in the next Poll (requests that could not start).
  std::vector<std::pair<Done, RestResponse>> ready_;
};

}  // namespace fw
