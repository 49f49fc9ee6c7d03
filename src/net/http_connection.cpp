/*
 * Posts serialized packets over HTTPS with libcurl's multi interface and hands replies and
 * failures to the game's event system. Start adds a request to the multi handle, Poll drives the
 * transfers and passes ended ones to Finish, which queues a reply or a failure, and
 * DispatchPackets later empties both queues as events. A packet other than Init or Login that gets
 * a 401 is parked while a login with the stored platform id renews the session, then sent once
 * more. Address, timeouts and sent log are statics, so they can be set before the component
 * exists.
 */
#include "net/http_connection.h"

#include <curl/curl.h>

#include <exception>
#include <mutex>

#include "base/log.h"
#include "core/game_manager.h"
#include "engine/device.h"
#include "engine/preferences.h"
#include "engine/world.h"
#include "net/packet_utility.h"

namespace fw {

using engine::Log;

namespace {

// A reply larger than this is refused rather than held in memory (the largest real reply, a
// ranking page, is a few kilobytes).
constexpr size_t kMaxReplyBytes = 16 * 1024 * 1024;

struct AddressChoice {
  bool embedded = true;
  ServerAddress server;          // the address of UseServer
  ServerAddress embeddedServer;  // the embedded server's, once known
  HttpConnection::EmbeddedServerStarter starter;
};

AddressChoice& Choice() {
  static AddressChoice c;
  return c;
}

RequestTimeouts& TimeoutChoice() {
  static RequestTimeouts t;
  return t;
}

// Rounds to the nearest millisecond: 0.0156 s gives 15.6 + 0.5 = 16.1, cut to 16.
long Milliseconds(double seconds) { return static_cast<long>(seconds * 1000 + 0.5); }

struct SentLog {
  std::vector<std::string> names;
  std::optional<puff::Packet> last;
};

SentLog& Sent() {
  static SentLog s;
  return s;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// One transfer and the memory libcurl reads and writes during it. libcurl keeps plain pointers to
// body, error and the Request itself, so it is held by unique_ptr and must not move or die while
// its handle is in the multi handle.
struct HttpConnection::Request {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  std::string reply;
  std::string typeName;
  puff::Packet::Type packetType = puff::Packet::Init;
  puff::Packet packet;     // kept for the one resend after a session renewal
  Purpose purpose = Purpose::Game;
  std::string sentToken;   // the session token the request carried (empty: none)
  bool tooLarge = false;
  // Zeroed, so that an empty first character tells Finish that libcurl left no message.
  char error[CURL_ERROR_SIZE] = {};

  ~Request() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

size_t HttpConnection::WriteReply(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  const size_t n = size * count;
  // Checked before the append, over all chunks so far: a reply of exactly 16777216 bytes passes,
  // one more byte ends the transfer. tooLarge tells Finish why, since libcurl itself reports just
  // a write error.
  if (request->reply.size() + n > kMaxReplyBytes) {
    request->tooLarge = true;
    return 0;  // makes libcurl end the request with an error
  }
  request->reply.append(data, n);
  return n;
}

HttpConnection* HttpConnection::singleton = nullptr;

HttpConnection& HttpConnection::Get() {
  if (HttpConnection* c = Instance()) return *c;
  engine::World& world = engine::World::Get();
  engine::GameObject& obj = world.CreateObject("HttpConnection");
  HttpConnection& c = obj.AddComponent<HttpConnection>();
  world.DontDestroyOnLoad(obj);
  return c;
}

HttpConnection* HttpConnection::Instance() {
  // A component marked as removed counts as absent, so Get builds a new one instead of handing out
  // one on its way out.
  if (singleton && singleton->removed()) return nullptr;
  return singleton;
}

HttpConnection::HttpConnection() {
  GlobalInit();
  multi_ = curl_multi_init();
  ServerAddress a = CurrentAddress();
  url = a.url;
  caFile = a.caFile;
  singleton = this;
}

HttpConnection::~HttpConnection() {
  auto* multi = static_cast<CURLM*>(multi_);
  // libcurl's order of teardown: take the handles out of the multi handle, free them
  // (requests_.clear() runs ~Request), then free the multi handle.
  for (auto& [easy, request] : requests_) curl_multi_remove_handle(multi, request->easy);
  requests_.clear();
  if (multi) curl_multi_cleanup(multi);
  if (singleton == this) singleton = nullptr;
}

void HttpConnection::Start() {
  // Survives scene changes from its first frame on; taken out of any parent first, so that it is
  // its own object that survives and not the scene object it was created under.
  engine::GameObject& obj = gameObject();
  if (obj.parent() && obj.parent() != &obj.world().sceneRoot() && obj.parent() != &obj.world().persistentRoot())
    obj.SetParent(nullptr);
  obj.world().DontDestroyOnLoad(obj);
}

void HttpConnection::Update() { Poll(); }

void HttpConnection::LateUpdate() { DispatchPackets(); }

std::string HttpConnection::DefaultUrl(std::string_view host) {
  return "https://" + std::string(host) + ":18082/games/fernwick/";
}

ServerAddress HttpConnection::CurrentAddress() {
  const AddressChoice& c = Choice();
  return c.embedded ? c.embeddedServer : c.server;
}

void HttpConnection::UseServer(std::string url, std::string caFile) {
  AddressChoice& c = Choice();
  c.embedded = false;
  c.server = {std::move(url), std::move(caFile)};
  // A live connection has its own copy of the address and must be updated too. Requests already in
  // flight keep the old one, because libcurl copied it when they started.
  if (HttpConnection* h = Instance()) {
    h->url = c.server.url;
    h->caFile = c.server.caFile;
  }
}

void HttpConnection::UseEmbeddedServer() {
  AddressChoice& c = Choice();
  c.embedded = true;
  if (HttpConnection* h = Instance()) {
    h->url = c.embeddedServer.url;
    h->caFile = c.embeddedServer.caFile;
  }
}

void HttpConnection::SetEmbeddedServerUrl(std::string url, std::string caFile) {
  AddressChoice& c = Choice();
  c.embeddedServer = {std::move(url), std::move(caFile)};
  // With another server in use the address is only remembered, until UseEmbeddedServer picks it.
  if (HttpConnection* h = Instance(); h && c.embedded) {
    h->url = c.embeddedServer.url;
    h->caFile = c.embeddedServer.caFile;
  }
}

void HttpConnection::SetTimeouts(RequestTimeouts timeouts) {
  const RequestTimeouts defaults;
  RequestTimeouts& t = TimeoutChoice();
  // Each value falls back by itself: connect 0 with total 5 gives the default connect time and 5 s
  // in all. Requests already started keep their limits.
  t.connectSeconds = timeouts.connectSeconds > 0 ? timeouts.connectSeconds : defaults.connectSeconds;
  t.totalSeconds = timeouts.totalSeconds > 0 ? timeouts.totalSeconds : defaults.totalSeconds;
}

RequestTimeouts HttpConnection::Timeouts() { return TimeoutChoice(); }

void HttpConnection::SetEmbeddedServerStarter(EmbeddedServerStarter starter) { Choice().starter = std::move(starter); }

std::vector<std::string> HttpConnection::SentTypeNames() { return Sent().names; }

std::optional<puff::Packet> HttpConnection::LastSent() { return Sent().last; }

void HttpConnection::ResetSentLog() { Sent() = SentLog{}; }

void HttpConnection::SendPacket(const puff::Packet& p) {
  Start(p, Purpose::Game);
}

// True means that libcurl has the request, not that it will succeed. False has already queued a
// failure for the listeners, except for a renewal, whose caller ends it through RenewalDone.
bool HttpConnection::Start(const puff::Packet& p, Purpose purpose) {
  const std::string typeName = PacketUtility::TypeName(p.type());
  // A game request that cannot start fails as one that found no server; the renewal's own login
  // is ended by its caller.
  auto notSent = [&](const std::string& why) {
    Log::Error("HttpConnection : " + typeName + " not sent: " + why);
    if (purpose != Purpose::Renewal) Fail(p.type(), FailureReason::NotSent, why);
    return false;
  };
  auto body = PacketUtility::SerializePacket(p);
  if (!body) return notSent(body.error());
  // Renewals and resends are not logged, so a packet sent again does not count twice. Logging
  // comes before the address check and so includes packets dropped there.
  if (purpose == Purpose::Game) {
    Sent().names.push_back(typeName);
    Sent().last = p;
  }

  AddressChoice& choice = Choice();
  // The embedded server is started by the first request that needs it. If that fails, url stays
  // empty and the next request tries again.
  if (url.empty() && choice.embedded && choice.starter) {
    auto started = choice.starter();
    if (started) {
      SetEmbeddedServerUrl(started->url, started->caFile);
      url = started->url;
      caFile = started->caFile;
    } else {
      Log::Error("HttpConnection : the embedded server did not start: " + started.error());
    }
  }
  if (url.empty()) {
    Log::Error("HttpConnection : no server address; " + typeName + " dropped");
    if (purpose != Purpose::Renewal) Fail(p.type(), FailureReason::NotSent, "no server address");
    return false;
  }

  auto request = std::make_unique<Request>();
  request->body = std::move(*body);
  request->typeName = typeName;
  request->packetType = p.type();
  request->purpose = purpose;
  request->headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
  // libcurl's own "Accept" and "Expect" headers are switched off: the request carries only ours.
  request->headers = curl_slist_append(request->headers, "Accept:");
  request->headers = curl_slist_append(request->headers, "Expect:");
  if (p.type() != puff::Packet::Init && p.type() != puff::Packet::Login) {
    // Kept for a possible resend, which only requests that carry a session can need.
    request->packet = p;
    // The token is noted as sent, so that Unauthorized can tell whether a newer one has been
    // stored since. With no token the request still goes out, without the Authorization header.
    request->sentToken = engine::Preferences::Get().GetString(kSessionTokenKey);
    if (!request->sentToken.empty())
      request->headers = curl_slist_append(request->headers, ("Authorization: Bearer " + request->sentToken).c_str());
  }

  CURL* easy = curl_easy_init();
  if (!easy || !request->headers) {
    if (easy) curl_easy_cleanup(easy);
    return notSent("the HTTP client could not start a request");
  }
  request->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Any other scheme in url makes the transfer fail instead of sending the packet unencrypted.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  // libcurl does not copy the body, it reads from request->body during the transfer. The explicit
  // size lets a packet hold zero bytes.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->body.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request->headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteReply);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->error);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // The first option checks the certificate's chain, the second that it names the host in url.
  // Without a caFile libcurl uses its own default set of authorities.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
  // Every request ends: a server that never answers (or never accepts) costs at most these.
  const RequestTimeouts timeouts = Timeouts();
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(timeouts.connectSeconds));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(timeouts.totalSeconds));

  auto* multi = static_cast<CURLM*>(multi_);
  if (CURLMcode mc = curl_multi_add_handle(multi, easy); mc != CURLM_OK) return notSent(curl_multi_strerror(mc));
  requests_.emplace(easy, std::move(request));
  Log::Info("HttpConnection : POST " + url + " (" + typeName + ")");
  // Gets the request going now (name lookup, connecting) without waiting for the next frame.
  int running = 0;
  // A transfer that ends within this call is not finished here; its message waits for Poll, so
  // Finish does not run inside SendPacket.
  curl_multi_perform(multi, &running);
  return true;
}

void HttpConnection::Poll() {
  auto* multi = static_cast<CURLM*>(multi_);
  if (!multi || requests_.empty()) return;
  int running = 0;
  if (CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK)
    Log::Error(std::string("HttpConnection : ") + curl_multi_strerror(mc));
  int left = 0;
  // Messages come in the order libcurl saw the transfers end.
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = requests_.find(msg->easy_handle);
    if (it == requests_.end()) continue;
    // Copied now because msg is no longer valid once its handle is taken out of the multi handle.
    const CURLcode code = msg->data.result;
    // Out of the map and the multi handle before Finish runs, as Finish may call Start, which adds
    // new entries to both.
    std::unique_ptr<Request> request = std::move(it->second);
    requests_.erase(it);
    curl_multi_remove_handle(multi, request->easy);
    Finish(*request, code);
  }
}

void HttpConnection::Fail(puff::Packet::Type type, FailureReason reason, const std::string& detail) {
  std::lock_guard lock(packetsLock);
  failures_.push_back({type, reason, detail});
}

void HttpConnection::Finish(Request& request, int curlCode) {
  const std::string& type = request.typeName;
  const puff::Packet::Type packetType = request.packetType;
  const bool renewal = request.purpose == Purpose::Renewal;
  // Ends a request without a reply: the renewal's login tells the requests that wait for it, any
  // other request is reported to the listeners.
  auto failed = [&](FailureReason reason, const std::string& why) {
    if (renewal) RenewalDone(false, reason, why);
    else Fail(packetType, reason, why);
  };
  if (curlCode != CURLE_OK) {
    std::string why = request.error[0] ? request.error : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    FailureReason reason = curlCode == CURLE_OPERATION_TIMEDOUT ? FailureReason::TimedOut : FailureReason::NoConnection;
    // An oversized reply arrives as a write error and would pass for NoConnection, so reason and
    // text are replaced here.
    if (request.tooLarge) {
      why = "the reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes";
      reason = FailureReason::BadReply;
    }
    Log::Error("HttpConnection : " + type + " failed: " + why);
    failed(reason, why);
    return;
  }
  long status = 0;
  curl_easy_getinfo(request.easy, CURLINFO_RESPONSE_CODE, &status);
  // Only requests that carry a session keep their envelope (Init and Login never do).
  const bool needsSession = request.packet.has_type();
  if (status == 401 && needsSession) {
    Unauthorized(request);
    return;
  }
  // A 401 to Init or Login ends here like any other bad status, so a refused login does not set
  // off another login.
  if (status < 200 || status >= 300) {
    Log::Error("HttpConnection : " + type + " failed: HTTP status " + std::to_string(status));
    failed(FailureReason::Refused, "HTTP status " + std::to_string(status));
    return;
  }
  if (status == 204) {
    // Stored, with no reply of its own (the saves): nothing to dispatch.
    Log::Info("HttpConnection : " + type + " stored");
    return;
  }
  auto reply = PacketUtility::DeserializePacket(request.reply);
  if (!reply) {
    Log::Error("HttpConnection : reply to " + type + " dropped: " + reply.error());
    failed(FailureReason::BadReply, renewal ? "its reply did not decode" : "the reply did not decode: " + reply.error());
    return;
  }
  // Must come before the renewal branch: RenewalDone starts the resends at once, and Start reads
  // the token from the preferences.
  if (reply->type() == puff::Packet::LoginResult && reply->has_loginresult()) {
    // The token of the newest login replaces any older one; a login without one ends the old session.
    auto& prefs = engine::Preferences::Get();
    const std::string& token = reply->loginresult().sessiontoken();
    if (!token.empty()) prefs.SetString(kSessionTokenKey, token);
    else if (prefs.HasKey(kSessionTokenKey)) prefs.DeleteKey(kSessionTokenKey);
  }
  if (renewal) {
    // Only the transport waits for this reply: it is not dispatched.
    if (reply->type() != puff::Packet::LoginResult || !reply->has_loginresult()) {
      RenewalDone(false, FailureReason::BadReply, "it was answered with " + PacketUtility::TypeName(reply->type()));
    } else if (reply->loginresult().status() != puff::SUCCESS) {
      RenewalDone(false, FailureReason::Refused,
                  "the login was refused with status " + puff::STATUS_Name(reply->loginresult().status()));
    } else if (reply->loginresult().sessiontoken().empty()) {
      RenewalDone(false, FailureReason::Refused, "the login brought no session token");
    } else {
      RenewalDone(true, FailureReason::Refused, "");
    }
    return;
  }
  const std::string replyType = PacketUtility::TypeName(reply->type());
  {
    std::lock_guard lock(packetsLock);
    // Shared and const, so listeners can keep the packet after the queue is cleared without
    // copying it.
    packets.push_back(std::make_shared<const puff::Packet>(std::move(*reply)));
  }
  Log::Info("HttpConnection : " + type + " answered with " + replyType);
}

void HttpConnection::Unauthorized(Request& request) {
  const std::string& type = request.typeName;
  // Ends the cycle: without this, a server that keeps answering 401 would cause login after login.
  if (request.purpose == Purpose::Resend) {
    Log::Error("HttpConnection : " + type + " refused again (HTTP 401) after a new login; dropped");
    Fail(request.packetType, FailureReason::Refused, "HTTP status 401 after a new login");
    return;
  }
  auto& prefs = engine::Preferences::Get();
  const std::string current = prefs.GetString(kSessionTokenKey);
  // Say A and B left with token T1 and A's 401 has led to a login that stored T2. When B's 401
  // arrives, T2 differs from T1, so B is sent again without another login.
  if (!current.empty() && current != request.sentToken) {
    // Another login renewed the session while this request was on its way.
    Log::Info("HttpConnection : " + type + " refused (HTTP 401); the session has been renewed since, sending it again");
    Start(request.packet, Purpose::Resend);
    return;
  }
  const std::string platformID = prefs.GetString(kPlatformIdKey);
  if (platformID.empty()) {
    Log::Error("HttpConnection : " + type + " failed: HTTP status 401, and no platform id is stored to log in with");
    Fail(request.packetType, FailureReason::Refused, "HTTP status 401, and no platform id is stored to log in with");
    return;
  }
  // Parked before the test below, so the first refused packet and later ones wait in the same list
  // and share one login.
  awaitingSession_.push_back(std::move(request.packet));
  if (renewing_) {
    Log::Info("HttpConnection : " + type + " refused (HTTP 401); waiting for the session renewal in progress");
    return;
  }
  Log::Info("HttpConnection : " + type + " refused (HTTP 401); logging in as " + platformID + " to renew the session");
  puff::Packet login;
  login.set_type(puff::Packet::Login);
  puff::Login payload;
  payload.set_platformid(platformID);
  payload.set_clientos(puff::ANDROID);
  payload.set_deviceuid(engine::Device::Get().uniqueId);
  if (auto s = PacketUtility::AppendValue(login, payload); !s) {
    RenewalDone(false, FailureReason::NotSent, s.error());
    return;
  }
  renewing_ = true;
  // Start queues no failure for a renewal, so a login that cannot be sent has to be ended here, or
  // the parked packets would wait for good.
  if (!Start(login, Purpose::Renewal)) RenewalDone(false, FailureReason::NotSent, "the login could not be sent");
}

void HttpConnection::RenewalDone(bool renewed, FailureReason reason, const std::string& why) {
  renewing_ = false;
  // Moved out first so that the list is empty before the resends start; clear() gives the
  // moved-from vector a known state. With three parked packets, success sends three in the order
  // they were refused, and failure queues three failures, each with its packet's type.
  std::vector<puff::Packet> waiting = std::move(awaitingSession_);
  awaitingSession_.clear();
  if (!renewed) {
    Log::Error("HttpConnection : the session was not renewed (" + why + "); " + std::to_string(waiting.size()) +
               " refused request(s) dropped");
    for (const puff::Packet& p : waiting) Fail(p.type(), reason, "the session was not renewed: " + why);
    return;
  }
  Log::Info("HttpConnection : session renewed; sending " + std::to_string(waiting.size()) + " refused request(s) again");
  for (const puff::Packet& p : waiting) Start(p, Purpose::Resend);
}

void HttpConnection::WaitForActivity(int maxMilliseconds) {
  if (requests_.empty()) return;
  // Returns early on network activity. The check above matters, as curl_multi_poll would otherwise
  // sleep the full time with nothing in flight. What Poll collects stays queued until
  // DispatchPackets.
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, maxMilliseconds > 0 ? maxMilliseconds : 0, nullptr);
  Poll();
}

