/*
 * Keeps a player signed in to an OAuth account and sends REST requests with its access token. A
 * sign-in opens the browser, waits on a loopback listener for the code and exchanges it for
 * tokens; the refresh token is saved to a file and later buys new access tokens when needed.
 * Requests that arrive without a fresh token queue in waiting_ until one shared refresh ends.
 * Progress depends on Poll, called by a per-frame behaviour or by hand. State is not locked, so
 * calls belong on the polling thread. Replies carry the generation they were sent under, so those
 * from before a reset cannot alter newer state.
 */
#include "net/cloud_account.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "base/file_util.h"
#include "base/log.h"
#include "engine/behaviour.h"
#include "engine/device.h"
#include "engine/world.h"
#include "net/oauth_loopback.h"

namespace fw {

using engine::Log;

// Space-separated, as OAuth expects. The openid scope is what entitles the token to the user info
// reply whose "sub" FetchSubject reads. Scopes are fixed when the player consents, so a change
// here reaches an already signed-in player only after a new sign-in.
const char* const CloudAccount::kScopes =
    "openid https://www.googleapis.com/auth/drive.appdata https://www.googleapis.com/auth/games";

namespace {

// An access token is taken as expired this long before the expiry it was given, so a request
// does not reach the server with a token that runs out on the way.
constexpr double kExpiryMarginSeconds = 60;
// When the token endpoint gives no lifetime.
constexpr double kDefaultLifetimeSeconds = 3600;
// 32 random bytes: a 43-character code verifier; 16 for the state.
constexpr size_t kVerifierBytes = 32;
// At 6 bits per character, 16 bytes make 22 characters.
constexpr size_t kStateBytes = 16;

// Settings shared by the static setters and the account. They live outside CloudAccount, so Reset
// leaves them as they are.
struct Configuration {
  CloudAccount::Endpoints endpoints;
  std::string dataDir;
  double signInTimeoutSeconds = 300;
};

// A function-local static is built on first use, so a call during the start-up of another source
// file still finds it constructed.
Configuration& Config() {
  static Configuration c;
  return c;
}

// Seconds on the steady clock, which does not jump when the system time is changed. The value
// means nothing in another run, which is fine because the access token and its expiry are never
// saved.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The `error` keyword of an OAuth error reply ("invalid_grant"), empty when there is none. Only
// the keyword is ever logged: the rest of a reply may echo what was sent.
std::string OAuthError(const std::string& body) {
  // With exceptions turned off, a malformed body gives a discarded value, which is not an object
  // and so falls through to the empty result. The keyword is cut to 64 characters to bound what a
  // server can put in the log.
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>().substr(0, 64);
  return "";
}

// A transport error wins over the status. Otherwise status 400 with the body
// {"error":"invalid_grant"} becomes "HTTP status 400 (invalid_grant)".
std::string Describe(const RestResponse& r) {
  if (!r.error.empty()) return r.error;
  std::string why = "HTTP status " + std::to_string(r.status);
  if (const std::string e = OAuthError(r.body); !e.empty()) why += " (" + e + ")";
  return why;
}

// Runs a caller's callback and logs whatever it throws, so one failing callback does not stop the
// others in the same loop or unwind through Poll.
template <class F>
void Guarded(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string("CloudAccount : ") + what + " failed: " + e.what());
  } catch (...) {
    Log::Error(std::string("CloudAccount : ") + what + " failed");
  }
}

// Polls the account once per frame; on its own object, kept over scene changes.
class CloudAccountPump : public engine::Behaviour {
 public:
  // The pump that EnsurePump looks for. A newer pump takes the slot in its constructor, so the
  // destructor clears it only when it still points to itself; an older pump destroyed later must
  // not wipe out its successor.
  static CloudAccountPump* instance;
  CloudAccountPump() { instance = this; }
  ~CloudAccountPump() override {
    if (instance == this) instance = nullptr;
  }
  void Update() override { CloudAccount::Get().Poll(); }
};

CloudAccountPump* CloudAccountPump::instance = nullptr;

}  // namespace

// One sign-in attempt, from the opened listener to the final callback. The verifier and redirect
// URI must be kept because the code exchange has to repeat the values the authorisation request
// was made with.
struct CloudAccount::SignInFlow {
  std::unique_ptr<LoopbackListener> listener;
  std::string verifier;
  std::string redirectUri;
  std::function<void(bool, const std::string&)> done;
  // True once the code has been sent to the token endpoint. The listener is already gone by then,
  // so PollSignIn must not touch it.
  bool exchanging = false;
};

