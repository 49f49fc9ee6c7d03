/*
 * Runs HTTP requests on one libcurl multi handle, driven by whoever calls Start and Poll. Start
 * checks the address, builds an easy handle and keeps the request in requests_ under that handle;
 * one that cannot start leaves an error answer in ready_ instead. Poll gathers both kinds of
 * outcome into one list and then runs the callbacks, so callers handle them alike. Cancel empties
 * both containers without calling back.
 */
#include "net/rest_client.h"

#include <curl/curl.h>

#include <exception>
#include <mutex>

#include "base/log.h"
#include "net/http_connection.h"

namespace fw {

using engine::Log;

namespace {

// Replies larger than this are refused rather than held in memory (a backup file is a few
// kilobytes; a page of a listing less).
constexpr size_t kMaxReplyBytes = 32 * 1024 * 1024;

// Rounds to the nearest millisecond: 1.2346 s gives 1234.6 + 0.5, cut to 1235. Anything under half
// a millisecond becomes 0, which libcurl takes for the whole request as no time limit.
long Milliseconds(double seconds) { return static_cast<long>(seconds * 1000 + 0.5); }

// Every RestClient calls this, but libcurl's global set-up runs once per process.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Exceptions stop here, so one failing callback does not keep Poll from running the others.
void RunDone(const RestClient::Done& done, const RestResponse& response) {
  if (!done) return;
  try {
    done(response);
  } catch (const std::exception& e) {
    Log::Error(std::string("RestClient : a request's callback failed: ") + e.what());
  } catch (...) {
    Log::Error("RestClient : a request's callback failed");
  }
}

}  // namespace

// libcurl holds raw pointers into this object (reply target, error buffer, body), so it lives
// behind a unique_ptr and its address stays put when the map changes.
struct RestClient::Request {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  RestRequest request;
  std::string reply;
  Done done;
  bool tooLarge = false;
  char error[CURL_ERROR_SIZE] = {};

  // The easy handle goes first because it still refers to the header list. One that was added to
  // the multi handle must have been removed from it before this runs.
  ~Request() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

RestClient::RestClient() {
  GlobalInit();
  multi_ = curl_multi_init();
}

// Cancel takes the easy handles out before the multi handle itself is freed.
RestClient::~RestClient() { Cancel(); if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_)); }

void RestClient::Cancel() {
  auto* multi = static_cast<CURLM*>(multi_);
  // Must precede the clear, which destroys the easy handles.
  for (auto& [easy, request] : requests_) curl_multi_remove_handle(multi, request->easy);
  requests_.clear();
  ready_.clear();
}

bool RestClient::AddressAllowed(const std::string& url) {
  if (url.rfind("https://", 0) == 0) return url.size() > 8;
  // Plain http only to the loopback address itself, with or without a port.
  const std::string loopback = "http://127.0.0.1";
  if (url.rfind(loopback, 0) != 0) return false;
  const char next = url.size() > loopback.size() ? url[loopback.size()] : '\0';
  return next == '\0' || next == ':' || next == '/';
}