size_t HttpConnection::queuedCount() const {
  std::lock_guard lock(packetsLock);
  return packets.size();
}

size_t HttpConnection::queuedFailures() const {
  std::lock_guard lock(packetsLock);
  return failures_.size();
}

void HttpConnection::DispatchPackets() {
  // Held while listeners run, and a listener can reach Fail, queuedCount or Finish on this thread,
  // so the lock has to be one its owner may take again.
  std::lock_guard lock(packetsLock);
  if (packets.empty() && failures_.empty()) return;
  // By index: a listener that polls the transport may append while the step runs.
  for (size_t i = 0; i < packets.size(); ++i) {
    try {
      // An exception let out here would skip the clear() below, and the same packets would be
      // dispatched again in the next step.
      HandlePacket(packets[i]);
    } catch (const std::exception& e) {
      Log::Error("HttpConnection : handling " + PacketUtility::TypeName(packets[i]->type()) + " failed: " + e.what());
    } catch (...) {
      Log::Error("HttpConnection : handling " + PacketUtility::TypeName(packets[i]->type()) + " failed");
    }
  }
  packets.clear();
  // By index as well: a listener may start a request that fails at once (no address), which is
  // reported in this step too.
  for (size_t i = 0; i < failures_.size(); ++i) {
    // A copy, because a listener may append to failures_ and move its elements while this one is
    // in use.
    const RequestFailure failure = failures_[i];
    try {
      HandleFailure(failure);
    } catch (const std::exception& e) {
      Log::Error("HttpConnection : handling the failure of " + PacketUtility::TypeName(failure.type) + " failed: " + e.what());
    } catch (...) {
      Log::Error("HttpConnection : handling the failure of " + PacketUtility::TypeName(failure.type) + " failed");
    }
  }
  failures_.clear();
}