CloudAccount& CloudAccount::Get() {
  static CloudAccount account;
  return account;
}

CloudAccount::CloudAccount() = default;
CloudAccount::~CloudAccount() = default;

// Settings are stored first because LoadTokenFile reads the data folder from them. Everything
// known of the former account is dropped, then the saved one is taken up.
void CloudAccount::Configure(const Endpoints& endpoints, const std::string& dataDir) {
  Config().endpoints = endpoints;
  Config().dataDir = dataDir;
  CloudAccount& a = Get();
  a.Reset(true);
  a.LoadTokenFile();
}

const CloudAccount::Endpoints& CloudAccount::endpoints() { return Config().endpoints; }

const std::string& CloudAccount::dataDir() { return Config().dataDir; }

// Zero or a negative value restores 300 seconds. The timeout is handed over when a listener opens,
// so a sign-in already waiting keeps its old one.
void CloudAccount::SetSignInTimeoutSeconds(double seconds) { Config().signInTimeoutSeconds = seconds > 0 ? seconds : 300; }

std::string CloudAccount::TokenFilePath(const std::string& dataDir) { return dataDir + "/account.json"; }

// Forgets the account in memory; the file stays. Raising generation_ makes replies to earlier
// requests recognisable as stale. Entries in waiting_ and later_ and the sign-in are dropped
// without their callbacks being run, so a caller that owes them an answer must move them out
// first, as SignOut does.
void CloudAccount::Reset(bool dropRequests) {
  ++generation_;
  if (dropRequests) client_.Cancel();
  refreshToken_.clear();
  accessToken_.clear();
  accessExpiry_ = 0;
  subject_.clear();
  refreshing_ = false;
  fetchingSubject_ = false;
  waiting_.clear();
  later_.clear();
  signIn_.reset();
  authorizationUrl_.clear();
}

// A missing file simply means signed out and is not logged. An unreadable or malformed one is
// logged and also leaves the account signed out. Only the refresh token and subject are restored,
// so the first request of a run starts with a refresh.
void CloudAccount::LoadTokenFile() {
  if (Config().dataDir.empty()) return;
  const std::string path = TokenFilePath(Config().dataDir);
  if (!engine::FileExists(path)) return;
  auto text = engine::ReadFile(path);
  if (!text) {
    Log::Error("CloudAccount : the account file cannot be read: " + text.error());
    return;
  }
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains("refresh_token") || !j["refresh_token"].is_string() ||
      j["refresh_token"].get<std::string>().empty()) {
    Log::Error("CloudAccount : " + path + " holds no refresh token; signed out");
    return;
  }
  refreshToken_ = j["refresh_token"].get<std::string>();
  if (j.contains("subject") && j["subject"].is_string()) subject_ = j["subject"].get<std::string>();
}

// Returns true without a data folder, so that a sign-in can succeed for this run alone; false
// means only that the write failed.
bool CloudAccount::SaveTokenFile() {
  if (Config().dataDir.empty()) {
    Log::Warning("CloudAccount : no data folder; the sign-in lasts for this run only");
    return true;
  }
  nlohmann::json j = {{"refresh_token", refreshToken_}, {"subject", subject_}};
  // The file is the user's alone (0600) and replaced atomically.
  if (auto st = engine::WriteFileAtomic(TokenFilePath(Config().dataDir), j.dump()); !st) {
    Log::Error("CloudAccount : the account file cannot be written: " + st.error());
    return false;
  }
  return true;
}

bool CloudAccount::IsSignedIn() const { return !refreshToken_.empty(); }

std::string CloudAccount::Subject() const { return subject_; }

bool CloudAccount::signInWaiting() const { return signIn_ != nullptr; }

// A sign-in counts as one until its flow is finished, so a loop that polls until this reaches zero
// also waits for the browser.
size_t CloudAccount::inFlight() const { return client_.inFlight() + later_.size() + (signIn_ ? 1 : 0); }

// Makes sure something calls Poll each frame. A pump that reports removed() no longer counts, so a
// new one is created. The object is made top-level first because DontDestroyOnLoad keeps top-level
// objects.
void CloudAccount::EnsurePump() {
  if (CloudAccountPump::instance && !CloudAccountPump::instance->removed()) return;
  engine::World* world = engine::World::Current();
  if (!world) return;  // no frames run: the caller polls by hand
  engine::GameObject& obj = world->CreateObject("CloudAccount");
  obj.AddComponent<CloudAccountPump>();
  world->DontDestroyOnLoad(obj);
}