std::string RestClient::LoggedAddress(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// libcurl calls this for each piece of the reply. The limit is tested before appending, so the
// stored reply never exceeds it, and tooLarge lets Poll name the real cause instead of a general
// write error.
size_t RestClient::WriteReply(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  const size_t n = size * count;
  if (request->reply.size() + n > kMaxReplyBytes) {
    request->tooLarge = true;
    return 0;  // makes libcurl end the request with an error
  }
  request->reply.append(data, n);
  return n;
}

void RestClient::Start(RestRequest request, const std::string& caFile, Done done) {
  const std::string what = request.method + " " + LoggedAddress(request.url);
  // Queues a failed answer for the next Poll instead of calling back at once. It takes the
  // callback from done, so done must still hold it.
  auto refuse = [&](const std::string& why) {
    Log::Error("RestClient : " + what + " not sent: " + why);
    RestResponse r;
    r.error = why;
    ready_.emplace_back(std::move(done), std::move(r));
  };
  if (!AddressAllowed(request.url)) return refuse("only https addresses are requested (plain http only to 127.0.0.1)");
  if (request.method.empty()) return refuse("no method");

  auto r = std::make_unique<Request>();
  r->request = std::move(request);
  r->done = std::move(done);
  // libcurl's own "Accept" and "Expect" headers are switched off: the request carries only its own.
  r->headers = curl_slist_append(nullptr, "Expect:");
  for (const auto& [name, value] : r->request.headers)
    r->headers = curl_slist_append(r->headers, (name + ": " + value).c_str());
  CURL* easy = curl_easy_init();
  if (!easy || !r->headers) {
    if (easy) curl_easy_cleanup(easy);
    // The callback was moved into r above; refuse needs it back in done.
    done = std::move(r->done);
    return refuse("the HTTP client could not start a request");
  }
  r->easy = easy;
  const RestRequest& q = r->request;
  curl_easy_setopt(easy, CURLOPT_URL, q.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
  if (q.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    // This replaces only the method word; the body is attached separately. A POST, PUT or PATCH
    // gets its body options even when empty, while a DELETE without a body goes without them.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, q.method.c_str());
    if (!q.body.empty() || q.method == "POST" || q.method == "PUT" || q.method == "PATCH") {
      // libcurl does not copy this data. q refers to the request stored in r, which stays alive
      // until the transfer has ended.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, q.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
    }
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, r->headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteReply);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, r.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r->error);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  // Redirects are not followed: a Bearer header must not travel to another address.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  const RequestTimeouts timeouts = HttpConnection::Timeouts();
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(timeouts.connectSeconds));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(timeouts.totalSeconds));

  auto* multi = static_cast<CURLM*>(multi_);
  // On failure r still owns the easy handle and the headers, and frees them on return.
  if (CURLMcode mc = curl_multi_add_handle(multi, easy); mc != CURLM_OK) {
    done = std::move(r->done);
    return refuse(curl_multi_strerror(mc));
  }
  requests_.emplace(easy, std::move(r));
  Log::Info("RestClient : " + what);
  int running = 0;
  // Gets the transfer going without waiting for the next Poll. Should it end already here, its
  // message stays queued in libcurl until Poll reads it.
  curl_multi_perform(multi, &running);
}

void RestClient::Poll() {
  // Refused requests come first in the list, ahead of those that end in this call.
  std::vector<std::pair<Done, RestResponse>> ended = std::move(ready_);
  ready_.clear();
  auto* multi = static_cast<CURLM*>(multi_);
  if (multi && !requests_.empty()) {
    int running = 0;
    if (CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK)
      Log::Error(std::string("RestClient : ") + curl_multi_strerror(mc));
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = requests_.find(msg->easy_handle);
      if (it == requests_.end()) continue;
      // Copied now because msg is no longer valid once its handle is removed below.
      const CURLcode code = msg->data.result;
      std::unique_ptr<Request> r = std::move(it->second);
      requests_.erase(it);
      curl_multi_remove_handle(multi, r->easy);
      const std::string what = r->request.method + " " + LoggedAddress(r->request.url);
      RestResponse response;
      if (code != CURLE_OK) {
        response.error = r->tooLarge ? "the reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes"
                         : r->error[0] ? std::string(r->error)
                                       : std::string(curl_easy_strerror(code));
        Log::Error("RestClient : " + what + " failed: " + response.error);
      } else {
        // Reached for any complete HTTP answer, a 404 included: error stays empty then and ok()
        // fails on the status alone.
        curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &response.status);
        response.body = std::move(r->reply);
        Log::Info("RestClient : " + what + " answered with HTTP status " + std::to_string(response.status));
      }
      ended.emplace_back(std::move(r->done), std::move(response));
    }
  }
  // Callbacks run after the collection: one may start new requests.
  for (auto& [done, response] : ended) RunDone(done, response);
}

void RestClient::WaitForActivity(int maxMilliseconds) {
  if (!requests_.empty())
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, maxMilliseconds > 0 ? maxMilliseconds : 0, nullptr);
  Poll();
}

}  // namespace fw