void HttpConnection::HandlePacket(std::shared_ptr<const puff::Packet> packet) {
  GameManager::Get().DispatchEvent(GameEvent(GameEventType::SOCKET_GOT_PACKET, std::any(std::move(packet)), std::any()));
}

void HttpConnection::HandleFailure(const RequestFailure& failure) {
  GameManager::Get().DispatchEvent(GameEvent(GameEventType::REQUEST_FAILED, std::any(failure), std::any()));
}

void HttpConnection::HandleEvent(const std::string& text) {
  GameManager::Get().DispatchEvent(GameEvent(GameEventType::ERROR_MESSAGE, std::any(text), std::any()));
}

const puff::Packet* PacketOf(const GameEvent& e) {
  if (e.type != GameEventType::SOCKET_GOT_PACKET) return nullptr;
  // The pointer form of any_cast gives null on another type instead of throwing. The raw pointer
  // returned is valid as long as the event or another shared_ptr holds the packet.
  if (auto* p = std::any_cast<std::shared_ptr<const puff::Packet>>(&e.args[0])) return p->get();
  return nullptr;
}

const RequestFailure* FailureOf(const GameEvent& e) {
  if (e.type != GameEventType::REQUEST_FAILED) return nullptr;
  // Points into the event, so it must not outlive it; copy the failure to keep it.
  return std::any_cast<RequestFailure>(&e.args[0]);
}

const char* FailureReasonName(FailureReason reason) {
  switch (reason) {
    case FailureReason::NotSent: return "not sent";
    case FailureReason::NoConnection: return "no connection";
    case FailureReason::TimedOut: return "timed out";
    case FailureReason::Refused: return "refused";
    case FailureReason::BadReply: return "bad reply";
  }
  // Reached only by a value outside the cases above, such as one cast from a number.
  return "unknown";
}

}  // namespace fw
