#pragma once
// HttpConnection: the one transport of the server link. SendPacket posts one encoded envelope as the
// body of one HTTPS POST to the one address; the reply body is decoded and queued, and once per
// frame, after all updates (LateUpdate), every queued reply is published through
// GameManager::Get().DispatchEvent as a GameEvent of type SOCKET_GOT_PACKET:
//
//   args[0]  std::any holding a std::shared_ptr<const puff::Packet>, the decoded reply envelope
//   args[1]  empty
//
// (PacketOf below unpacks it). Replies are published in the order their requests completed. There
// is no request id and no retry.
//
// Every request ends: it has a connect time-out (name lookup, TCP and TLS) and a time-out for the
// whole request (RequestTimeouts; the settings give them, 10 s and 20 s by default). A request that
// ends without a reply (it could not be sent, no connection, TLS failure, a time-out, an HTTP error
// status, a reply that does not decode) is logged, everything it held is freed, and in the next
// dispatch step, after the replies, a GameEvent of type REQUEST_FAILED is published:
//
//   args[0]  std::any holding a RequestFailure: the request's type and the reason
//   args[1]  empty
//
// (FailureOf below unpacks it), so a screen that waits for a reply can tell the player and offer to
// try again. The transport never sends a failed request again by itself. A request whose answer is
// only "stored" (HTTP 204) ends with neither event; requests still in flight when the transport goes
// (the game closes) are freed without one.
//
// The transport is a behaviour on its own object that survives scene changes. libcurl's multi
// interface does the work; Update polls it without blocking, so the frame loop never waits on the
// network, and connections are reused between requests. Certificates are always verified, against
// the system's authorities or the certificate authority file that the address names.
//
// Session: a LoginResult reply that carries a session token has it stored with the preferences
// (key "SESSION_TOKEN"; never logged), and every later request other than Init and Login carries it
// as "Authorization: Bearer <token>".
//
// Session renewal: a game that starts from its local save files never logs in, so its stored token
// may be missing or expired, and the server then refuses every player request with 401. When a
// request other than Init and Login is refused so and a platform id is stored ("USER_PLATFORMID"),
// the transport logs in once by itself (clientOS ANDROID, the device's unique id, that platform id)
// and sends the refused request again, once, with the new token. Requests refused while that login
// is in flight wait for it; one refused after the token has changed since it was sent is simply
// sent again. The LoginResult of such a login only renews the token and is not dispatched (a
// LoginResult the game asked for itself is). A request refused a second time, or when no platform
// id is stored or the login fails, is logged and fails as above: there is never more than one
// resend.
// The renewal's requests are not part of the sent log below, and its Login's own failure is not
// published (the refused requests that waited for it fail instead).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "core/game_event.h"
#include "engine/behaviour.h"
#include "puff.pb.h"

namespace fw {

// Where the requests go: the address, and a certificate authority file to trust (empty: the
// system's authorities only).
struct ServerAddress {
  std::string url;
  std::string caFile;
};

// How long a request may take, in seconds: to connect (name lookup, TCP and the TLS handshake) and
// as a whole, from its start to the last byte of the reply.
struct RequestTimeouts {
  double connectSeconds = 10;
  double totalSeconds = 20;
};

// Why a request ended without a reply to dispatch.
enum class FailureReason {
  NotSent,       // it could not be started (no server address, an envelope that does not encode)
  NoConnection,  // no connection, TLS failure, the connection broke
  TimedOut,      // the connect or the whole-request time-out passed
  Refused,       // the server answered with an HTTP error status (or kept refusing the session)
  BadReply,      // the reply did not decode, or was too large
};

const char* FailureReasonName(FailureReason reason);

// The payload of a REQUEST_FAILED event.
struct RequestFailure {
  puff::Packet::Type type = puff::Packet::Init;  // the failed request's envelope type
  FailureReason reason = FailureReason::NotSent;
  std::string detail;  // the error as logged
};

class HttpConnection : public engine::Behaviour, public EventPublisher {
 public:
  // The instance. When there is none yet, one is created on its own object of the current engine
  // instance, marked to survive scene changes.
  static HttpConnection& Get();
  // The instance, or nullptr when none exists.
  static HttpConnection* Instance();

  HttpConnection();
  ~HttpConnection() override;

  // The address every request is posted to (empty: none known yet) and the certificate authority
  // file trusted for it. Taken from the process-wide address choice below when the transport is
  // created, and updated when that choice changes.
  std::string url;
  std::string caFile;

