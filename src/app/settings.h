#pragma once
// Settings that are not part of the game's logic: where the server is, which certificate authority
// to trust, the ids of outside services. One JSON file; every key optional; the command line may
// override each.
#include <string>

namespace fw::app {

struct Settings {
  // The game server's base address; empty: the embedded server.
  std::string serverUrl;
  // A certificate authority file to trust for the server (the embedded server's own).
  std::string caFile;
  // The library name written into save files.
  std::string saveLibraryName = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
  std::string leaderboardBestDistance;
  std::string leaderboardPuffsMade;
  std::string adsAppKey;
  // The class of the app's own native activity, which the platform glue asks for the exit advert.
  std::string activityClass = "com.fernwick.game.FernwickActivity";
  std::string promotedAppPackage;
  std::string promotedAppStoreUrl;
  // Write analytics events to a file in the data folder.
  bool analytics = true;
  // How long a request to the server may take to connect, and as a whole, in seconds (above 0).
  double connectTimeoutSeconds = 10;
  double requestTimeoutSeconds = 20;
  // The player's cloud account: the OAuth client of an installed application (no client id: no
  // sign-in) and its authorisation, token and user-info endpoints.
  std::string accountClientId;
  std::string accountClientSecret;  // only for a client that was given one; never logged
  std::string accountAuthUrl = "https://accounts.google.com/o/oauth2/v2/auth";
  std::string accountTokenUrl = "https://oauth2.googleapis.com/token";
  std::string accountUserinfoUrl = "https://openidconnect.googleapis.com/v1/userinfo";
  // The bases before "/drive/v3/files" and "/upload/drive/v3/files".
  std::string driveApiUrl = "https://www.googleapis.com";
  std::string driveUploadUrl = "https://www.googleapis.com";
  // The online game services' base address.
  std::string gamesApiUrl = "https://games.googleapis.com";
  // "local": the desktop's own game services; "online": the account's.
  std::string gameServices = "local";

  // Reads the file; a missing file gives the defaults, a file that does not parse (or a key of the
  // wrong type) is logged and the defaults stand for what could not be read.
  static Settings Load(const std::string& path);
};

}  // namespace fw::app