// Queues a callback for the next Poll, so that callers are not called back from inside the very
// call they are making.
void CloudAccount::Later(std::function<void()> f) {
  EnsurePump();
  later_.push_back(std::move(f));
}

void CloudAccount::UseRefreshToken(const std::string& refreshToken) {
  Reset(true);
  refreshToken_ = refreshToken;
  if (!refreshToken_.empty()) SaveTokenFile();
}

// Forgets the account, deletes its file and answers everyone still waiting with "signed out".
void CloudAccount::SignOut() {
  const bool wasSignedIn = IsSignedIn();
  // Moved out before Reset, which would otherwise discard these callbacks unanswered. Their
  // answers are queued after it for the same reason: Reset empties later_ too.
  std::vector<Waiting> waiting = std::move(waiting_);
  std::unique_ptr<SignInFlow> flow = std::move(signIn_);
  // Requests already sent still end and reach their callbacks; nothing new is sent for them.
  Reset(false);
  if (!Config().dataDir.empty()) {
    std::error_code ec;
    // Removing a file that does not exist sets no error, so signing out twice logs nothing here.
    std::filesystem::remove(TokenFilePath(Config().dataDir), ec);
    if (ec) Log::Error("CloudAccount : the account file cannot be deleted: " + ec.message());
  }
  if (wasSignedIn) Log::Info("CloudAccount : signed out");
  for (Waiting& w : waiting)
    Later([done = std::move(w.done)] {
      RestResponse r;
      r.error = "signed out";
      if (done) done(r);
    });
  if (flow && flow->done) Later([done = std::move(flow->done)] { done(false, "signed out"); });
}

// With a lifetime of 3600 seconds the token counts as fresh for the first 3540. One with a
// lifetime of 60 seconds or less is never fresh, so each later Send goes through a refresh.
bool CloudAccount::AccessTokenFresh() const { return !accessToken_.empty() && Now() < accessExpiry_ - kExpiryMarginSeconds; }

// Sends at once with a fresh token; otherwise the request is parked until a refresh ends. Without
// an account, the error answer comes through a later Poll.
void CloudAccount::Send(RestRequest request, std::function<void(const RestResponse&)> done) {
  EnsurePump();
  if (!IsSignedIn()) {
    Later([done = std::move(done)] {
      RestResponse r;
      r.error = "not signed in";
      if (done) done(r);
    });
    return;
  }
  Waiting w{std::move(request), std::move(done), false};
  if (AccessTokenFresh() && !refreshing_) {
    Dispatch(std::move(w));
    return;
  }
  // StartRefresh does nothing while a refresh is running, so five requests arriving together cost
  // one token request and all leave when it ends.
  waiting_.push_back(std::move(w));
  StartRefresh();
}

// Sends one request with the current access token and handles a 401 by getting a newer token and
// trying once more. The copy in sent carries the token, while the original request is kept, so the
// second try gets a new header.
void CloudAccount::Dispatch(Waiting waiting) {
  RestRequest sent = waiting.request;
  // The account's token replaces any Authorization header the caller put in.
  std::erase_if(sent.headers, [](const auto& h) {
    // HTTP header names ignore case, so "AUTHORIZATION" must match as well. The cast to unsigned
    // char is needed because tolower is undefined for negative values.
    std::string name = h.first;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "authorization";
  });
  sent.headers.emplace_back("Authorization", "Bearer " + accessToken_);
  // The token used is remembered to tell which one was refused. Say A and B both left with T1 and
  // both get 401: A clears T1 and starts a refresh. If B's answer comes before T2, B joins the
  // queue; if it comes after, T2 differs from T1, is kept, and B is sent again directly.
  const std::string token = accessToken_;
  const unsigned generation = generation_;
  auto shared = std::make_shared<Waiting>(std::move(waiting));
  client_.Start(std::move(sent), Config().endpoints.caFile, [this, shared, token, generation](const RestResponse& r) {
    // Signed out meanwhile: the answer is the caller's as it is, with no second try.
    if (generation == generation_ && r.error.empty() && r.status == 401) {
      if (shared->resent) {
        Log::Error("CloudAccount : " + shared->request.method + " " + RestClient::LoggedAddress(shared->request.url) +
                   " refused again (HTTP 401) with a new access token; given up");
      } else {
        Log::Info("CloudAccount : " + shared->request.method + " " + RestClient::LoggedAddress(shared->request.url) +
                  " refused (HTTP 401); getting a new access token and sending it once more");
        // Set before the request is moved on, so the mark travels with it and a second 401 goes to
        // the caller instead of looping.
        shared->resent = true;
        // A token renewed since this request left is simply used; else the refused one is dropped.
        if (accessToken_ == token) accessToken_.clear();
        if (AccessTokenFresh() && !refreshing_) {
          Dispatch(std::move(*shared));
        } else {
          waiting_.push_back(std::move(*shared));
          StartRefresh();
        }
        return;
      }
    }
    Guarded("a request's callback", [&] {
      if (shared->done) shared->done(r);
    });
  });
}