  // Starts one request for the envelope and returns at once.
  void SendPacket(const puff::Packet& p);
  // Publishes a SOCKET_GOT_PACKET event for the packet through the game manager.
  void HandlePacket(std::shared_ptr<const puff::Packet> packet);
  // Publishes a REQUEST_FAILED event for the failure through the game manager.
  void HandleFailure(const RequestFailure& failure);
  // Publishes an ERROR_MESSAGE event with the text through the game manager.
  void HandleEvent(const std::string& text);

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  // Collects the requests that have completed since the last call (never blocks): decoded replies
  // are queued, failures logged. Update calls it once per frame.
  void Poll();
  // Publishes the queued replies in queue order, then the queued failures, and empties both queues
  // (LateUpdate calls it).
  void DispatchPackets();
  // Waits in real time, at most maxMilliseconds, until a request in flight makes progress, then
  // polls. Returns at once when nothing is in flight. For the headless driver and tests, which wait
  // for the network between frames.
  void WaitForActivity(int maxMilliseconds);
  size_t inFlight() const { return requests_.size(); }
  // Decoded replies waiting for dispatch.
  size_t queuedCount() const;
  // Failures waiting for dispatch.
  size_t queuedFailures() const;

  // --- The address, process-wide ---
  // "https://" + host + ":18082/games/fernwick/".
  static std::string DefaultUrl(std::string_view host);
  // Posts to this address, trusting the given certificate authority file (may be empty).
  static void UseServer(std::string url, std::string caFile);
  // Posts to the game server linked into the game (the default). Its address comes from
  // SetEmbeddedServerUrl, or from the starter on the first request that needs it.
  static void UseEmbeddedServer();
  // Called by the embedded server once it listens.
  static void SetEmbeddedServerUrl(std::string url, std::string caFile);
  // Starts the embedded server on demand and gives its address (or an error, which is logged).
  using EmbeddedServerStarter = std::function<engine::Result<ServerAddress>()>;
  static void SetEmbeddedServerStarter(EmbeddedServerStarter starter);
  // The address requests would go to now (empty url: none).
  static ServerAddress CurrentAddress();

  // --- The time-outs, process-wide; taken by each request when it starts ---
  // Values that are not above 0 keep the default.
  static void SetTimeouts(RequestTimeouts timeouts);
  static RequestTimeouts Timeouts();

  // --- What the game has sent (scenario driver: `get sent`, `get sent.last`) ---
  static std::vector<std::string> SentTypeNames();
  static std::optional<puff::Packet> LastSent();
  static void ResetSentLog();

  static constexpr const char* kSessionTokenKey = "SESSION_TOKEN";
  // The platform id that the renewal logs in with (the one the intro stores at login).
  static constexpr const char* kPlatformIdKey = "USER_PLATFORMID";

 private:
  struct Request;
  // Why a request was started: by the game, by the session renewal (its own Login), or as the one
  // resend of a request that was refused for its session.
  enum class Purpose { Game, Renewal, Resend };
  static size_t WriteReply(char* data, size_t size, size_t count, void* user);
  // Encodes and starts one request; false (logged) when it could not be started.
  bool Start(const puff::Packet& p, Purpose purpose);
  void Finish(Request& request, int curlCode);
  // Queues a failure of a request the game sent (not of the renewal's own login).
  void Fail(puff::Packet::Type type, FailureReason reason, const std::string& detail);
  // A request other than Init or Login was refused with 401.
  void Unauthorized(Request& request);
  // The renewal's Login has ended; `renewed` when it brought a new token, else `reason` and `why`
  // are what the waiting requests fail with.
  void RenewalDone(bool renewed, FailureReason reason, const std::string& why);

  static HttpConnection* singleton;

  void* multi_ = nullptr;                                         // CURLM*
  std::unordered_map<void*, std::unique_ptr<Request>> requests_;  // by CURL*
  // Decoded replies in the order their requests completed. The dispatch step holds the lock for its
  // whole run, listeners included; recursive, so a listener that asks the transport (or polls it)
  // cannot deadlock.
  mutable std::recursive_mutex packetsLock;
  std::vector<std::shared_ptr<const puff::Packet>> packets;
  std::vector<RequestFailure> failures_;  // under packetsLock too
  // Session renewal: whether its Login is in flight, and the refused requests waiting for it.
  bool renewing_ = false;
  std::vector<puff::Packet> awaitingSession_;
};

// The packet of a SOCKET_GOT_PACKET event, or nullptr for any other event.
const puff::Packet* PacketOf(const GameEvent& e);
// The failure of a REQUEST_FAILED event, or nullptr for any other event.
const RequestFailure* FailureOf(const GameEvent& e);

}  // namespace fw
