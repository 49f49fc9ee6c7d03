#pragma once
// CloudAccount: the player's cloud account, for the drive backup and the online game services.
//
// Sign-in is the browser flow of an installed application: the authorisation address (with a
// PKCE S256 challenge and a random state) is opened in the browser, which comes back to a one-shot
// listener on 127.0.0.1; the code it brings is exchanged at the token endpoint for an access token
// (kept in memory with its expiry) and a refresh token (kept in the data folder's "account.json",
// the user's alone, with the OpenID subject read from the user-info endpoint).
//
// Send makes an authorised request: "Authorization: Bearer <access token>", the token fetched with
// the refresh token first when there is none or it has expired; a request refused with 401 gets a
// new token and is sent once more, and a second 401 is handed to the caller. A refresh the token
// endpoint refuses as invalid (the player withdrew the game's access) signs the account out.
//
// Tokens, codes and the client secret are never logged. Everything runs on the game thread: the
// requests are polled once per frame by a behaviour that survives scene changes, and every
// callback runs there, in a later frame than the call that started it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/rest_client.h"

namespace fw {

class CloudAccount {
 public:
  static CloudAccount& Get();

  bool IsSignedIn() const;  // a refresh token is held
  // Opens the browser at the authorisation address and waits for it to come back (at most
  // SignInTimeoutSeconds); `done` gets false and the reason when it does not end signed in. A
  // sign-in started while another waits replaces it (the older one's `done` gets false).
  void SignIn(std::function<void(bool ok, const std::string& why)> done);
  // Forgets both tokens and the subject and deletes the file; requests waiting for a token fail.
  void SignOut();
  std::string Subject() const;  // the OpenID subject once known, else empty
  // Sends with "Authorization: Bearer ..." (getting or refreshing the access token first); a
  // 401 refreshes once and resends; `done` runs on the game thread in a later frame, never
  // inside Send. Not signed in: done gets an error "not signed in".
  void Send(RestRequest request, std::function<void(const RestResponse&)> done);
  // Endpoint settings (the app sets them at start from settings.json).
  struct Endpoints { std::string clientId, clientSecret, authUrl, tokenUrl, userinfoUrl, caFile; };
  // Sets the endpoints and the data folder and reads the refresh token kept there; what was held in
  // memory (tokens, a sign-in, waiting requests) is dropped.
  static void Configure(const Endpoints& endpoints, const std::string& dataDir);

  // --- Beyond the services' use: the scenario driver, tests, the frame pump ---
  static const Endpoints& endpoints();
  static const std::string& dataDir();
  // Starts signed in with this refresh token (kept in the file like one from a sign-in).
  void UseRefreshToken(const std::string& refreshToken);
  // The authorisation address the last sign-in opened (empty: none yet).
  const std::string& authorizationUrl() const { return authorizationUrl_; }
  bool signInWaiting() const;
  // Collects ended requests and the browser's answer and runs the callbacks due (once per frame).
  void Poll();
  // Waits in real time, at most maxMilliseconds, for a request in flight, then polls.
  void WaitForActivity(int maxMilliseconds);
  // Requests in flight or callbacks due.
  size_t inFlight() const;
  // How long the browser may take to come back, in seconds (default 300).
  static void SetSignInTimeoutSeconds(double seconds);
  // The file of the refresh token in a data folder.
  static std::string TokenFilePath(const std::string& dataDir);
  // The scopes asked for: the OpenID subject, the drive's application-data folder, the games.
  static const char* const kScopes;

  CloudAccount();
  ~CloudAccount();

 private:
  struct Waiting {
    RestRequest request;
    std::function<void(const RestResponse&)> done;
    bool resent = false;  // already refused once with 401
  };
  struct SignInFlow;

  // Forgets everything held in memory; `dropRequests` also drops the requests in flight unanswered.
  void Reset(bool dropRequests);
  void LoadTokenFile();
  bool SaveTokenFile();
  void EnsurePump();
  // Runs `f` in the next Poll.
  void Later(std::function<void()> f);
  bool AccessTokenFresh() const;
  void Dispatch(Waiting waiting);
  void StartRefresh();
  void RefreshDone(const RestResponse& response);
  void FailWaiting(const std::string& why);
  void ExchangeCode(const std::string& code);
  void ExchangeDone(const RestResponse& response);
  void FetchSubject();
  void FinishSignIn(bool ok, const std::string& why);
  void PollSignIn();

  RestClient client_;
  std::string refreshToken_;
  std::string accessToken_;
  double accessExpiry_ = 0;  // seconds of the steady clock
  std::string subject_;
  bool refreshing_ = false;
  bool fetchingSubject_ = false;
  // Bumped by Reset and SignOut: answers to requests of an older generation are ignored.
  unsigned generation_ = 0;
  std::vector<Waiting> waiting_;
  std::vector<std::function<void()>> later_;
  std::unique_ptr<SignInFlow> signIn_;
  std::string authorizationUrl_;
};

}  // namespace fw