// Trades the refresh token for an access token. At most one refresh runs per generation; the
// outcome for everything in waiting_ is decided in RefreshDone.
void CloudAccount::StartRefresh() {
  if (refreshing_) return;
  const Endpoints& e = Config().endpoints;
  std::vector<std::pair<std::string, std::string>> form = {
      {"grant_type", "refresh_token"}, {"refresh_token", refreshToken_}, {"client_id", e.clientId}};
  if (!e.clientSecret.empty()) form.emplace_back("client_secret", e.clientSecret);
  RestRequest request{"POST", e.tokenUrl, {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}},
                      FormEncode(form)};
  refreshing_ = true;
  const unsigned generation = generation_;
  client_.Start(std::move(request), e.caFile, [this, generation](const RestResponse& r) {
    // Reset has already cleared refreshing_, and a newer refresh may have set it again, so a stale
    // reply must leave it alone.
    if (generation != generation_) return;
    RefreshDone(r);
  });
}

void CloudAccount::RefreshDone(const RestResponse& r) {
  // Cleared before anything else, since the callbacks and sends below may need to start another
  // refresh.
  refreshing_ = false;
  if (!r.ok()) {
    // Only the two keywords below end the sign-in. A timeout or a 503 fails the waiting requests
    // but keeps the refresh token, so the next Send tries again.
    const std::string error = r.error.empty() ? OAuthError(r.body) : "";
    if (error == "invalid_grant" || error == "unauthorized_client") {
      // The refresh token is no longer good (access withdrawn, expired): keeping it would only
      // fail again.
      Log::Error("CloudAccount : the token endpoint refused the refresh token (" + error + "); signed out");
      SignOut();
      return;
    }
    Log::Error("CloudAccount : the access token was not refreshed: " + Describe(r));
    FailWaiting("the access token was not refreshed: " + Describe(r));
    return;
  }
  auto j = nlohmann::json::parse(r.body, nullptr, false);
  if (!j.is_object() || !j.contains("access_token") || !j["access_token"].is_string() ||
      j["access_token"].get<std::string>().empty()) {
    Log::Error("CloudAccount : the token endpoint's reply holds no access token");
    FailWaiting("the token endpoint's reply holds no access token");
    return;
  }
  accessToken_ = j["access_token"].get<std::string>();
  const double lifetime = j.contains("expires_in") && j["expires_in"].is_number() ? j["expires_in"].get<double>()
                                                                                  : kDefaultLifetimeSeconds;
  accessExpiry_ = Now() + lifetime;
  // A server that rotates refresh tokens sends the next one with the access token.
  if (j.contains("refresh_token") && j["refresh_token"].is_string() && !j["refresh_token"].get<std::string>().empty() &&
      j["refresh_token"].get<std::string>() != refreshToken_) {
    // Saved at once: the old token may stop working after a rotation, and the next run would start
    // from it.
    refreshToken_ = j["refresh_token"].get<std::string>();
    SaveTokenFile();
  }
  Log::Info("CloudAccount : access token refreshed");
  // The waiting requests go with the new token even when its lifetime is shorter than the margin:
  // it was issued just now.
  std::vector<Waiting> waiting = std::move(waiting_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly. The loop works on
  // the local list because Dispatch can lead to new entries in waiting_.
  waiting_.clear();
  for (Waiting& w : waiting) Dispatch(std::move(w));
  if (subject_.empty()) FetchSubject();
}

// Answers all parked requests with the same error. The list is detached first, so a callback that
// calls Send parks its new request for the next refresh instead of growing the list being walked.
void CloudAccount::FailWaiting(const std::string& why) {
  std::vector<Waiting> waiting = std::move(waiting_);
  waiting_.clear();
  for (Waiting& w : waiting) {
    RestResponse r;
    r.error = why;
    Guarded("a request's callback", [&] {
      if (w.done) w.done(r);
    });
  }
}

// Reads the account's stable identifier and saves it beside the refresh token. Going through Send
// gives it the same token handling as any request. The fetchingSubject_ flag also stops a loop:
// with a very short-lived token this Send triggers a refresh, whose end calls here again.
void CloudAccount::FetchSubject() {
  const Endpoints& e = Config().endpoints;
  if (fetchingSubject_ || e.userinfoUrl.empty()) return;
  fetchingSubject_ = true;
  const unsigned generation = generation_;
  Send(RestRequest{"GET", e.userinfoUrl, {{"Accept", "application/json"}}, ""},
       [this, generation](const RestResponse& r) {
         if (generation != generation_) return;
         fetchingSubject_ = false;
         if (!r.ok()) {
           Log::Error("CloudAccount : the user info was not read: " + Describe(r));
           return;
         }
         auto j = nlohmann::json::parse(r.body, nullptr, false);
         if (!j.is_object() || !j.contains("sub") || !j["sub"].is_string() || j["sub"].get<std::string>().empty()) {
           Log::Error("CloudAccount : the user info names no subject");
           return;
         }
         subject_ = j["sub"].get<std::string>();
         SaveTokenFile();
         Log::Info("CloudAccount : the account's subject is known");
       });
}

// Starts a browser sign-in with PKCE. Any earlier attempt is ended first, even if this one is then
// refused. The flow is stored only after every check has passed, and done is called once the
// attempt ends.
void CloudAccount::SignIn(std::function<void(bool ok, const std::string& why)> done) {
  EnsurePump();
  if (signIn_) {
    Log::Info("CloudAccount : a new sign-in replaces the one waiting for the browser");
    if (signIn_->done) Later([d = std::move(signIn_->done)] { d(false, "replaced by a newer sign-in"); });
    signIn_.reset();
  }
  // Moves done away, so each use must be followed by a return.
  auto refuse = [&](const std::string& why) {
    Log::Error("CloudAccount : sign-in not started: " + why);
    Later([done = std::move(done), why] {
      if (done) done(false, why);
    });
  };
  const Endpoints& e = Config().endpoints;
  if (e.clientId.empty()) return refuse("no client id is set (account_client_id)");
  if (!RestClient::AddressAllowed(e.authUrl) || !RestClient::AddressAllowed(e.tokenUrl))
    return refuse("the authorisation and token addresses must be https");
  auto verifier = RandomUrlSafeText(kVerifierBytes);
  auto state = RandomUrlSafeText(kStateBytes);
  if (!verifier || !state) return refuse("the system's random source failed");
  auto listener = LoopbackListener::Open(*state, Config().signInTimeoutSeconds);
  if (!listener) return refuse(listener.error());

  auto flow = std::make_unique<SignInFlow>();
  flow->verifier = *verifier;
  flow->redirectUri = (*listener)->RedirectUri();
  flow->listener = std::move(*listener);
  flow->done = std::move(done);
  // access_type=offline and prompt=consent make the authorisation server hand out a refresh token
  // again when the player signs in a second time.
  const std::string query = FormEncode({{"client_id", e.clientId},
                                        {"redirect_uri", flow->redirectUri},
                                        {"response_type", "code"},
                                        {"scope", kScopes},
                                        {"code_challenge", PkceChallenge(flow->verifier)},
                                        {"code_challenge_method", "S256"},
                                        {"state", *state},
                                        {"access_type", "offline"},
                                        {"prompt", "consent"}});
  // An address that already has a query, such as one ending in "?a=b", is continued with "&";
  // otherwise "?" begins it.
  authorizationUrl_ = e.authUrl + (e.authUrl.find('?') == std::string::npos ? "?" : "&") + query;
  signIn_ = std::move(flow);
  Log::Info("CloudAccount : sign-in started; waiting for the browser on " + signIn_->redirectUri);
  // Comes last, when the listener is open and the flow is stored, so that an answer from the
  // browser finds both in place.
  engine::Device::Get().OpenURL(authorizationUrl_);
}

// Takes the browser's answer, if there is one. The listener is released at once, since it has done
// its work; a good answer leads to the code exchange, and any other ends the attempt.
void CloudAccount::PollSignIn() {
  if (!signIn_ || signIn_->exchanging) return;
  std::optional<LoopbackAnswer> answer = signIn_->listener->Poll();
  if (!answer) return;
  signIn_->listener.reset();
  if (!answer->ok) {
    Log::Error("CloudAccount : sign-in refused: " + answer->why);
    FinishSignIn(false, answer->why);
    return;
  }
  ExchangeCode(answer->code);
}

// Exchanges the one-time code for tokens. The verifier proves that this is the program that began
// the sign-in: the browser request carried only its hash.
void CloudAccount::ExchangeCode(const std::string& code) {
  const Endpoints& e = Config().endpoints;
  std::vector<std::pair<std::string, std::string>> form = {{"grant_type", "authorization_code"},
                                                           {"code", code},
                                                           {"redirect_uri", signIn_->redirectUri},
                                                           {"client_id", e.clientId},
                                                           {"code_verifier", signIn_->verifier}};
  if (!e.clientSecret.empty()) form.emplace_back("client_secret", e.clientSecret);
  signIn_->exchanging = true;
  const unsigned generation = generation_;
  SignInFlow* flow = signIn_.get();
  client_.Start(RestRequest{"POST", e.tokenUrl,
                            {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}},
                            FormEncode(form)},
                e.caFile, [this, generation, flow](const RestResponse& r) {
                  // A sign-in replaced by a newer one does not raise generation_, so the flow is
                  // compared too. The captured pointer is only compared, never followed, as its
                  // object may be gone.
                  if (generation != generation_ || signIn_.get() != flow) return;
                  ExchangeDone(r);
                });
}

// Finishes the sign-in. Both tokens are required: without a refresh token the account could not
// outlast the first access token.
void CloudAccount::ExchangeDone(const RestResponse& r) {
  if (!r.ok()) {
    Log::Error("CloudAccount : the authorisation code was not exchanged: " + Describe(r));
    FinishSignIn(false, "the authorisation code was not exchanged: " + Describe(r));
    return;
  }
  auto j = nlohmann::json::parse(r.body, nullptr, false);
  // Gives an empty string for a missing key, a value that is not text or a body that is not an
  // object, so one emptiness test covers all of them.
  auto text = [&](const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
  };
  if (text("access_token").empty() || text("refresh_token").empty()) {
    Log::Error("CloudAccount : the token endpoint's reply lacks the access or the refresh token");
    FinishSignIn(false, "the token endpoint's reply lacks the access or the refresh token");
    return;
  }
  // A new account: whatever was known of an older one goes.
  const std::string previousSubject = subject_;
  refreshToken_ = text("refresh_token");
  accessToken_ = text("access_token");
  accessExpiry_ = Now() + (j.contains("expires_in") && j["expires_in"].is_number() ? j["expires_in"].get<double>()
                                                                                     : kDefaultLifetimeSeconds);
  subject_.clear();
  if (!SaveTokenFile()) {
    refreshToken_.clear();
    accessToken_.clear();
    subject_ = previousSubject;
    FinishSignIn(false, "the account file cannot be written");
    return;
  }
  Log::Info("CloudAccount : signed in");
  // The callback runs before the subject is requested, so Subject() is still empty inside it.
  FinishSignIn(true, "");
  FetchSubject();
}

// Detaches the flow before calling back, so signInWaiting() is already false and the callback may
// start another sign-in without replacing this one.
void CloudAccount::FinishSignIn(bool ok, const std::string& why) {
  std::unique_ptr<SignInFlow> flow = std::move(signIn_);
  if (flow && flow->done) Guarded("the sign-in's callback", [&] { flow->done(ok, why); });
}

// Drives everything: queued callbacks, then the sign-in, then the HTTP client. The queue is
// detached first, so a callback queued by another one runs on the next Poll and cannot keep this
// loop going forever.
void CloudAccount::Poll() {
  std::vector<std::function<void()>> due = std::move(later_);
  later_.clear();
  for (auto& f : due) Guarded("a callback", f);
  PollSignIn();
  client_.Poll();
}

void CloudAccount::WaitForActivity(int maxMilliseconds) { client_.WaitForActivity(maxMilliseconds); }

}  // namespace fw
